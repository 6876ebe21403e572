// gb53setup league check and league status: the board's league set-up
// looked over for every fault in one run, and what was last heard and what
// is held for each board.
#pragma once

// One line per fault on standard output; 0 when none was found, else 1.
int CheckLeague();
// For each board of the standings (on the hub) the last packet heard and
// the attaches held for it; on a member, the standings last received and
// what waits for the hub. 1 when league.cfg cannot be read.
int LeagueStatus();
