// The league's history: the final standings of each month that is over,
// kept for good in league/history/, season by season. The web pages, the
// door's "Past Months" page, `gb53setup league show YYYY-MM` and the past
// winners' bulletin read it through KeptMonths and LoadKeptMonth.
//
// Layout (version 1, in league/history/version):
//   league/history/<season>/<YYYY-MM>.gst   the month's standings packet
//   league/history/<season>/boards/         a season's board packets, moved
//                                           there when the next season began
#pragma once
#include <string>
#include <vector>

#include "league/league_config.h"
#include "league/packet.h"

constexpr int kHistoryVersion = 1;

struct KeptMonth {
    int season;
    int year;
    int month;
    std::string path;
};

// The months kept, newest first (the latest season first, then by month).
// Empty when there is no history, or one of a later layout than this build's.
std::vector<KeptMonth> KeptMonths();
// The kept month of (year, month), of the latest season that has one; false
// when none is kept.
bool FindKeptMonth(int year, int month, KeptMonth* found);
// Reads a kept month's standings, checked whole; false with the reason.
bool LoadKeptMonth(const KeptMonth& kept, LeaguePacket* standings, std::string* error);
enum class KeepResult {
    kKept,        // kept now as its month's
    kKeptBefore,  // those kept are as new (month and serial): nothing done
    kFailed,      // could not be written (logged)
};
// Keeps `standings` as its month's final standings unless those kept are as
// new. The past winners' bulletins are written again after each change.
KeepResult KeepStandings(const LeagueConfig& config, const LeaguePacket& standings);
// As KeepStandings, the checked file at `path` moved in by rename (left where
// it is unless kept).
KeepResult KeepStandingsFile(const LeagueConfig& config, const std::string& path,
                             const LeaguePacket& standings);
// Whether the history is of this build's layout (or not begun): only then
// is it read or written.
bool HistoryOfThisLayout();
// league/history/<season>/<name>
std::string HistoryPath(int season, const std::string& name);
