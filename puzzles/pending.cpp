// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "puzzles/catalog.h"
#include "puzzles/daily_limit.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_slot.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void ShowCatalog() { }
int CheckDailyLimit(int n, int playsPerDay) { return 0; }
void RecordPlay() { }
int ReadFailRecord(FailRecord* record) { return 0; }
void FreeFailRecord(FailRecord* record) { }
int UpdateFailRecord(PuzzleSlot* slot) { return 0; }
void ShowFailRecord() { }
int ReadPuzzleSlot(int n, PuzzleSlot* slot) { return 0; }
void WritePuzzleSlot(int lock, PuzzleSlot* slot) { }
void FreePuzzleSlot(PuzzleSlot* slot) { }
int FindSlotByPuzzle(const char* puzzle) { return 0; }
int ClaimPuzzleSlot(int n, PuzzleSlot* slot) { return 0; }
int LockPuzzleSlot(int n, PuzzleSlot* slot) { return 0; }
void UnlockPuzzleSlot(PuzzleSlot* slot) { }
