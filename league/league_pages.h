// The league's web pages in the web folder: league.html and league.json,
// the league's top ten, every board with its ten best and its totals, and
// the months before.
#pragma once
#include <string>

#include "league/league_config.h"
#include "league/packet.h"

constexpr char kLeaguePage[] = "league.html";
constexpr char kLeagueJson[] = "league.json";

// Writes both files into `folder`; `config` nullptr when the board is in no
// league, `standings` nullptr when none are installed yet (each page then
// says so). False, with the files not written and why added to *failure.
bool WriteLeaguePages(const std::string& folder, const LeagueConfig* config,
                      const LeaguePacket* standings, std::string* failure);
// The league's first ten players with their boards, as a table.
std::string LeagueTopTenHtml(const LeaguePacket& standings);
