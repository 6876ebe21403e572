// The slot files "champ%d": reading with creation, repair and tidying, the
// rewrite, the search by puzzle, and the claim and lock of a slot between nodes.
#include "puzzles/puzzle_slot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "log/activity_log.h"
#include "platform/files.h"
#include "platform/line_file.h"
#include "puzzles/slot_fields.h"
#include "puzzles/stored_lines.h"
#include "screens/save_failure.h"
#include "state/counters.h"
#include "state/door_state.h"

namespace {

constexpr int kLockableSlots = kLockSlotInPlay - kLockSlotFile - 1;  // bytes 11..99

void SlotFileName(int n, char* name, size_t size) {
    std::snprintf(name, size, "champ%d", n);
}

// A slot file that could not be replaced: it keeps its old lines.
void SlotNotSaved(const char* name, int error) {
    char what[24];
    std::snprintf(what, sizeof what, "Puzzle #%s", name + 5);
    ReportSaveFailure(what, name, error);
}

// The text read as a signed 8-bit value: the letter limits are kept in one
// byte, so 200 reads as -56.
int SignedByte(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// Line `line`'s buffer in `slot` and its size.
char* SlotLineBuffer(PuzzleSlot* slot, int line, size_t* size) {
    char* buffers[kSlotLines] = {slot->lastPuzzle,
                                 slot->enteredAt,
                                 slot->puzzle,
                                 slot->champion,
                                 slot->timesFailed,
                                 slot->topic,
                                 slot->lock,
                                 slot->timeAllowed,
                                 slot->playsPerDay,
                                 slot->puzzleMinLetters,
                                 slot->puzzleMaxLetters,
                                 slot->wordListPath};
    *size = SlotLineRoom(line);
    return buffers[line];
}

void KeepSlotLine(PuzzleSlot* slot, int line, const char* text) {
    size_t size;
    char* buffer = SlotLineBuffer(slot, line, &size);
    std::snprintf(buffer, size, "%s", text);
}

// The puzzle line with its trailing blanks dropped, then cut to the slot's
// longest puzzle (its letter limits already kept).
void KeepPuzzle(PuzzleSlot* slot, char* puzzle) {
    size_t length = std::strlen(puzzle);
    while (length > 0 && puzzle[length - 1] == ' ') puzzle[--length] = '\0';
    int minLetters, maxLetters;
    SlotLetterLimits(slot, &minLetters, &maxLetters);
    if (length > static_cast<size_t>(maxLetters)) puzzle[maxLetters] = '\0';
    KeepSlotLine(slot, kPuzzleLine, puzzle);
}

// Replaces slot n's file by default lines 1 to `lines`; gives the new text
// (two NULs after), nullptr when no memory.
char* NewDefaultSlot(const char* name, int lines, long* length) {
    char defaults[192];
    size_t size = DefaultSlotLines(0, lines, defaults, sizeof defaults);
    if (!FileReplace(name, defaults, size)) SlotNotSaved(name, errno);
    char* text = new (std::nothrow) char[size + 2];
    if (text == nullptr) return nullptr;
    std::memcpy(text, defaults, size);
    text[size] = '\0';
    text[size + 1] = '\0';
    *length = static_cast<long>(size);
    return text;
}

// Slot n's file read whole (two NULs after), with byte 10 + n held by the
// caller; a missing or empty one is created with default lines 1 to
// `created`. Read only: rewrites go by rename, so another user's file is read
// as it is; one that cannot be read (or no memory) gives nullptr rather than
// being started afresh.
char* ReadSlotText(const char* name, int created, long* length) {
    *length = 0;
    char* text = FileReadAll(name, length);
    if (text == nullptr && FileExists(name)) return nullptr;
    if (text != nullptr && *length > 0) return text;
    delete[] text;
    return NewDefaultSlot(name, created, length);
}

// Reads slot n with byte 10 + n held by the caller.
int ReadSlotFile(int n, PuzzleSlot* slot) {
    *slot = PuzzleSlot{};
    char name[16];
    SlotFileName(n, name, sizeof name);
    long length = 0;
    char* text = ReadSlotText(name, kSlotLines, &length);
    if (text == nullptr) return 0;
    int crs = CountCrs(text, length);
    if (crs == kTimeAllowedLine) {
        // A file of lines 1 to 7 only: lines 8 to 12 get their defaults.
        char later[96];
        size_t extra = DefaultSlotLines(kTimeAllowedLine, kSlotLines, later, sizeof later);
        char* longer = new (std::nothrow) char[static_cast<size_t>(length) + extra + 2];
        if (longer == nullptr) {
            delete[] text;
            return 0;
        }
        std::memcpy(longer, text, static_cast<size_t>(length));
        std::memcpy(longer + length, later, extra);
        delete[] text;
        text = longer;
        length += static_cast<long>(extra);
        text[length] = '\0';
        text[length + 1] = '\0';
        if (!FileReplace(name, text, static_cast<size_t>(length))) SlotNotSaved(name, errno);
    } else if (crs != kSlotLines) {
        // Any other count: the defaults.
        delete[] text;
        text = NewDefaultSlot(name, kSlotLines, &length);
        if (text == nullptr) return 0;
    }
    char* lines[kSlotLines];
    SplitAtCrs(text, length, lines, kSlotLines);
    for (int i = 0; i < kSlotLines; i++)
        if (i != kPuzzleLine) KeepSlotLine(slot, i, SlotLineAsRead(i, lines[i]));
    KeepPuzzle(slot, SlotLineAsRead(kPuzzleLine, lines[kPuzzleLine]));
    slot->read = true;
    delete[] text;
    return 1;
}

// Rewrites slot n from `slot`; line 5 is raised when `countFailure`. False
// (told and logged) when the file could not be replaced: it keeps its old lines.
bool WriteSlotFile(int n, int lock, bool countFailure, const PuzzleSlot* slot) {
    if (!slot->read) return false;
    char timesFailed[24];
    if (countFailure)
        std::snprintf(timesFailed, sizeof timesFailed, "%d",
                      static_cast<int>(CountPlusOne(slot->timesFailed)));
    const char* lines[kSlotLines] = {slot->lastPuzzle,
                                     slot->enteredAt,
                                     slot->puzzle,
                                     slot->champion,
                                     countFailure ? timesFailed : slot->timesFailed,
                                     slot->topic,
                                     lock == 1 ? "LOCK" : "",
                                     slot->timeAllowed,
                                     slot->playsPerDay,
                                     slot->puzzleMinLetters,
                                     slot->puzzleMaxLetters,
                                     slot->wordListPath};
    size_t total = 0;
    for (const char* line : lines) total += std::strlen(line) + 2;
    char* out = new (std::nothrow) char[total + 1];
    if (out == nullptr) return false;
    size_t at = 0;
    for (const char* line : lines) {
        size_t length = std::strlen(line);
        std::memcpy(out + at, line, length);
        at += length;
        out[at++] = '\r';
        out[at++] = '\n';
    }
    char name[16];
    SlotFileName(n, name, sizeof name);
    bool replaced = FileReplace(name, out, at);
    if (!replaced) SlotNotSaved(name, errno);
    delete[] out;
    return replaced;
}

bool FailureCounted() {
    return door.missCount == 6 || door.timeRanOut;
}

void LogStaleLock(int n) {
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, "\t\t\tCleared stale lock on puzzle #%d\n", n);
    LogWrite(line);
}

}  // namespace

