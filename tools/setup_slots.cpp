// gb53setup slot and players: show and set a slot's rules, clear its lock,
// seed empty slots with built-in puzzles, and list the player file, all in the current directory as
// the door uses them.
#include <strings.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "players/player_file.h"
#include "puzzles/puzzle_slot.h"
#include "puzzles/slot_fields.h"
#include "state/door_state.h"
#include "tools/seed_puzzles.h"
#include "tools/setup_commands.h"

namespace {

// Shows, sets, unlocks and seeds puzzle slots 1 to 25, and lists the player file. SetupSlot and
// SetupPlayers at the end parse the arguments and pick the handler, whose 0 or 1 they return. A
// change to a slot runs in a fixed order: TakeIdleSlot, ReadPuzzleSlot, the edits, WriteSlot, then
// UnlockSlotFile. Looking at a slot goes through PeekSlotFile, which takes no slot lock here. One
// index, that of kSlotFields, serves the arrays of lines, values and given flags alike. The global
// door carries the slot number to the write and the points to the listing.
constexpr int kMaxSlot = 25;
// What a puzzle may hold. CheckSetting tests against it after turning letters into capitals, so
// lower-case input passes.
constexpr char kPuzzleCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ !&'*,.?";

// The result is 1 in every case, so a caller can report and refuse in one step with "return
// Fail(...)".
int Fail(const char* format, ...) {
    std::fprintf(stderr, "gb53setup: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    return 1;
}

// `name` points into a field=value text and does not end at `length`, so the lengths are compared
// as well as the letters. Without that, "puzzle" would also match puzzleMinLetters on its first 6
// characters. Case is ignored.
int FindSlotField(const char* name, size_t length) {
    for (int i = 0; i < kSlotLines; i++)
        if (std::strlen(kSlotFields[i].name) == length &&
            strncasecmp(kSlotFields[i].name, name, length) == 0)
            return i;
    return -1;
}

bool ParseNumber(const char* text, long low, long high, long* number) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // An empty text and trailing characters, as in "12x", are refused, and *number is left alone
    // on refusal. Leading blanks pass, because strtol skips them.
    if (*text == '\0' || *end != '\0' || errno != 0 || value < low || value > high) return false;
    *number = value;
    return true;
}

bool ParseSlotNumber(const char* text, int* n) {
    long value;
    if (!ParseNumber(text, 1, kMaxSlot, &value)) {
        Fail("'%s': expected a slot number from 1 to %d", text, kMaxSlot);
        return false;
    }
    *n = static_cast<int>(value);
    return true;
}

// Checks one field=value and stores the value as the line will hold it.
int CheckSetting(const char* setting, std::string* values, bool* given) {
    // The split is at the first '=', so the value itself may contain more of them.
    const char* eq = std::strchr(setting, '=');
    if (eq == nullptr) return Fail("'%s': expected field=value", setting);
    int field = FindSlotField(setting, static_cast<size_t>(eq - setting));
    if (field < 0)
        return Fail("unknown slot field '%.*s' (see 'gb53setup slot show')",
                    static_cast<int>(eq - setting), setting);
    const SlotField& info = kSlotFields[field];
    std::string value = eq + 1;
    switch (info.kind) {
        case kSlotLock:
            // The lock line changes only through UnlockSlot, which first makes sure that no node
            // is playing the slot.
            return Fail("%s: not set by hand (use 'gb53setup slot unlock')", info.name);
        case kSlotNumber: {
            long number;
            if (!ParseNumber(value.c_str(), info.low, info.high, &number))
                return Fail("%s: expected a whole number from %ld to %ld", info.name, info.low,
                            info.high);
            // Stores the number in its plain form: "007" becomes "7".
            value = std::to_string(number);
            break;
        }
        case kSlotPuzzle:
        case kSlotName:
            for (char& c : value)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (info.kind == kSlotPuzzle && value != "<NONE>" &&
                value.find_first_not_of(kPuzzleCharacters) != std::string::npos)
                return Fail("%s: only letters and the characters !&'*,.? and blank", info.name);
            if (value == "<NONE>") value = "<none>";
            [[fallthrough]];
        case kSlotText:
            // Each field is one line of the slot file, so a line break inside a value would push
            // the later fields out of place.
            if (value.find_first_of("\r\n") != std::string::npos)
                return Fail("%s: a single line expected", info.name);
            // For texts, low and high limit the length; for kSlotNumber they limit the value
            // itself.
            if (static_cast<long>(value.size()) < info.low ||
                static_cast<long>(value.size()) > info.high)
                return Fail("%s: expected %ld to %ld characters", info.name, info.low, info.high);
            break;
    }
    // Reached only when every test has passed. If a field is given twice, the later value wins.
    values[field] = value;
    given[field] = true;
    return 0;
}

// A stored text as printed: control bytes as blanks, as the door reads names.
std::string ShownText(std::string text) {
    for (char& c : text) c = Cp437TextByte(c);
    return text;
}

// The lines of a slot file as they stand, without changing it: -1 when it
// is missing, else its count of CRs.
int PeekSlotFile(int n, std::string* lines) {
    char* cut[kSlotLines];
    int crs = 0;
    char* text = PeekSlotText(n, cut, &crs);
    if (text == nullptr) return -1;
    // Index crs is the text after the last CR, so a file with 7 CRs fills entries 0 to 7. Entries
    // beyond that keep what the caller had in them. The texts are copied before the buffer is
    // freed.
    for (int i = 0; i < kSlotLines && i <= crs; i++) lines[i] = cut[i];
    delete[] text;
    return crs;
}

// Whether the first `count` lines of a short file are the defaults, so the
// door's reset of it loses nothing.
bool HoldsDefaults(const std::string* lines, int count) {
    // An empty file has no lines to compare and does not count as defaults, so ShowSlot reports it
    // as damaged with 0 lines.
    if (count <= 0) return false;
    for (int i = 0; i < count && i < kSlotLines; i++)
        if (lines[i] != kSlotFields[i].byDefault) return false;
    return true;
}

int ShowSlot(int n) {
    std::string lines[kSlotLines];
    // The count of CRs picks the case below: -1 for no file, 7 for the older layout, kSlotLines
    // for a whole file, and anything else for a short or damaged one. The command returns 0 in all
    // of them, since it only reports.
    int crs = PeekSlotFile(n, lines);
    std::printf("# champ%d: puzzle slot %d\n", n, n);
    if (crs < 0) {
        std::printf("# no file yet: the door creates it with these defaults when it reads it\n");
        for (int i = 0; i < kSlotLines; i++) lines[i] = kSlotFields[i].byDefault;
    } else if (crs == 7) {
        std::printf(
            "# an older file of 7 lines: the door adds lines 8 to 12 with their defaults\n");
    } else if (crs != kSlotLines && !HoldsDefaults(lines, crs)) {
        std::printf("# damaged (%d lines): the door resets it to the defaults when it reads it\n",
                    crs);
    } else if (crs != kSlotLines) {
        // The catalog makes a missing slot with lines 1 to 11: the play that
        // reads it completes it with the same defaults.
        for (int i = crs; i < kSlotLines; i++) lines[i] = kSlotFields[i].byDefault;
    }
    // The word LOCK in the file does not prove that a play is going on; the byte lock held by
    // another node does. LOCK without that byte is therefore reported as stale.
    bool held = FileByteHeldElsewhere(kLockSlotInPlay + n);
    for (int i = 0; i < kSlotLines; i++) {
        std::printf("# %s\n", kSlotFields[i].meaning);
        std::printf("%s=%s\n", kSlotFields[i].name, ShownText(lines[i]).c_str());
    }
    if (held)
        std::printf("# in play on another node now\n");
    else if (lines[kLockLine] == "LOCK")
        std::printf("# the lock is stale (no node plays the slot): the next play clears it\n");
    return 0;
}

// Writes slot n from `slot` as a play's rewrite does, counting no failure.
// False (errno set) when it could not be written.
bool WriteSlot(int n, PuzzleSlot* slot) {
    // WritePuzzleSlot takes the slot number and the miss count from the global door, not as
    // arguments. Both are set for this one call and put back afterwards, whether or not the write
    // worked.
    uint8_t currentSlot = door.currentSlot;
    uint8_t missCount = door.missCount;
    door.currentSlot = static_cast<uint8_t>(n);
    door.missCount = 0;
    // The first argument says whether the slot stays locked. A slot holding "LOCK" passes 1, and
    // any other text passes 0, which is how UnlockSlot clears a lock.
    bool written = WritePuzzleSlot(std::strcmp(slot->lock, "LOCK") == 0 ? 1 : 0, slot);
    int error = errno;
    door.currentSlot = currentSlot;
    door.missCount = missCount;
    errno = error;
    return written;
}

// Byte locks that fail (see the door's start-up check): nothing is written.
int LockFailed(int n) {
    return Fail("slot %d: Gibb.LCK cannot be locked (%s); nothing written", n,
                std::strerror(FileLockError()));
}

// Takes slot n's file for a change: true with its lock held and no node
// playing the slot; otherwise false with nothing held and *result the
// refusal, told (`inPlay` says what the sysop may do).
bool TakeIdleSlot(int n, const char* inPlay, int* result) {
    // The file lock comes first and stays held on success, so a caller that gets true must call
    // UnlockSlotFile(n) on every way out. On false the caller must not unlock, as nothing is held
    // any more.
    if (!LockSlotFile(n)) {
        *result = LockFailed(n);
        return false;
    }
    // A true answer may also mean that the byte could not be tested. FileLockError tells the two
    // apart below, and both refuse the slot.
    if (!FileByteHeldElsewhere(kLockSlotInPlay + n)) return true;
    *result = FileLockError() != 0 ? LockFailed(n)
                                   : Fail("slot %d is being played on another node; %s", n, inPlay);
    UnlockSlotFile(n);
    return false;
}

int SetSlot(int n, int argc, char** argv) {
    // All settings are checked before the lock is taken, so one bad argument stops the command
    // before the slot file is touched.
    std::string values[kSlotLines];
    bool given[kSlotLines] = {};
    for (int i = 0; i < argc; i++)
        if (CheckSetting(argv[i], values, given) != 0) return 1;

    int result = 0;
    if (!TakeIdleSlot(n, "try again when it is free", &result)) return result;
    PuzzleSlot slot;
    if (!ReadPuzzleSlot(n, &slot)) {
        result = Fail("slot %d: not enough memory to read it", n);
    } else {
        for (int i = 0; i < kSlotLines; i++)
            if (given[i]) SetSlotLine(&slot, i, values[i].c_str());
        // Both limits are read back after the edits, so a new one is compared with the stored
        // other one. With a stored maximum of 25, setting only the minimum to 30 is refused, and
        // equal limits are refused too.
        long low = std::strtol(slot.puzzleMinLetters, nullptr, 10);
        long high = std::strtol(slot.puzzleMaxLetters, nullptr, 10);
        long length = static_cast<long>(std::strlen(slot.puzzle));
        // The limits are compared only when one of them was given, so a slot whose stored limits
        // do not agree can still have its topic or champion changed.
        if ((given[kMinLettersLine] || given[kMaxLettersLine]) && high <= low)
            result = Fail("puzzleMaxLetters (%ld) must be above puzzleMinLetters (%ld)", high, low);
        else if (given[kPuzzleLine] && values[kPuzzleLine] != "<none>" && length > high)
            result =
                Fail("puzzle: %ld letters, above the slot's puzzleMaxLetters (%ld)", length, high);
        // The edits above were made only to `slot`; after a refusal they are dropped with it.
        if (result == 0 && !WriteSlot(n, &slot))
            result = Fail("slot %d: cannot be written (%s)", n, std::strerror(errno));
        FreePuzzleSlot(&slot);
    }
    UnlockSlotFile(n);
    return result;
}

int UnlockSlot(int n) {
    int result = 0;
    if (!TakeIdleSlot(n, "its lock is not stale", &result)) return result;
    std::string lines[kSlotLines];
    // Peeking comes first, so a missing file, one with the wrong number of lines or one without
    // LOCK is answered with 0, and ReadPuzzleSlot is not called for it.
    if (PeekSlotFile(n, lines) != kSlotLines || lines[kLockLine] != "LOCK") {
        std::printf("slot %d is not locked\n", n);
    } else {
        PuzzleSlot slot;
        if (!ReadPuzzleSlot(n, &slot)) {
            result = Fail("slot %d: not enough memory to read it", n);
        } else {
            // An empty lock text makes WriteSlot pass 0 and write the slot unlocked.
            slot.lock[0] = '\0';
            bool written = WriteSlot(n, &slot);
            // Kept because freeing the slot may change errno before the message is made.
            int error = errno;
            FreePuzzleSlot(&slot);
            if (written)
                std::printf("slot %d unlocked\n", n);
            else
                result = Fail("slot %d: cannot be written (%s)", n, std::strerror(error));
        }
    }
    UnlockSlotFile(n);
    return result;
}

// Counts only A to Z: "DON'T STOP!" has 8 letters, though it is 11 characters long.
int LettersOf(const char* puzzle) {
    int letters = 0;
    for (const char* c = puzzle; *c; c++)
        if (*c >= 'A' && *c <= 'Z') letters++;
    return letters;
}

// The puzzles and topics in slots 1 to 25 now, to keep seeded slots apart.
void PuzzlesInUse(std::vector<std::string>* puzzles, std::vector<std::string>* topics) {
    for (int n = 1; n <= kMaxSlot; n++) {
        std::string lines[kSlotLines];
        int crs = PeekSlotFile(n, lines);
        // A missing file gives -1 and is skipped here too. The puzzle counts only when its line is
        // ended by a CR, and the topic is tested the same way below.
        if (crs <= kPuzzleLine || lines[kPuzzleLine] == "<none>") continue;
        puzzles->push_back(lines[kPuzzleLine]);
        if (crs > kTopicLine) topics->push_back(lines[kTopicLine]);
    }
}

bool Contains(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& entry : list)
        if (entry == text) return true;
    return false;
}

