// The slot file champN: twelve CR LF lines, one field each. kSlotFields is
// its layout: the door's reader and writer, the default slot and
// gb53setup's slot show and set all walk it.
// Format version 1 (5.3), with no version written: the line count is the
// layout. A file of 7 lines (5.0) is grown to 12 by every build; one of any
// other count is reset to the defaults. So a later build keeps the twelve
// lines: a later field of a slot needs a file of its own.
#pragma once
#include <cstddef>

#include "puzzles/stored_lines.h"

enum SlotLine {
    kLastPuzzleLine,
    kEnteredAtLine,
    kPuzzleLine,
    kChampionLine,
    kTimesFailedLine,
    kTopicLine,
    kLockLine,
    kTimeAllowedLine,
    kPlaysPerDayLine,
    kMinLettersLine,
    kMaxLettersLine,
    kWordListLine,
    kSlotLines
};

enum SlotFieldKind {
    kSlotText,
    kSlotNumber,
    kSlotPuzzle,  // upper case, the puzzle characters, or <none>
    kSlotName,    // upper case
    kSlotLock,    // "LOCK" while a node plays the slot; not set by hand
};

struct SlotField {
    const char* name;  // as gb53setup names it
    SlotFieldKind kind;
    long low;   // numbers: the range gb53setup takes; texts: the shortest
    long high;  // numbers: the range gb53setup takes; texts: the longest
    // Reading cuts the line to this many characters (0: not cut here; the
    // puzzle is cut to the slot's own limit, the lock read as "LOCK" or
    // none); -1 reads a count, "0" when it is no number.
    long readWidth;
    const char* byDefault;  // the line in a new slot
    const char* meaning;
};

inline constexpr SlotField kSlotFields[kSlotLines] = {
    {"lastPuzzle", kSlotText, 0, 79, kStoredPuzzleWidth, "<none>",
     "the answer of the previous puzzle"},
    {"enteredAt", kSlotText, 0, 20, kStoredDateWidth, "00/00/00 at 00:00:00",
     "when the puzzle was entered, MM/DD/YY at HH:MM:SS"},
    {"puzzle", kSlotPuzzle, 1, 43, 0, "<none>", "the puzzle to guess; <none> until one is entered"},
    {"champion", kSlotName, 1, 25, kStoredNameWidth, "No Body", "who entered the puzzle"},
    {"timesFailed", kSlotNumber, 0, 32767, -1, "0", "failed plays of the puzzle"},
    {"topic", kSlotText, 0, 25, kStoredTopicWidth, "General", "the slot's topic"},
    {"lock", kSlotLock, 0, 0, 0, "", "LOCK while a node plays the slot (clear with 'unlock')"},
    {"timeAllowed", kSlotNumber, 0, 65535, -1, "0", "seconds for one play, 0 = no limit"},
    {"playsPerDay", kSlotNumber, 1, 127, -1, "1", "plays per caller per day"},
    {"puzzleMinLetters", kSlotNumber, 1, 38, -1, "8", "fewest letters of a new puzzle"},
    {"puzzleMaxLetters", kSlotNumber, 2, 43, -1, "25", "most letters of a puzzle"},
    {"wordListPath", kSlotText, 1, 79, kStoredPathWidth, "NONE",
     "the slot's own word list for the spell checker, or NONE"},
};

// Room for line `line` in a PuzzleSlot, with its NUL: the longest text the
// door reads there or gb53setup sets there.
constexpr size_t SlotLineRoom(int line) {
    const SlotField& field = kSlotFields[line];
    switch (field.kind) {
        case kSlotNumber:
            return kStoredNumberWidth + 1;
        case kSlotLock:
            return sizeof "LOCK";
        case kSlotPuzzle:
            return static_cast<size_t>(field.high) + 1;
        default:
            break;
    }
    long widest = field.readWidth > field.high ? field.readWidth : field.high;
    return static_cast<size_t>(widest) + 1;
}

// A slot file's twelve lines as read, each in its own buffer; lines not cut
// to a width (the puzzle, the lock) are tidied to fit before they are kept.
// `read` is false for a slot never read, which is never written back.
struct PuzzleSlot {
    bool read;
    char lastPuzzle[SlotLineRoom(kLastPuzzleLine)];
    char enteredAt[SlotLineRoom(kEnteredAtLine)];
    char puzzle[SlotLineRoom(kPuzzleLine)];
    char champion[SlotLineRoom(kChampionLine)];
    char timesFailed[SlotLineRoom(kTimesFailedLine)];
    char topic[SlotLineRoom(kTopicLine)];
    char lock[SlotLineRoom(kLockLine)];
    char timeAllowed[SlotLineRoom(kTimeAllowedLine)];
    char playsPerDay[SlotLineRoom(kPlaysPerDayLine)];
    char puzzleMinLetters[SlotLineRoom(kMinLettersLine)];
    char puzzleMaxLetters[SlotLineRoom(kMaxLettersLine)];
    char wordListPath[SlotLineRoom(kWordListLine)];
};

// The default lines `from` to `to` - 1, each with CR LF, NUL-terminated in
// `out`; gives their length.
size_t DefaultSlotLines(int from, int to, char* out, size_t size);
