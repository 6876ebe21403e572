#pragma once

#include "state/types.h"

int ReadFailRecord(FailRecord* record);
void FreeFailRecord(FailRecord* record);
int UpdateFailRecord(PuzzleSlot* slot);
void ShowFailRecord();
// The slot still holding the record's puzzle, or 0. The default record (no
// failure, "<none>") names none: every fresh slot holds that text too.
int SlotOfRecordPuzzle(const FailRecord& record);
