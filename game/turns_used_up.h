// The day's plays of a slot, as the game tells the caller of them.
#pragma once

// A DailyLimit for the caller and slot `n`, after the used-up screen when the
// turns are used up; kDailyUsedUp, without the screen, when the file could
// not be read (a new day that could not be started told as not saved).
int CheckDailyLimit(int n, int playsPerDay);
