// The board's web pages in the web folder: index.html and scores.json, the
// month's top ten as the score board ranks them, last month's high, the
// most-failed puzzle, the slots, and the league's top ten beside them.
#pragma once
#include <string>

#include "league/packet.h"

constexpr char kBoardPage[] = "index.html";
constexpr char kBoardJson[] = "scores.json";

// Writes both files into `folder` from the player file, the record and the
// slots of the working directory; `standings` are the league's installed
// standings, nullptr when the board has none. False, with the files that
// could not be written and why in *failure, when either was not.
bool WriteBoardPages(const std::string& folder, const LeaguePacket* standings,
                     std::string* failure);
// WriteBoardPages into door.later.webFolder, when it names one, together
// with the league's pages (`config` nullptr when the board is in no league);
// a failure is logged and goes no further.
void WriteWebPages(const LeagueConfig* config, const LeaguePacket* standings);
