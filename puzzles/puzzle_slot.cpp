// The slot files "champ%d": reading with creation, repair and tidying, the
// rewrite, the search by puzzle, and the claim and lock of a slot between nodes.
#include "puzzles/puzzle_slot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "log/activity_log.h"
#include "platform/files.h"
#include "puzzles/stored_lines.h"
#include "state/counters.h"
#include "state/door_state.h"

namespace {

constexpr char kDefaultSlot[] =
    "<none>\r\n00/00/00 at 00:00:00\r\n<none>\r\nNo "
    "Body\r\n0\r\nGeneral\r\n\r\n0\r\n1\r\n8\r\n25\r\n"
    "NONE\r\n";
constexpr char kLinesEightToTwelve[] = "0\r\n1\r\n8\r\n25\r\nNONE\r\n";
constexpr int kSlotLines = 12;
constexpr int kLockLine = 6;
constexpr int kLockableSlots = kLockSlotInPlay - kLockSlotFile - 1;  // bytes 11..99

void SlotFileName(int n, char* name, size_t size) {
    std::snprintf(name, size, "champ%d", n);
}

// Depth of each slot's hold on byte 10 + n.
int slotFileDepth[kLockableSlots + 1];

// The text read as a signed 8-bit value, as the old door stored it.
int SignedByte(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// Splits `text` (length bytes, NUL after) at its CRs; the number of CRs.
int SplitLines(char* text, long length, char** lines) {
    int crs = 0;
    lines[0] = text;
    for (long i = 0; i < length; i++) {
        if (text[i] != '\r') continue;
        text[i] = '\0';
        crs++;
        if (crs < kSlotLines)
            lines[crs] = text + i + 2 <= text + length ? text + i + 2 : text + length;
    }
    return crs;
}

void TidySlot(PuzzleSlot* slot) {
    size_t length = std::strlen(slot->puzzle);
    while (length > 0 && slot->puzzle[length - 1] == ' ') slot->puzzle[--length] = '\0';
    int minLetters, maxLetters;
    SlotLetterLimits(slot, &minLetters, &maxLetters);
    if (length > static_cast<size_t>(maxLetters)) slot->puzzle[maxLetters] = '\0';
    if (std::strlen(slot->topic) > 25) slot->topic[25] = '\0';
}

// Reads slot n with byte 10 + n held by the caller.
int ReadSlotFile(int n, PuzzleSlot* slot) {
    *slot = PuzzleSlot{};
    char name[16];
    SlotFileName(n, name, sizeof name);
    // Read only: rewrites go by rename, so another user's file is read as it
    // is; one that cannot be read (or no memory) leaves the slot unusable
    // rather than started afresh.
    long length = 0;
    char* text = FileReadAll(name, &length);
    if (text == nullptr && FileExists(name)) return 0;
    for (int pass = 0;; pass++) {
        if (length == 0 || text == nullptr) {
            // Missing or empty: the defaults, on disk and in memory.
            delete[] text;
            FileReplace(name, kDefaultSlot, sizeof kDefaultSlot - 1);
            length = sizeof kDefaultSlot - 1;
            text = new (std::nothrow) char[static_cast<size_t>(length) + 2];
            if (text == nullptr) return 0;
            std::memcpy(text, kDefaultSlot, static_cast<size_t>(length));
        }
        text[length] = '\0';
        text[length + 1] = '\0';
        long crs = 0;
        for (long i = 0; i < length; i++)
            if (text[i] == '\r') crs++;
        if (crs == kSlotLines || pass > 0) break;
        if (crs == 7) {
            // A file of lines 1 to 7 only: lines 8 to 12 get their defaults.
            size_t extra = sizeof kLinesEightToTwelve - 1;
            char* longer = new (std::nothrow) char[static_cast<size_t>(length) + extra + 2];
            if (longer == nullptr) {
                delete[] text;
                return 0;
            }
            std::memcpy(longer, text, static_cast<size_t>(length));
            std::memcpy(longer + length, kLinesEightToTwelve, extra);
            delete[] text;
            text = longer;
            length += static_cast<long>(extra);
            FileReplace(name, text, static_cast<size_t>(length));
        } else {
            length = 0;  // any other count: the defaults
        }
    }
    char* lines[kSlotLines];
    SplitLines(text, length, lines);
    slot->text = text;
    char** fields[kSlotLines] = {&slot->lastPuzzle,
                                 &slot->enteredAt,
                                 &slot->puzzle,
                                 &slot->champion,
                                 &slot->timesFailed,
                                 &slot->topic,
                                 &slot->lock,
                                 &slot->timeAllowed,
                                 &slot->playsPerDay,
                                 &slot->puzzleMinLetters,
                                 &slot->puzzleMaxLetters,
                                 &slot->wordListPath};
    for (int i = 0; i < kSlotLines; i++) *fields[i] = SlotLineAsRead(i, lines[i]);
    TidySlot(slot);
    return 1;
}

// Rewrites slot n from `slot`; line 5 is raised when `countFailure`.
void WriteSlotFile(int n, int lock, bool countFailure, const PuzzleSlot* slot) {
    if (slot->text == nullptr) return;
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
    if (out == nullptr) return;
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
    FileReplace(name, out, at);
    delete[] out;
}

bool FailureCounted() {
    return door.missCount == 6 || door.missCount == 7;
}

void LogStaleLock(int n) {
    std::snprintf(door.scratchText, sizeof door.scratchText,
                  "\t\t\tCleared stale lock on puzzle #%d\n", n);
    LogWrite(door.scratchText);
}

}  // namespace

char* SlotLineAsRead(int index, char* line) {
    // The width of what the door writes there (the puzzle is cut by the
    // tidying, to the slot's own limit); -1 for a count.
    static const long kWidths[kSlotLines] = {kStoredPuzzleWidth,
                                             kStoredDateWidth,
                                             0,
                                             kStoredNameWidth,
                                             -1,
                                             kStoredTopicWidth,
                                             0,
                                             -1,
                                             -1,
                                             -1,
                                             -1,
                                             kStoredPathWidth};
    if (index < 0 || index >= kSlotLines) return line;
    if (index == kLockLine) {
        // Only "LOCK" locks; a longer line is none.
        if (strnlen(line, 5) > 4) line[0] = '\0';
        return line;
    }
    if (kWidths[index] < 0) return StoredNumber(line);
    return kWidths[index] > 0 ? StoredText(line, static_cast<size_t>(kWidths[index])) : line;
}

void LockSlotFile(int n) {
    if (n < 1 || n > kLockableSlots) return;
    if (slotFileDepth[n]++ == 0) LockFileByte(kLockSlotFile + n);
}

void UnlockSlotFile(int n) {
    if (n < 1 || n > kLockableSlots || slotFileDepth[n] == 0) return;
    if (--slotFileDepth[n] == 0) UnlockFileByte(kLockSlotFile + n);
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
    LockSlotFile(n);
    int result = ReadSlotFile(n, slot);
    UnlockSlotFile(n);
    return result;
}

void WritePuzzleSlot(int lock, PuzzleSlot* slot) {
    int n = door.currentSlot;
    if (n == 0) return;
    LockSlotFile(n);
    WriteSlotFile(n, lock, FailureCounted(), slot);
    UnlockSlotFile(n);
}

void FreePuzzleSlot(PuzzleSlot* slot) {
    delete[] slot->text;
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
    LockSlotFile(n);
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
    LockSlotFile(n);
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

void UnlockPuzzleSlot(PuzzleSlot* slot) {
    int n = door.currentSlot;
    if (n == 0) return;
    LockSlotFile(n);
    WriteSlotFile(n, 0, FailureCounted(), slot);
    UnlockFileByte(kLockSlotInPlay + n);
    UnlockSlotFile(n);
    door.currentSlot = 0;
}
