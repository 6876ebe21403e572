// The league's top ten as a plain and an ANSI bulletin for the BBS, beside
// the board's own (paths from league.cfg; "NONE" is not written).
#pragma once
#include "league/league_config.h"
#include "league/packet.h"

// False (logged) when one could not be written.
bool WriteLeagueBulletins(const LeagueConfig& config, const LeaguePacket& standings);
