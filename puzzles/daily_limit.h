// The day's plays per slot and caller in today.usr.
#pragma once

// A DailyLimit for the caller and slot `n`, after the used-up screen when the
// turns are used up; kDailyUsedUp, without the screen, when the file could
// not be read.
int CheckDailyLimit(int n, int playsPerDay);
// CheckDailyLimit without its screen, kDailyNoMemory when the file could not
// be read.
int DailyLimitResult(int n, int playsPerDay);
void RecordPlay();
