// The day's plays per slot and caller in today.usr.
//
// Layout: lines ending CR LF (a bare LF is read as well):
//   1    the day, "MM/DD/YY" in local time
//   2n   the slot number of a play, decimal
//   2n+1 the caller who started it, up to 25 characters
// A file of another day (or none) starts afresh with the date alone at the
// first test of the day; each play appends its two lines. Byte 1 of
// Gibb.LCK guards every read and append.
// Format version 1 (5.3), with no version written. Every build reads the
// pairs of lines above and nothing else, and the file lives one day: a later
// build keeps this layout, so that builds sharing a folder count one day's
// turns alike.
#pragma once

// A DailyLimit for the caller and slot `n`, after the used-up screen when the
// turns are used up; kDailyUsedUp, without the screen, when the file could
// not be read.
int CheckDailyLimit(int n, int playsPerDay);
// CheckDailyLimit without its screen, kDailyNoMemory when the file could not
// be read.
int DailyLimitResult(int n, int playsPerDay);
void RecordPlay();
