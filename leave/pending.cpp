// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "leave/leave_door.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void LeaveDoor(int reason) { std::exit(reason); }
