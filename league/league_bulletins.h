// The league's top ten as a plain and an ANSI bulletin for the BBS, beside
// the board's own (paths from league.cfg; "NONE" is not written).
#pragma once
#include "league/league_config.h"
#include "league/packet.h"

// False (logged) when one could not be written. The league's own web pages
// go with them, into league.cfg's webFolder.
bool WriteLeagueBulletins(const LeagueConfig& config, const LeaguePacket& standings);
// The league's past winners (each kept month's champion board and first
// player, newest first), beside each bulletin: league.txt gives
// league-winners.txt. Nothing while no month is kept.
void WriteWinnersBulletins(const LeagueConfig& config);
// The winners' bulletin beside `bulletin` ("NONE" stays "NONE").
std::string WinnersBulletinPath(const std::string& bulletin);
