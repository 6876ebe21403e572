// gb53setup league merge (the hub): the members' packets from their secure
// boxes, checked whole, the newest per board and month kept, and the
// standings of each month that changed attached to every member.
#pragma once
#include <string>

#include "league/league_config.h"

// Run in the hub's working directory; 0 done, 1 refused or failed (logged).
int MergeLeague();
// League packets found in the insecure inbound are moved aside and logged;
// false when one could not be moved.
bool SweepInsecureInbound(const LeagueConfig& config);
