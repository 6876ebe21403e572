// The slot file's layout: each line's field, its limits and its default.
#include "puzzles/slot_fields.h"

#include <cstdio>

#include "puzzles/stored_lines.h"

const SlotField kSlotFields[kSlotLines] = {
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

size_t DefaultSlotLines(int from, int to, char* out, size_t size) {
    size_t at = 0;
    if (size > 0) out[0] = '\0';
    for (int i = from; i < to && i < kSlotLines; i++) {
        int n = std::snprintf(out + at, size - at, "%s\r\n", kSlotFields[i].byDefault);
        if (n < 0 || static_cast<size_t>(n) >= size - at) break;
        at += static_cast<size_t>(n);
    }
    return at;
}
