// Gibb.USR of any bytes through the start-up check, the caller's merged
// write, a champion's credit and the ranking.
#include "game/score_board.h"
#include "platform/files.h"
#include "players/player_file.h"
#include "puzzles/puzzle_slot.h"
#include "tests/fuzz/fuzz_workdir.h"

// Takes the input as the player file and drives it in the order of a call: open, write the
// caller's record back, credit a champion, rank. The write is tried only when the open gave the
// caller a record position other than 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Begin();
    door.config.solvePoints = 20;
    door.config.failPoints = 10;
    door.config.champPoints = 5;
    fuzz::WriteFile("Gibb.USR", data, size);
    std::strcpy(door.callerName, "ann");
    OpenPlayerFile();
    if (door.callerRecordPos != 0) {
        door.callerRecord.solved = static_cast<uint16_t>(door.callerRecord.solved + 1);
        // The largest signed 32-bit value, so the merged write meets a total with no room left.
        door.callerRecord.lettersRight = 0x7FFFFFFF;
        WriteCallerRecord();
    }
    PuzzleSlot slot{};
    slot.read = true;
    SetSlotLine(&slot, kChampionLine, "BOB");
    SetSlotLine(&slot, kPuzzleLine, "A PUZZLE");
    SetSlotLine(&slot, kTimesFailedLine, "2147483647");
    CreditChampion(&slot);
    int handle = -1;
    int32_t count = 0;
    RankEntry* ranking = OpenRanking(&handle, &count);
    if (ranking != nullptr) {
        fuzz::Check(count >= 0, "a count of active records");
        // With a ranking returned, the handle and the array are both the caller's to release.
        FileClose(handle);
        delete[] ranking;
    }
    return 0;
}
