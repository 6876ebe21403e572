// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "screens/instructions.h"
#include "screens/main_menu.h"
#include "screens/title.h"
#include "screens/tunes.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void ShowAnsiTitle() { }
void ShowTextTitle() { }