// A built-in puzzle for `slot` within its letter limits, found in no slot
// and different from the slot's own puzzles; a topic no slot has yet when
// one is left. -1 when none fits.
int PickSeedPuzzle(const PuzzleSlot& slot, const std::vector<std::string>& puzzles,
                   const std::vector<std::string>& topics, std::mt19937* random) {
    int minLetters, maxLetters;
    SlotLetterLimits(&slot, &minLetters, &maxLetters);
    std::vector<int> fits;
    std::vector<int> freshTopic;
    for (int i = 0; i < kSeedPuzzleCount; i++) {
        const SeedPuzzle& seed = kSeedPuzzles[i];
        // The minimum is held against the letters but the maximum against the whole length, blanks
        // and punctuation included. "DON'T STOP!" counts as 8 for the first test and 11 for the
        // second.
        if (LettersOf(seed.puzzle) < minLetters ||
            static_cast<int>(std::strlen(seed.puzzle)) > maxLetters)
            continue;
        if (Contains(puzzles, seed.puzzle) || std::strcmp(seed.puzzle, slot.puzzle) == 0 ||
            std::strcmp(seed.puzzle, slot.lastPuzzle) == 0)
            continue;
        fits.push_back(i);
        if (!Contains(topics, seed.topic)) freshTopic.push_back(i);
    }
    // Fresh topics are preferred, not required: once every fitting puzzle has a topic in use, the
    // choice is made from all that fit.
    const std::vector<int>& from = freshTopic.empty() ? fits : freshTopic;
    if (from.empty()) return -1;
    // Both ends of the distribution are included, hence size() - 1. The empty case must have
    // returned before this, as the unsigned subtraction would wrap around.
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(*random)];
}