char* SlotLineAsRead(int index, char* line) {
    if (index < 0 || index >= kSlotLines) return line;
    if (index == kLockLine) {
        // Only "LOCK" locks; a longer line is none.
        if (strnlen(line, 5) > 4) line[0] = '\0';
        return line;
    }
    long width = kSlotFields[index].readWidth;
    if (width < 0) return StoredNumber(line);
    return width > 0 ? StoredText(line, static_cast<size_t>(width)) : line;
}

char* ReadSlotAsItStands(int n, int created, const char** lines, int count) {
    char name[16];
    SlotFileName(n, name, sizeof name);
    if (!LockSlotFile(n)) return nullptr;
    long length = 0;
    char* text = ReadSlotText(name, created, &length);
    UnlockSlotFile(n);
    if (text == nullptr) return nullptr;
    char* cut[kSlotLines];
    if (count > kSlotLines) count = kSlotLines;
    SplitAtCrs(text, length, cut, count);
    for (int i = 0; i < count; i++) lines[i] = SlotLineAsRead(i, cut[i]);
    return text;
}

char* PeekSlotText(int n, char** lines, int* crs) {
    char name[16];
    SlotFileName(n, name, sizeof name);
    long length = 0;
    char* text = FileReadAll(name, &length);
    if (text != nullptr) *crs = SplitAtCrs(text, length, lines, kSlotLines);
    return text;
}

bool LockSlotFile(int n) {
    if (n < 1 || n > kLockableSlots) return true;
    return LockFileByte(kLockSlotFile + n);
}

void UnlockSlotFile(int n) {
    if (n < 1 || n > kLockableSlots) return;
    UnlockFileByte(kLockSlotFile + n);
}

