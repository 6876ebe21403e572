// The day's plays per slot and caller in today.usr.
#pragma once

int CheckDailyLimit(int n, int playsPerDay);
// CheckDailyLimit without its screen: 0, 1 or 2 as it gives them, -1 when no
// memory could be had to read the file.
int DailyLimitResult(int n, int playsPerDay);
void RecordPlay();
