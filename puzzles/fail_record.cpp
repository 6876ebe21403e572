// The most-failed puzzle in the file "record": reading with repair, raising
// it after a failed play, and its screen.
#include "puzzles/fail_record.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "platform/line_file.h"
#include "puzzles/puzzle_slot.h"
#include "puzzles/stored_lines.h"
#include "screens/main_menu.h"
#include "screens/save_failure.h"
#include "screens/screen_table.h"
#include "state/counters.h"
#include "state/door_state.h"
#include "term/output.h"

namespace {

constexpr char kRecordFile[] = "record";
constexpr char kDefaultRecord[] = "No Body\r\n<none>\r\n00/00/00 at 00:00:00\r\n0\r\n";
constexpr char kRule[] = "---------------------------------------";  // 39

// Byte 2 of Gibb.LCK (nested takes hold it once).
bool LockRecord() {
    return LockFileByte(kLockRecord);
}

void UnlockRecord() {
    UnlockFileByte(kLockRecord);
}

}  // namespace

int ReadFailRecord(FailRecord* record) {
    *record = FailRecord{};
    if (!LockRecord()) return 0;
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
        int crs = text != nullptr ? CountCrs(text, length) : 0;
        if (crs >= 3 || pass > 0) break;
        // Missing, empty or damaged (fewer than three lines): the default record.
        delete[] text;
        if (!FileReplace(kRecordFile, kDefaultRecord, sizeof kDefaultRecord - 1))
            ReportSaveFailure("The most-failed puzzle", kRecordFile, errno);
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
    char* lines[4];
    SplitAtCrs(text, length, lines, 4);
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
    if (slot == nullptr || !slot->read) return 0;
    int32_t failures = CountPlusOne(slot->timesFailed);
    if (!LockRecord()) return 0;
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
                if (FileReplace(kRecordFile, text, static_cast<size_t>(length)))
                    replaced = 1;
                else
                    ReportSaveFailure("The most-failed puzzle", kRecordFile, errno);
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
    const Look heading = Bright(kBrown);
    const Look value = Bright(kBlue);
    const Look rule = Plain(kLightGray);
    // A puzzle still standing in a slot is not given away.
    char standing[48], attempted[100], since[100];
    int n = SlotOfRecordPuzzle(record);
    if (n > 0) std::snprintf(standing, sizeof standing, "<It is currently puzzle #%u>", n);
    std::snprintf(attempted, sizeof attempted, "It was attempted %s times.", record.failCount);
    std::snprintf(since, sizeof since, "Since: %s.", record.since);
    // row, column, text, look, text modes: line ends before and after, the
    // modes shown in
    const ScreenRow rows[] = {
        {0, 0, kRule, rule, 3, 1, false, kTextOnly},
        {10, 27, "The puzzle failed most was:", heading},
        {11, 28, n > 0 ? standing : record.puzzle, value},
        {12, 27, "Entered by:", heading, 1},
        {13, 28, record.enteredBy, value},
        {15, 28, attempted, Bright(kRed), 1},
        {17, 28, since, Bright(kMagenta)},
        {0, 0, kRule, rule, 0, 2, false, kTextOnly},
        {19, 35, "Press RETURN:", rule, 0, 0},
    };
    const ScreenField menuFields[] = {{14, 28, 37}, {19, 28, 25}};
    const ScreenField fields[] = {{10, 27, 27}, {11, 28, 43}, {12, 27, 11}, {13, 28, 25},
                                  {15, 28, 34}, {17, 28, 28}, {19, 35, 15}};
    BlankFields(menuFields);
    if (!AnsiMode()) ClearScreen();
    DrawRows(rows);
    FreeFailRecord(&record);
    WaitForReturnAtMenu();
    BlankFields(fields);
}
