// The slot files "champ%d" and their lock.
#pragma once

#include "state/types.h"

int ReadPuzzleSlot(int n, PuzzleSlot* slot);
void WritePuzzleSlot(int lock, PuzzleSlot* slot);
void FreePuzzleSlot(PuzzleSlot* slot);
int FindSlotByPuzzle(const char* puzzle);
