// The record file of any bytes through its read, the look-up of its puzzle in
// the slots and the update after a loss.
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_slot.h"
#include "tests/fuzz/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Begin();
    door.config.puzzleCount = 2;
    fuzz::WriteFile("record", data, size);
    FailRecord record;
    if (ReadFailRecord(&record)) {
        fuzz::Check(std::strlen(record.enteredBy) <= 25 && std::strlen(record.puzzle) <= 43 &&
                        std::strlen(record.since) <= 20 && std::strlen(record.failCount) <= 11,
                    "record lines cut to their widths");
        int n = SlotOfRecordPuzzle(record);
        fuzz::Check(n >= 0 && n <= 2, "a slot number or 0");
        FreeFailRecord(&record);
    }
    PuzzleSlot slot{};
    slot.read = true;
    SetSlotLine(&slot, kChampionLine, "BOB");
    SetSlotLine(&slot, kPuzzleLine, "A PUZZLE");
    SetSlotLine(&slot, kEnteredAtLine, "01/02/26 at 10:11:12");
    SetSlotLine(&slot, kTimesFailedLine, "2147483647");
    UpdateFailRecord(&slot);
    return 0;
}
