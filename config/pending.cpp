// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "config/config.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void LoadConfig(const char* path) { }
void CheckConfig() { }
