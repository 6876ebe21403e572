// The slot file champN: twelve CR LF lines, one field each. kSlotFields is
// its layout: the door's reader and writer, the default slot and
// gb53setup's slot show and set all walk it.
#pragma once
#include <cstddef>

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

extern const SlotField kSlotFields[kSlotLines];

// The default lines `from` to `to` - 1, each with CR LF, NUL-terminated in
// `out`; gives their length.
size_t DefaultSlotLines(int from, int to, char* out, size_t size);