void SlotLetterLimits(const PuzzleSlot* slot, int* minLetters, int* maxLetters) {
    int low = SignedByte(slot->puzzleMinLetters);
    int high = SignedByte(slot->puzzleMaxLetters);
    if (low <= 0) low = 5;
    if (low > 38) low = 38;
    if (high > 43) high = 43;
    if (high <= low) high = low + 5;
    *minLetters = low;
    *maxLetters = high;
}

int ReadPuzzleSlot(int n, PuzzleSlot* slot) {
    if (!LockSlotFile(n)) {
        *slot = PuzzleSlot{};
        return 0;
    }
    int result = ReadSlotFile(n, slot);
    UnlockSlotFile(n);
    return result;
}

bool WritePuzzleSlot(int lock, PuzzleSlot* slot) {
    int n = door.currentSlot;
    if (n == 0) return false;
    if (!LockSlotFile(n)) return false;
    bool written = WriteSlotFile(n, lock, FailureCounted(), slot);
    UnlockSlotFile(n);
    return written;
}

void SetSlotLine(PuzzleSlot* slot, int line, const char* text) {
    if (line >= 0 && line < kSlotLines) KeepSlotLine(slot, line, text);
}

void FreePuzzleSlot(PuzzleSlot* slot) {
    *slot = PuzzleSlot{};
}

int FindSlotByPuzzle(const char* puzzle) {
    for (int n = 1; n <= door.config.puzzleCount; n++) {
        PuzzleSlot slot;
        if (!ReadPuzzleSlot(n, &slot)) continue;
        bool same = std::strcmp(slot.puzzle, puzzle) == 0;
        FreePuzzleSlot(&slot);
        if (same) return n;
    }
    return 0;
}

int ClaimPuzzleSlot(int n, PuzzleSlot* slot) {
    // A slot in play elsewhere is refused with one look at its byte, before
    // its file is locked and read (many callers asking for busy slots).
    if (n > 0 && n <= kLockableSlots && FileByteHeldElsewhere(kLockSlotInPlay + n)) {
        *slot = PuzzleSlot{};
        return kSlotLocked;
    }
    if (!LockSlotFile(n)) {
        *slot = PuzzleSlot{};
        return kSlotLocked;
    }
    if (!ReadSlotFile(n, slot)) {
        UnlockSlotFile(n);
        return kSlotNoMemory;
    }
    int result = kSlotPlayable;
    if (std::strcmp(slot->lock, "LOCK") == 0) {
        if (FileByteHeldElsewhere(kLockSlotInPlay + n)) {
            result = kSlotLocked;
        } else {
            // Left by a node that stopped during a play.
            slot->lock[0] = '\0';
            WriteSlotFile(n, 0, false, slot);
            LogStaleLock(n);
        }
    }
    if (result == kSlotPlayable && std::strcmp(slot->champion, door.callerName) == 0)
        result = kSlotOwnPuzzle;
    UnlockSlotFile(n);
    return result;
}

int LockPuzzleSlot(int n, PuzzleSlot* slot) {
    if (!LockSlotFile(n)) return kSlotLocked;
    if (!TryLockFileByte(kLockSlotInPlay + n)) {
        UnlockSlotFile(n);
        return kSlotLocked;
    }
    PuzzleSlot now;
    if (!ReadSlotFile(n, &now)) {
        UnlockFileByte(kLockSlotInPlay + n);
        UnlockSlotFile(n);
        return kSlotNoMemory;
    }
    FreePuzzleSlot(slot);
    *slot = now;
    // Holding byte 100 + n, any "LOCK" in the file is a stopped node's.
    if (std::strcmp(slot->lock, "LOCK") == 0) {
        slot->lock[0] = '\0';
        LogStaleLock(n);
    }
    if (std::strcmp(slot->champion, door.callerName) == 0) {
        UnlockFileByte(kLockSlotInPlay + n);
        UnlockSlotFile(n);
        return kSlotOwnPuzzle;
    }
    door.currentSlot = static_cast<uint8_t>(n);
    WriteSlotFile(n, 1, false, slot);
    UnlockSlotFile(n);
    return kSlotPlayable;
}

bool UnlockPuzzleSlot(PuzzleSlot* slot) {
    int n = door.currentSlot;
    if (n == 0) return false;
    // Without byte 10 + n the file is not written; the in-play byte is still
    // given back, so the "LOCK" left in the file reads as a stopped node's.
    bool locked = LockSlotFile(n);
    bool written = locked && WriteSlotFile(n, 0, FailureCounted(), slot);
    UnlockFileByte(kLockSlotInPlay + n);
    if (locked) UnlockSlotFile(n);
    door.currentSlot = 0;
    return written;
}
