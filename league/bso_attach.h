// File attaches in a Bink-style outbound (BSO): a line "^<path>" (send, then
// delete) in the destination's flow list, written only while this process
// holds the destination's busy file.
#pragma once
#include <string>

#include "league/league_config.h"

// The folder of `to`'s lists: the root for the default zone, root.ZZZ for
// another, and NNNNnnnn.pnt within it for a point.
std::string OutboundFolder(const std::string& root, int defaultZone, const FtnAddress& to);
// "NNNNnnnn" (or "0000pppp" for a point): the stem of the lists and of .bsy.
std::string OutboundStem(const FtnAddress& to);
// Attaches the file at the absolute path `file` to `to` with the
// configuration's outbound and flavour. Waits up to `waitSeconds` for a busy
// file another living process holds; one whose process is gone is removed.
// The busy file taken is always removed. False with the reason in *error.
bool AttachFile(const LeagueConfig& config, const FtnAddress& to, const std::string& file,
                std::string* error, int waitSeconds = 30);