// Seeds slot n. 0 done or left alone as it should be, 1 refused.
int SeedSlot(int n, bool named, bool replace, std::mt19937* random) {
    int result = 0;
    if (!TakeIdleSlot(n, "it is left as it is", &result)) return result;
    PuzzleSlot slot;
    if (!ReadPuzzleSlot(n, &slot)) {
        result = Fail("slot %d: its file cannot be read", n);
    } else if (std::strcmp(slot.puzzle, "<none>") != 0 && !replace) {
        // The same full slot is an error when the user named it, but is passed over with 0 when
        // all slots are being gone through.
        if (named)
            result = Fail("slot %d holds a puzzle; give --replace to replace it", n);
        else
            std::printf("slot %d keeps its puzzle\n", n);
    } else {
        std::vector<std::string> puzzles;
        std::vector<std::string> topics;
        // Gathered anew for each slot, so a puzzle written to an earlier slot in the same run is
        // already counted as used.
        PuzzlesInUse(&puzzles, &topics);
        int pick = PickSeedPuzzle(slot, puzzles, topics, random);
        if (pick < 0) {
            int minLetters, maxLetters;
            SlotLetterLimits(&slot, &minLetters, &maxLetters);
            result = Fail("slot %d: no built-in puzzle of %d to %d characters is left", n,
                          minLetters, maxLetters);
        } else {
            const SeedPuzzle& seed = kSeedPuzzles[pick];
            char enteredAt[32];
            FormatLocalTime(enteredAt, sizeof enteredAt, "%m/%d/%y at %H:%M:%S", NowSeconds());
            char lastPuzzle[SlotLineRoom(kPuzzleLine)];
            std::snprintf(lastPuzzle, sizeof lastPuzzle, "%s", slot.puzzle);
            SetSlotLine(&slot, kLastPuzzleLine, lastPuzzle);
            SetSlotLine(&slot, kEnteredAtLine, enteredAt);
            SetSlotLine(&slot, kPuzzleLine, seed.puzzle);
            // Champions follow the slot number: slot 1 takes entry 0, and the names start over
            // after kSeedChampionCount slots.
            SetSlotLine(&slot, kChampionLine, kSeedChampions[(n - 1) % kSeedChampionCount]);
            // The count belongs to the old puzzle, so the new one starts from zero.
            SetSlotLine(&slot, kTimesFailedLine, "0");
            SetSlotLine(&slot, kTopicLine, seed.topic);
            if (!WriteSlot(n, &slot)) {
                result = Fail("slot %d: cannot be written (%s)", n, std::strerror(errno));
            } else {
                // The answer stays hidden: the sysop may want to play it.
                std::printf("slot %d: a puzzle of %d letters on %s\n", n, LettersOf(seed.puzzle),
                            seed.topic);
            }
        }
    }
    FreePuzzleSlot(&slot);
    UnlockSlotFile(n);
    return result;
}

