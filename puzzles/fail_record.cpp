// The most-failed puzzle in the file "record": reading with repair and
// raising it after a failed play.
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
#include "state/counters.h"

namespace {

constexpr char kDefaultRecord[] = "No Body\r\n<none>\r\n00/00/00 at 00:00:00\r\n0\r\n";

// Byte 2 of Gibb.LCK (nested takes hold it once).
bool LockRecord() {
    return LockFileByte(kLockRecord);
}

void UnlockRecord() {
    UnlockFileByte(kLockRecord);
}

}  // namespace

int ReadFailRecord(FailRecord* record, int* saveError) {
    *record = FailRecord{};
    if (saveError != nullptr) *saveError = 0;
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
        if (!FileReplace(kRecordFile, kDefaultRecord, sizeof kDefaultRecord - 1) &&
            saveError != nullptr)
            *saveError = errno;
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

int UpdateFailRecord(PuzzleSlot* slot, int* saveError) {
    int unused = 0;
    if (saveError == nullptr) saveError = &unused;
    *saveError = 0;
    if (slot == nullptr || !slot->read) return 0;
    int32_t failures = CountPlusOne(slot->timesFailed);
    if (!LockRecord()) return 0;
    FailRecord record;
    int replaced = 0;
    if (ReadFailRecord(&record, saveError)) {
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
                    *saveError = errno;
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
