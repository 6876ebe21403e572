// The most-failed puzzle, in the file "record" of the working directory.
//
// Layout: four lines, each ending CR LF, text in code page 437:
//   1  who entered the puzzle (its champion)  up to 25 characters
//   2  the puzzle                             up to 43 characters
//   3  when it was entered, "MM/DD/YY at HH:MM:SS"
//   4  how often it was failed, a decimal number
// A missing, empty or damaged file (fewer than three lines) reads as the
// default "No Body", "<none>", "00/00/00 at 00:00:00", "0", which is then
// written. Byte 2 of Gibb.LCK guards every read and rewrite; a rewrite goes
// by rename, so no reader sees it half done.
// Format version 1 (5.3), with no version written. Every build reads the
// first four lines; a later build keeps them as they are (a fifth line would
// be dropped by an older build's rewrite).
#pragma once

#include "state/types.h"

// 1 with the record's four lines (overlong ones cut to the widths above),
// which the holder gives back with FreeFailRecord; 0 when the file cannot
// be read or there is no memory.
int ReadFailRecord(FailRecord* record);
void FreeFailRecord(FailRecord* record);
// After a failed play of `slot`: the slot's puzzle becomes the record when
// its failures (counting this one) beat the record's. 1 when the file was
// replaced, else 0.
int UpdateFailRecord(PuzzleSlot* slot);
// The record's screen (a puzzle still in a slot is not shown).
void ShowFailRecord();
// The slot still holding the record's puzzle, or 0. The default record (no
// failure, "<none>") names none: every fresh slot holds that text too.
int SlotOfRecordPuzzle(const FailRecord& record);
