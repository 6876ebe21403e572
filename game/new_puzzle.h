// The winner's entry of the slot's next puzzle: the entry screen, the line
// editor, the checks, the confirmation and the saving.
#pragma once

#include "state/types.h"

enum NewPuzzleResult {
    kPuzzleAbandoned = 0,  // the caller quit; the slot is unchanged and still locked
    kPuzzleSaved = 1,      // the slot holds the new puzzle; currentSlot is 0
};
int EnterNewPuzzle(PuzzleSlot* slot);
void DrawEntryScreen();
int EditPuzzle();
// The byte a key from GetKey adds to a new puzzle, or 0 when the editor
// refuses it: letters (stored in upper case), the blank and !&'*,.?. No
// control byte or other character is ever stored or shown to others.
int PuzzleEntryByte(int key);
int ConfirmAndSave();
int AskQuitEntry();
void ClearEntryFields();
