// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "players/bulletins.h"
#include "players/player_file.h"
#include "players/score_board.h"
#include "players/statistics.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

