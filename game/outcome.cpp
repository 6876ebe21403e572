// The outcome of a play: a loss counted against the caller and credited to
// the champion, perhaps setting the most-failed record; a win congratulated
// and handed to the entry of the slot's next puzzle.
#include "game/outcome.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game_screen.h"
#include "game/new_puzzle.h"
#include "players/player_file.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_slot.h"
#include "screens/tunes.h"
#include "state/counters.h"
#include "state/door_state.h"
#include "term/node_status.h"
#include "term/output.h"

namespace {

const char kFullPlatform[] = "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xB2\xB2\xB1\xB1\xB0\xB0";

void DrawWholeFigure(Look look) {
    GotoXY(7, 14);
    Put("o", look);
    GotoXY(8, 13);
    Put("\xDD\xDB\xDE", look);
    GotoXY(9, 13);
    Put("\xDC\xDB\xDC", look);
    GotoXY(10, 13);
    Put("\xDD \xDE", look);
}

void BlankSlotLinesAndBoard(const PuzzleSlot* slot) {
    int length = static_cast<int>(std::strlen(slot->puzzle));
    BlankField(8, 29, 34);
    BlankField(9, 29, 34);
    BlankField(10, 29, 34);
    BlankField(12, 46 - length / 2, length + 2);
}

}  // namespace

void LostPlay(PuzzleSlot* slot) {
    bool ansi = AnsiMode();
    int n = door.currentSlot;
    if (ansi) {
        GotoXY(11, 8);
        Blanks(13, {6, 0, 0, 0});
        DrawWholeFigure({4, 0, 1, 1});
        BlankField(15, 28, 35);
        BlankField(17, 28, 30);
        BlankField(19, 28, 25);
        GotoXY(15, 33);
    }
    SayAt(0, 0, door.missCount == 7 ? "Sorry, but your time is up!" : "Sorry, you missed that one!",
          {4, 0, 1, 0});

    CreditChampion(slot);
    if (door.callerRecordPos != 0) {
        door.callerRecord.failed = SaturatedAdd(door.callerRecord.failed, 1);
        door.callerRecord.currentRun = 0;
        WriteCallerRecord();
    }

    char line[100];
    std::snprintf(line, sizeof line, "You lost %d and %s", door.config.failPoints, slot->champion);
    SayCentredOn(16, 47, line, {2, 0, 1, 0});
    std::snprintf(line, sizeof line, "just gained %d points.", door.config.champPoints);
    SayCentredOn(17, 47, line, {2, 0, 1, 0});
    long newFailCount = CountPlusOne(slot->timesFailed);
    if (ansi) {
        char failed[64];
        std::snprintf(failed, sizeof failed, " Failed: %ld Times", newFailCount);
        std::snprintf(line, sizeof line, "%-34s", failed);
        GotoXY(10, 29);
        Put(line, {7, 5, 1, 1});
        PlayTune(0);
    }

    bool record = UpdateFailRecord(slot) != 0;
    if (record) {
        if (!ansi) NewLine();
        SayAt(19, 27, " This puzzle holds the record ", {0, 7, 0, 0});
        SayAt(20, 27, "  for most failed attempts!!  ", {0, 7, 0, 0});
    }
    // The loss is fully counted: give the slot back now, so that a call
    // ending at the prompt below is not settled as a second loss.
    if (door.currentSlot != 0) UnlockPuzzleSlot(slot);
    door.currentSlot = 0;

    if (!ansi) NewLine();
    SayAt(22, 35, "Press RETURN:", {2, 0, 0, 0}, 0);
    WaitForReturn();
    if (!ansi) return;
    BlankField(14, 28, 35);
    BlankField(15, 33, 27);
    BlankField(16, 25, 45);
    BlankField(17, 25, 45);
    if (record) {
        BlankField(19, 27, 30);
        BlankField(20, 27, 30);
    }
    BlankField(22, 35, 13);
    BlankSlotLinesAndBoard(slot);
    BlankField(19, 28, 25);
    RestoreTitleEdge(n);
    ShowPlayEntry();
}

void WonPlay(PuzzleSlot* slot) {
    bool ansi = AnsiMode();
    int n = door.currentSlot;
    if (ansi) {
        BlankField(17, 28, 30);
        BlankField(19, 28, 25);
        GotoXY(17, 29);
    } else {
        NewLine();
    }
    SayAt(0, 0, "Congratulations, you solved it!", {4, 0, 1, 0});
    if (ansi) {
        PlayTune(1);
    } else {
        Bell();
        Bell();
    }
    if (!ansi) NewLine();
    SayAt(21, 35, "Press RETURN:", {2, 0, 0, 0}, 0);
    WaitForReturn();
    if (ansi) {
        GotoXY(11, 8);
        Put(kFullPlatform, {6, 0, 0, 0});
        DrawWholeFigure({6, 0, 1, 0});
        BlankField(15, 28, 35);
        BlankField(21, 35, 13);
        BlankSlotLinesAndBoard(slot);
        BlankField(17, 29, 31);
    }
    uint8_t was = SetActivity(kEnteringPuzzle);
    EnterNewPuzzle(slot);
    SetActivity(was);
    if (ansi) {
        RestoreTitleEdge(n);
        ShowPlayEntry();
    }
}
