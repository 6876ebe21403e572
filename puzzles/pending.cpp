// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "puzzles/catalog.h"
#include "puzzles/daily_limit.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_slot.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int CheckDailyLimit(int n, int playsPerDay) { return 0; }
void RecordPlay() { }
int ReadFailRecord(FailRecord* record) { return 0; }
void FreeFailRecord(FailRecord* record) { }
int UpdateFailRecord(PuzzleSlot* slot) { return 0; }
void ShowFailRecord() { }
