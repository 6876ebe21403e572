// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "main/fatal_error.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void FatalError(const char* message, const char* hint) { }
void SetCursorVisible(bool visible) { }
int GetVideoMode() { return 0; }
