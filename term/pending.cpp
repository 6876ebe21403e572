// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "term/input.h"
#include "term/local_screen.h"
#include "term/output.h"
#include "term/status_line.h"
#include "term/sysop_chat.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int GetKey(int wait) { return 0; }
void FlushInput() { }
void RestartIdleClock() { }
