// The most-failed puzzle in the file "record": reading with repair, raising
// it after a failed play, and its screen.
#include "puzzles/fail_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "puzzles/puzzle_slot.h"
#include "puzzles/stored_lines.h"
#include "screens/screen_table.h"
#include "state/counters.h"
#include "state/door_state.h"
#include "term/output.h"

namespace {

constexpr char kRecordFile[] = "record";
constexpr char kDefaultRecord[] = "No Body\r\n<none>\r\n00/00/00 at 00:00:00\r\n0\r\n";
constexpr char kRule[] = "---------------------------------------";  // 39

// Byte 2, taken once however the operations nest.
int recordDepth = 0;

void LockRecord() {
    if (recordDepth++ == 0) LockFileByte(kLockRecord);
}

void UnlockRecord() {
    if (recordDepth > 0 && --recordDepth == 0) UnlockFileByte(kLockRecord);
}

}  // namespace

int ReadFailRecord(FailRecord* record) {
    *record = FailRecord{};
    LockRecord();
    // Read only: the rewrite goes by rename, so another user's file is read as
    // it is; one that cannot be read (or no memory) is not replaced by the
    // default.
    long length = 0;
    char* text = FileReadAll(kRecordFile, &length);
    if (text == nullptr && FileExists(kRecordFile)) {
        UnlockRecord();
        return 0;
    }
    for (int pass = 0;; pass++) {
        int crs = 0;
        if (text != nullptr)
            for (long i = 0; i < length; i++)
                if (text[i] == '\r') crs++;
        if (crs >= 3 || pass > 0) break;
        // Missing, empty or damaged (fewer than three lines): the default record.
        delete[] text;
        FileReplace(kRecordFile, kDefaultRecord, sizeof kDefaultRecord - 1);
        length = sizeof kDefaultRecord - 1;
        text = new (std::nothrow) char[static_cast<size_t>(length) + 2];
        if (text == nullptr) {
            UnlockRecord();
            return 0;
        }
        std::memcpy(text, kDefaultRecord, static_cast<size_t>(length));
    }
    UnlockRecord();
    text[length] = '\0';
    text[length + 1] = '\0';
    char* lines[4] = {text, text + length, text + length, text + length};
    int line = 1;
    for (long i = 0; i < length && line < 4; i++) {
        if (text[i] != '\r') continue;
        text[i] = '\0';
        lines[line++] = i + 2 <= length ? text + i + 2 : text + length;
    }
    for (long i = 0; i < length; i++)
        if (text[i] == '\r') text[i] = '\0';
    record->text = text;
    // A damaged file's overlong lines are cut to what the door writes there.
    record->enteredBy = StoredText(lines[0], kStoredNameWidth);
    record->puzzle = StoredText(lines[1], kStoredPuzzleWidth);
    record->since = StoredText(lines[2], kStoredDateWidth);
    record->failCount = StoredNumber(lines[3]);
    return 1;
}

void FreeFailRecord(FailRecord* record) {
    delete[] record->text;
    *record = FailRecord{};
}

int UpdateFailRecord(PuzzleSlot* slot) {
    if (slot == nullptr || slot->text == nullptr) return 0;
    int32_t failures = CountPlusOne(slot->timesFailed);
    LockRecord();
    FailRecord record;
    int replaced = 0;
    if (ReadFailRecord(&record)) {
        if (failures > CountFromText(record.failCount)) {
            size_t size = std::strlen(slot->champion) + std::strlen(slot->puzzle) +
                          std::strlen(slot->enteredAt) + 32;
            char* text = new (std::nothrow) char[size];
            if (text != nullptr) {
                int length =
                    std::snprintf(text, size, "%s\r\n%s\r\n%s\r\n%ld\r\n", slot->champion,
                                  slot->puzzle, slot->enteredAt, static_cast<long>(failures));
                if (FileReplace(kRecordFile, text, static_cast<size_t>(length))) replaced = 1;
                delete[] text;
            }
        }
        FreeFailRecord(&record);
    }
    UnlockRecord();
    return replaced;
}

int SlotOfRecordPuzzle(const FailRecord& record) {
    // Whatever its count: a hand-edited record may name a puzzle in play.
    if (std::strcmp(record.puzzle, "<none>") == 0) return 0;
    return FindSlotByPuzzle(record.puzzle);
}

void ShowFailRecord() {
    FailRecord record;
    if (!ReadFailRecord(&record)) return;
    const Look heading{6, 0, 1, 0};
    const Look value{1, 0, 1, 0};
    const Look rule{7, 0, 0, 0};
    bool ansi = AnsiMode();
    if (ansi) {
        BlankField(14, 28, 37);
        BlankField(19, 28, 25);
        GotoXY(10, 27);
    } else {
        ClearScreen();
        Lines(3);
        PutText(kRule, 1, rule.fg, rule.bg, rule.bold, rule.blink, 1);
    }
    SayAt(0, 0, "The puzzle failed most was:", heading);

    // A puzzle still standing in a slot is not given away.
    char line[100];
    int n = SlotOfRecordPuzzle(record);
    if (n > 0) std::snprintf(line, sizeof line, "<It is currently puzzle #%u>", n);
    SayAt(11, 28, n > 0 ? line : record.puzzle, value);

    if (ansi)
        GotoXY(12, 27);
    else
        NewLine();
    SayAt(0, 0, "Entered by:", heading);
    SayAt(13, 28, record.enteredBy, value);
    if (ansi)
        GotoXY(15, 28);
    else
        NewLine();
    std::snprintf(line, sizeof line, "It was attempted %s times.", record.failCount);
    SayAt(0, 0, line, Look{4, 0, 1, 0});
    std::snprintf(line, sizeof line, "Since: %s.", record.since);
    SayAt(17, 28, line, Look{5, 0, 1, 0});
    FreeFailRecord(&record);

    if (ansi) {
        GotoXY(19, 35);
    } else {
        PutText(kRule, 1, rule.fg, rule.bg, rule.bold, rule.blink, 1);
        NewLine();
    }
    SayAt(0, 0, "Press RETURN:", rule, 0);
    WaitForReturn();
    if (ansi) {
        const int fields[][3] = {{10, 27, 27}, {11, 28, 43}, {12, 27, 11}, {13, 28, 25},
                                 {15, 28, 34}, {17, 28, 28}, {19, 35, 15}};
        for (const auto& field : fields) BlankField(field[0], field[1], field[2]);
    }
}