// slot seed [--replace] [n...]: the named slots, or every empty one.
int SeedSlots(int argc, char** argv) {
    bool replace = false;
    std::vector<int> slots;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--replace") == 0) {
            replace = true;
            continue;
        }
        int n;
        // All arguments are read before any slot is seeded, so a bad number changes nothing. A
        // number given twice is kept twice: without --replace the second pass finds the new puzzle
        // and is refused.
        if (!ParseSlotNumber(argv[i], &n)) return 1;
        slots.push_back(n);
    }
    // Without this, --replace alone would reach all 25 slots and overwrite every puzzle.
    if (replace && slots.empty())
        return Fail("--replace needs the numbers of the slots to replace");
    bool named = !slots.empty();
    if (!named)
        for (int n = 1; n <= kMaxSlot; n++) slots.push_back(n);
    std::random_device device;
    std::mt19937 random(device());
    int result = 0;
    // A refused slot does not stop the others, but it makes the whole command return 1.
    for (int n : slots)
        if (SeedSlot(n, named, replace, &random) != 0) result = 1;
    return result;
}

int SlotUsage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  gb53setup slot show <n>\n"
                 "  gb53setup slot set <n> field=value...   (topic, timeAllowed, playsPerDay,\n"
                 "      puzzleMinLetters, puzzleMaxLetters, wordListPath, puzzle, champion,\n"
                 "      timesFailed, lastPuzzle, enteredAt)\n"
                 "  gb53setup slot unlock <n>\n"
                 "  gb53setup slot seed [--replace] [<n>...]   (every empty slot, or the slots\n"
                 "      named; --replace replaces their puzzles)\n");
    return 1;
}

