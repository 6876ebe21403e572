// A slot file of any bytes through the play's read, the claim, the lock and
// the unlock that counts a loss, and the catalog's read.
#include "puzzles/catalog.h"
#include "puzzles/puzzle_slot.h"
#include "tests/fuzz/fuzz_workdir.h"

namespace {

void CheckSlot(const PuzzleSlot& slot) {
    fuzz::Check(std::strlen(slot.puzzle) <= 43, "a puzzle of at most 43 characters");
    fuzz::Check(std::strlen(slot.topic) <= 25, "a topic of at most 25 characters");
    fuzz::Check(std::strlen(slot.champion) <= 25, "a champion of at most 25 characters");
    fuzz::Check(std::strlen(slot.timesFailed) <= 11, "a count of at most 11 characters");
    int low, high;
    SlotLetterLimits(&slot, &low, &high);
    fuzz::Check(low >= 1 && low <= 38 && high > low && high <= 43, "letter limits clamped");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Begin();
    door.config.puzzleCount = 1;
    std::strcpy(door.callerName, "ANN");
    fuzz::WriteFile("champ1", data, size);

    CatalogSlot row;
    if (ReadCatalogSlot(1, &row)) {
        // Every line the catalog shows is cut (the puzzle, line 3, it never shows).
        for (int i = 0; i < kCatalogLines; i++)
            if (i != 2) fuzz::Check(std::strlen(row.lines[i]) <= 79, "a cut line");
        delete[] row.text;
    }
    fuzz::WriteFile("champ1", data, size);
    PuzzleSlot slot{};
    if (ClaimPuzzleSlot(1, &slot) != kSlotNoMemory) CheckSlot(slot);
    if (LockPuzzleSlot(1, &slot) == kSlotPlayable) {
        CheckSlot(slot);
        door.missCount = 6;
        UnlockPuzzleSlot(&slot);
    }
    FreePuzzleSlot(&slot);
    return 0;
}
