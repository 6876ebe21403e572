// The month that ended, kept for the league when a call starts a new one:
// league/month-YYYY-MM.usr, a copy of Gibb.USR as it stood before the reset.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "state/types.h"

// With a league configured, copies the open player file (month
// `header.statsMonth`, before the reset) whole into league/ by an atomic
// replace. Nothing without a league. False (errno set, `*path` the copy's
// name) when the copy could not be made.
bool KeepEndedMonth(int handle, const PlayerFileHeader& header, std::string* path);

// The year of a player file's month `statsMonth`: the one that puts it
// nearest the time its counts were last written (`seconds`), so that a clock
// a month behind or ahead of the file's month still names it rightly.
int CountsYear(int statsMonth, int64_t seconds);
// The year of the month of the counts in the open player file `handle`.
int CountsYearOf(int handle, int statsMonth);

struct EndedMonth {
    std::string path;
    int year;
    int month;
    bool sent;  // exported since it was kept
};
// The kept months, oldest first.
std::vector<EndedMonth> EndedMonths();
// Notes that a kept month has been exported; false (errno set) when it cannot.
bool MarkMonthSent(const EndedMonth& month);