// The points from a configuration record, with the door's defaults for 0.
int LoadPoints(const char* path) {
    // Set before the path is looked at, so these values also hold when no configuration file is
    // given.
    door.config.solvePoints = 20;
    door.config.failPoints = 10;
    door.config.champPoints = 5;
    if (path == nullptr) return 0;
    long length = 0;
    char* bytes = FileReadAll(path, &length);
    if (bytes == nullptr) return Fail("%s: cannot be read", path);
    // The length is tested first, so the header is not compared in a file of the wrong size.
    bool record =
        (length == static_cast<long>(kConfigSize) || length == static_cast<long>(kConfig50Size)) &&
        std::memcmp(bytes, kConfigHeader, 10) == 0;
    // Cleared first, so fields that a shorter record does not reach read as 0 and leave the
    // defaults in place.
    DoorConfig config{};
    if (record) std::memcpy(&config, bytes, static_cast<size_t>(length));
    delete[] bytes;
    if (!record) return Fail("%s: not a Gibbetron configuration record", path);
    if (config.solvePoints) door.config.solvePoints = config.solvePoints;
    if (config.failPoints) door.config.failPoints = config.failPoints;
    if (config.champPoints) door.config.champPoints = config.champPoints;
    return 0;
}

std::string FieldText(const char* field, size_t width) {
    // A field that fills its whole width has no zero byte at the end, so the search has to stop at
    // `width`.
    size_t length = 0;
    while (length < width && field[length] != '\0') length++;
    return ShownText(std::string(field, length));
}

