#pragma once

#include "state/types.h"

int ReadFailRecord(FailRecord* record);
void FreeFailRecord(FailRecord* record);
int UpdateFailRecord(PuzzleSlot* slot);
void ShowFailRecord();
