#pragma once

int CheckDailyLimit(int n, int playsPerDay);
void RecordPlay();