std::string LastOnText(const int16_t* lastOn) {
    // Nine zeros mark a player who has not been on.
    bool never = true;
    for (int i = 0; i < 9; i++)
        if (lastOn[i] != 0) never = false;
    if (never) return "never";
    char text[64];
    // The entries are used in the order of struct tm: 5 is the year less 1900, 4 the month from 0,
    // then day, hour and minute. A year of 95 with month 0 prints as 1995-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", lastOn[5] + 1900, lastOn[4] + 1,
                  lastOn[3], lastOn[2], lastOn[1]);
    return text;
}

// Every player: two lines each within 80 columns, or one wide line.
int ListPlayers(bool wide) {
    int handle = FileOpen(kPlayerFile, kFileRead);
    if (handle < 0) return Fail("Gibb.USR: no player file in this directory");
    PlayerFileHeader header{};
    long length = FileLength(handle);
    // Only the first 13 characters must match. The one after them is the minor version, printed in
    // the heading below.
    if (!ReadPlayerHeader(handle, &header) ||
        std::memcmp(header.signature, "Gibbetron v5.", 13) != 0) {
        FileClose(handle);
        return Fail("Gibb.USR: not a Gibbetron player file (the door starts it afresh)");
    }
    // A negative start means the records cannot be located, so nothing is listed.
    int32_t start = RecordsStart(header, length);
    if (start < 0) {
        FileClose(handle);
        return Fail(
            "Gibb.USR: too large, or its records offset %ld does not fit the file (the "
            "door leaves it as it stands)",
            static_cast<long>(header.recordsOffset));
    }
    long holders = 0;
    char* names = PeekHolderNames(handle, start, &holders);
    // Failure shows as a negative count; 0 is a valid answer and prints "no one".
    if (holders < 0) {
        FileClose(handle);
        return Fail("not enough memory to read Gibb.USR");
    }
    std::printf("# Gibb.USR, version 5.%c: statistics of month %u%s", header.signature[13],
                header.statsMonth, wide ? "; " : "\n# ");
    // The holders, wrapped within 80 columns unless `wide`.
    int column = std::printf("last month's high %ld by", static_cast<long>(header.lastMonthHigh)) +
                 (wide ? 0 : 2);
    for (long i = 0; i < holders; i++) {
        std::string holder = FieldText(names + i * kHolderNameSize, kHolderNameSize);
        // ", name" and, when another follows, its comma.
        int needs = 2 + static_cast<int>(holder.size()) + (i + 1 < holders ? 1 : 0);
        // At column 70, a name of 8 characters with another to follow needs 2 + 8 + 1 = 11 and
        // would reach 81, so it goes to a new line.
        if (i > 0 && !wide && column + needs > 79) {
            // The comma ends the old line and the '#' keeps the new one a comment, so the count
            // restarts at 1.
            std::printf(",\n#");
            column = 1;
        } else if (i > 0) {
            column += std::printf(",");
        }
        column += std::printf(" %s", holder.c_str());
    }
    delete[] names;
    std::printf("%s\n", holders ? "" : " no one");
    std::printf("# points: solve %u, fail %u, champion %u\n", door.config.solvePoints,
                door.config.failPoints, door.config.champPoints);
    if (wide)
        std::printf("%-25s %6s %6s %6s %6s %7s | %7s %5s %5s %8s %8s %-16s %s\n", "NAME", "ACTIVE",
                    "SOLVED", "FAILED", "CHAMP", "SCORE", "HIGH", "ROW", "RUN", "RIGHT", "WRONG",
                    "LAST ON", "MOST FAILED PUZZLE (FAILS)");
    else
        std::printf("%-25s %-3s %6s %6s %6s %7s %7s %5s %5s\n  %-16s %8s %8s  %s\n", "NAME", "ACT",
                    "SOLVED", "FAILED", "CHAMP", "SCORE", "HIGH", "ROW", "RUN", "LAST ON", "RIGHT",
                    "WRONG", "MOST FAILED PUZZLE (FAILS)");
    PlayerRecordReader reader;
    // The reader works on the open handle, which therefore stays open until EndRecordReader has
    // been called.
    if (!StartRecordReader(&reader, handle, start, length)) {
        FileClose(handle);
        return Fail("not enough memory to read Gibb.USR");
    }
    PlayerRecord record;
    int32_t offset;
    long players = 0;
    while (NextPlayerRecord(&reader, &record, &offset)) {
        players++;
        std::string name = FieldText(record.name, sizeof record.name);
        std::string puzzle = FieldText(record.bestPuzzle, sizeof record.bestPuzzle);
        if (wide) {
            std::printf("%-25s %6s %6u %6u %6u %7ld | %7ld %5u %5u %8ld %8ld %-16s %s (%u)\n",
                        name.c_str(), record.active != 0 ? "yes" : "no", record.solved,
                        record.failed, record.champScores, static_cast<long>(PlayerScore(record)),
                        static_cast<long>(record.highScore), record.mostInARow, record.currentRun,
                        static_cast<long>(record.lettersRight),
                        static_cast<long>(record.lettersWrong), LastOnText(record.lastOn).c_str(),
                        puzzle.c_str(), record.bestPuzzleFails);
            continue;
        }
        // Two lines of at most 79 columns; a long puzzle takes a third.
        std::printf("%-25s %-3s %6u %6u %6u %7ld %7ld %5u %5u\n", name.c_str(),
                    record.active != 0 ? "yes" : "no", record.solved, record.failed,
                    record.champScores, static_cast<long>(PlayerScore(record)),
                    static_cast<long>(record.highScore), record.mostInARow, record.currentRun);
        char second[80];
        int used = std::snprintf(
            second, sizeof second, "  %-16s %8ld %8ld", LastOnText(record.lastOn).c_str(),
            static_cast<long>(record.lettersRight), static_cast<long>(record.lettersWrong));
        char best[96];
        std::snprintf(best, sizeof best, "%s (%u)", puzzle.c_str(), record.bestPuzzleFails);
        // The fixed part normally takes 2 + 16 + 1 + 8 + 1 + 8 = 36 columns. With two blanks
        // between, up to 41 characters of puzzle and count still fit on the line.
        if (used + 2 + std::strlen(best) <= 79)
            std::printf("%s  %s\n", second, best);
        else
            std::printf("%s\n    %s\n", second, best);
    }
    EndRecordReader(&reader);
    FileClose(handle);
    std::printf("# %ld players\n", players);
    return 0;
}

