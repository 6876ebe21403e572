// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "game/game_driver.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int GameVisit() { return 0; }
