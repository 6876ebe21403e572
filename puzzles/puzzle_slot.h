// The slot files "champ%d" and their lock.
#pragma once
#include <cstddef>

#include "puzzles/slot_fields.h"
#include "state/types.h"

// Every call that writes a slot's file (a repair when it is read, a
// rewrite) keeps the errno of a write that failed in slot->saveError, the
// file keeping its old lines; the caller tells it, in the words of
// SlotSaveFailureText, and clears it.
int ReadPuzzleSlot(int n, PuzzleSlot* slot);
// False when the file was not written (slot->saveError, errno set).
bool WritePuzzleSlot(int lock, PuzzleSlot* slot);
// What a failed save of slot n lost ("Puzzle #n") and its file ("champn").
void SlotSaveFailureText(int n, char* what, size_t whatSize, char* file, size_t fileSize);
// Clears the slot back to one never read.
void FreePuzzleSlot(PuzzleSlot* slot);
// Sets line `line` (a SlotLine) of a slot to `text`, cut to the line's
// room (SlotLineRoom), for the next write.
void SetSlotLine(PuzzleSlot* slot, int line, const char* text);
int FindSlotByPuzzle(const char* puzzle);
// Line `index` (0 for line 1) of a slot file as it is read: cut to the width
// the door writes it with, a count that is no number reading "0".
char* SlotLineAsRead(int index, char* line);
// Slot n's lines 1 to `count` as they stand, for showing them: no repair,
// each cut as a play reads it, "" past the file's end. A missing or empty
// file is created with default lines 1 to `created` (*saveError: the errno
// when that failed, else 0). Gives the text the lines point into (the
// holder's, delete[]), nullptr when the file cannot be read or no memory
// could be had.
char* ReadSlotAsItStands(int n, int created, const char** lines, int count, int* saveError);
// Slot n's file as it stands, changing nothing (no lock, no creation, no
// cut), split at its CRs into lines[0] to lines[kSlotLines - 1] as
// SplitAtCrs splits. Gives the text (the holder's, delete[]) and its count of
// CRs in *crs; nullptr when the file is missing or cannot be read.
char* PeekSlotText(int n, char** lines, int* crs);
// The slot's puzzle length limits, clamped as reading the slot clamps them
// (the lines themselves keep what the file holds).
void SlotLetterLimits(const PuzzleSlot* slot, int* minLetters, int* maxLetters);

// Playing a slot between nodes. Gibb.LCK byte 10 + n guards the file of slot
// n; byte 100 + n is held by the node playing slot n from its lock to its
// unlock, so a "LOCK" line whose byte nobody holds is stale and is cleared
// (and logged) by the next claim.
//
// The game's visit:
//   r = ClaimPuzzleSlot(n, &slot);          // read + test, for the screens
//   kSlotNoMemory: give up quietly; kSlotLocked: ShowSlotLocked;
//   kSlotOwnPuzzle: ShowReigningChampion; kSlotPlayable: CheckDailyLimit, then
//   r = LockPuzzleSlot(n, &slot);           // atomic: re-reads, tests, writes
//   kSlotPlayable: locked, currentSlot = n  //   "LOCK", takes byte 100 + n
//   other results as above (another node was quicker)
//   ... play ...
//   UnlockPuzzleSlot(&slot);  // rewrites without "LOCK" (counting a failure
//                             // when missCount is 6 or the time ran out), currentSlot = 0
// A winner's new puzzle is stored by setting the slot's lines and calling
// UnlockPuzzleSlot.
enum SlotClaim {
    kSlotNoMemory = 0,   // the slot could not be read; nothing is held
    kSlotPlayable = 1,   // Claim: free to play; Lock: now locked by this node
    kSlotLocked = 2,     // another node is playing it
    kSlotOwnPuzzle = 3,  // the caller is the slot's champion
};
int ClaimPuzzleSlot(int n, PuzzleSlot* slot);
// `slot` is re-read from the file so the play starts
// from what the file holds now.
int LockPuzzleSlot(int n, PuzzleSlot* slot);
// Does nothing when currentSlot is 0. False when the file was not rewritten
// (slot->saveError set): it keeps its old puzzle and champion.
bool UnlockPuzzleSlot(PuzzleSlot* slot);
// Byte 10 + n around several operations on slot n's file; the hold nests.
// False on a lock error: nothing is taken, and nothing may be written.
bool LockSlotFile(int n);
void UnlockSlotFile(int n);
