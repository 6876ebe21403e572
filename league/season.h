// A new season starts from nothing: at the first league job after the
// season in league.cfg changed, the files of the season before (the hub's
// board packets, the standings installed) go to that season's history.
#pragma once
#include "league/league_config.h"

// Run under the league's lock with its folders made. league/season names the
// season the league's files are of; nothing is done while it is this one's.
// False (logged) when the old season's files could not all be kept: no job
// may then run, lest they count in the new season.
bool StartSeason(const LeagueConfig& config);
