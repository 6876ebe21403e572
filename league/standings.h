// The league's standings: the boards' counts of a month scored with the
// league's own points, ranked, with each board's totals; and the standings a
// board has installed.
#pragma once
#include <string>
#include <vector>

#include "league/packet.h"

struct BoardMonth {
    int number;  // in the node list
    LeaguePacket packet;
};

// The standings of (year, month) from each board's newest packet, addressed
// from the hub to nobody yet. Equal scores share a rank.
LeaguePacket BuildStandings(const LeagueConfig& config, int year, int month,
                            const std::vector<BoardMonth>& boards);
// The installed standings, league/standings, checked again; false when there
// are none or they do not pass.
bool LoadStandings(LeaguePacket* standings, std::string* error);
// Whether `a` is of a later month than `b`, or of the same with a higher serial.
bool NewerStandings(const LeaguePacket& a, const LeaguePacket& b);
// The board of `number` in the standings; nullptr when it is not listed.
const LeagueBoard* StandingsBoard(const LeaguePacket& standings, int number);
// The board number of `address` in the standings; 0 when it is not listed.
int StandingsBoardOf(const LeaguePacket& standings, const FtnAddress& address);
// The boards of the highest total among those with players (several on a
// tie), in the node list's order; none when no board has players.
std::vector<const LeagueBoard*> LeadingBoards(const LeaguePacket& standings);
// The leading boards' names, joined by " & ".
std::string LeadingBoardNames(const LeaguePacket& standings);
// "December 2026"
std::string MonthName(int year, int month);
