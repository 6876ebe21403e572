#pragma once

#include "state/types.h"

// One visit from the slot prompt: 1 = call again, 0 = back to the menu.
int GameVisit();
void ShowSlotPrompt();
void ShowSlotLocked(int n);
void ShowReigningChampion(int n, PuzzleSlot* slot);
// 1 = play, 0 = the caller pressed Q.
int ShowPuzzleIntro(PuzzleSlot* slot);