int PlayersUsage() {
    std::fprintf(stderr,
                 "usage:\n  gb53setup players list [--wide] [--config <file>]\n"
                 "  gb53setup players check\n  gb53setup players repair\n");
    return 1;
}

}  // namespace

int SetupSlot(int argc, char** argv) {
    // Handled before the argument count is tested, because seed may come without a slot number
    // while the other commands need one.
    if (argc >= 1 && std::strcmp(argv[0], "seed") == 0)
        return InDoorFolder("slot seed") ? SeedSlots(argc - 1, argv + 1) : 1;
    if (argc < 2) return SlotUsage();
    int n;
    if (!ParseSlotNumber(argv[1], &n)) return 1;
    // Showing changes nothing and runs without the InDoorFolder check that set, unlock and seed
    // must pass.
    if (std::strcmp(argv[0], "show") == 0) return argc == 2 ? ShowSlot(n) : SlotUsage();
    // The first letter only picks the name handed to InDoorFolder; show and seed have returned by
    // now, so 's' is left for set. An unknown word gets this far too and ends in the usage text.
    if (!InDoorFolder(argv[0][0] == 's' ? "slot set" : "slot unlock")) return 1;
    if (std::strcmp(argv[0], "set") == 0)
        return argc > 2 ? SetSlot(n, argc - 2, argv + 2) : SlotUsage();
    if (std::strcmp(argv[0], "unlock") == 0) return argc == 2 ? UnlockSlot(n) : SlotUsage();
    return SlotUsage();
}

int SetupPlayers(int argc, char** argv) {
    // The check only reads, so unlike repair it does not ask InDoorFolder first.
    if (argc == 1 && std::strcmp(argv[0], "check") == 0) return CheckPlayers();
    if (argc == 1 && std::strcmp(argv[0], "repair") == 0)
        return InDoorFolder("players repair") ? RepairPlayers() : 1;
    if (argc < 1 || std::strcmp(argv[0], "list") != 0) return PlayersUsage();
    const char* config = nullptr;
    bool wide = false;
    for (int i = 1; i < argc; i++) {
        // An option given twice, or --config without a file after it, falls through to the usage
        // text.
        if (std::strcmp(argv[i], "--wide") == 0 && !wide)
            wide = true;
        else if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc && config == nullptr)
            config = argv[++i];
        else
            return PlayersUsage();
    }
    // Must come before the listing, which prints the points from door.config. It is needed without
    // --config as well, since it fills in the defaults.
    if (LoadPoints(config) != 0) return 1;
    return ListPlayers(wide);
}
