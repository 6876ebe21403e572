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
#include "screens/gallows.h"
#include "screens/main_menu.h"
#include "screens/tunes.h"
#include "state/counters.h"
#include "state/door_state.h"
#include "term/node_status.h"
#include "term/output.h"
#include "term/save_failure.h"

namespace {}  // namespace

// Counts the loss in full and gives the slot back before it waits for RETURN; all that follows the
// wait is screen clean-up. The slot's puzzle text is still read after the unlock, for the board's
// length, so the slot must stay valid until the function returns.
void LostPlay(PuzzleSlot* slot) {
    bool ansi = AnsiMode();
    // Kept because door.currentSlot is set to 0 before the wait, while RestoreTitleEdge at the end
    // still needs the number.
    int n = door.currentSlot;
    if (ansi) {
        GotoXY(11, 8);
        Blanks(13, Plain(kBrown));
        DrawFigure(6, BrightBlinking(kRed));
        const ScreenField playFields[] = {{15, 28, 35}, {17, 28, 30}, {19, 28, 25}};
        BlankFields(playFields);
    }
    const ScreenRow lost[] = {
        {15, 33, door.timeRanOut ? "Sorry, but your time is up!" : "Sorry, you missed that one!",
         Bright(kRed)},
    };
    DrawRows(lost);

    TellSaveLoss(CreditChampion(slot));
    // With callerRecordPos 0 neither the counters nor the file are touched here. Otherwise one
    // failure is added, with SaturatedAdd so that a full counter does not wrap, and currentRun
    // starts again from 0.
    if (door.callerRecordPos != 0) {
        door.callerRecord.failed = SaturatedAdd(door.callerRecord.failed, 1);
        door.callerRecord.currentRun = 0;
        TellSaveLoss(WriteCallerRecord());
    }

    // After the credit, which writes the champion's name in capitals.
    char lostPoints[100], gained[48];
    std::snprintf(lostPoints, sizeof lostPoints, "You lost %d and %s", door.config.failPoints,
                  slot->champion);
    std::snprintf(gained, sizeof gained, "just gained %d points.", door.config.champPoints);
    // row, centre column, text, look, text modes: line ends before and after
    const ScreenRow points[] = {
        {16, 47, lostPoints, Bright(kGreen), 0, 1, true},
        {17, 47, gained, Bright(kGreen), 0, 1, true},
    };
    DrawRows(points);
    long newFailCount = CountPlusOne(slot->timesFailed);
    if (ansi) {
        char failed[64], line[100];
        // Overwrites the failures line of DrawSlotLines in place, now blinking. The padding to 34
        // matches that line's width: with 12 failures the text has 17 characters and 17 blanks
        // follow, so nothing of the old line shows through.
        std::snprintf(failed, sizeof failed, " Failed: %ld Times", newFailCount);
        std::snprintf(line, sizeof line, "%-34s", failed);
        GotoXY(10, 29);
        Put(line, Look{kLightGray, kMagenta, 1, 1});
        PlayTune(0);
    }

    int recordError = 0;
    // Two separate results: the return value decides whether the record rows are drawn and later
    // erased, recordError whether a failed save is reported.
    bool record = UpdateFailRecord(slot, &recordError) != 0;
    if (recordError != 0) ReportSaveFailure("The most-failed puzzle", kRecordFile, recordError);
    const ScreenRow recordRows[] = {
        {19, 27, " This puzzle holds the record ", Look{kBlack, kLightGray, 0, 0}, 1},
        {20, 27, "  for most failed attempts!!  ", Look{kBlack, kLightGray, 0, 0}},
    };
    if (record) DrawRows(recordRows);
    // The loss is fully counted: give the slot back now, so that a call
    // ending at the prompt below is not settled as a second loss.
    if (door.currentSlot != 0) UnlockPuzzleSlot(slot);
    TellSlotSaveFailure(slot->number, &slot->saveError);
    door.currentSlot = 0;

    const ScreenRow prompt[] = {{22, 35, "Press RETURN:", Plain(kGreen), 1, 0}};
    DrawRows(prompt);
    WaitForReturnAtMenu();
    if (!ansi) return;
    const ScreenField lostFields[] = {{14, 28, 35}, {15, 33, 27}, {16, 25, 45}, {17, 25, 45}};
    const ScreenField recordFields[] = {{19, 27, 30}, {20, 27, 30}};
    const ScreenField promptFields[] = {{22, 35, 13}};
    const ScreenField letterFields[] = {{19, 28, 25}};
    BlankFields(lostFields);
    if (record) BlankFields(recordFields);
    BlankFields(promptFields);
    BlankSlotLinesAndBoard(static_cast<int>(std::strlen(slot->puzzle)));
    BlankFields(letterFields);
    RestoreTitleEdge(n);
    ShowPlayEntry();
}

// Shows the win, then hands the slot to EnterNewPuzzle, whose result is not looked at here.
// Afterwards door.currentSlot is 0 if the new puzzle was saved; if the caller quit, the slot is
// unchanged and still locked, as nothing here unlocks it.
void WonPlay(PuzzleSlot* slot) {
    bool ansi = AnsiMode();
    int n = door.currentSlot;
    const ScreenField playFields[] = {{17, 28, 30}, {19, 28, 25}};
    const ScreenRow won[] = {{17, 29, "Congratulations, you solved it!", Bright(kRed), 1}};
    const ScreenRow prompt[] = {{21, 35, "Press RETURN:", Plain(kGreen), 1, 0}};
    BlankFields(playFields);
    DrawRows(won);
    if (ansi) {
        PlayTune(1);
    } else {
        Bell();
        Bell();
    }
    DrawRows(prompt);
    WaitForReturnAtMenu();
    if (ansi) {
        DrawPlatform(kFullPlatform, Plain(kBrown));
        DrawFigure(6, Bright(kBrown));
        const ScreenField wonFields[] = {{15, 28, 35}, {21, 35, 13}};
        BlankFields(wonFields);
        BlankSlotLinesAndBoard(static_cast<int>(std::strlen(slot->puzzle)));
        const ScreenField congratulations[] = {{17, 29, 31}};
        BlankFields(congratulations);
    }
    // SetActivity gives back the former activity, which is restored once the entry ends, whether
    // the puzzle was saved or abandoned.
    uint8_t was = SetActivity(kEnteringPuzzle);
    EnterNewPuzzle(slot);
    SetActivity(was);
    if (ansi) {
        // Takes the number read at the start, since a saved puzzle leaves door.currentSlot at 0.
        RestoreTitleEdge(n);
        ShowPlayEntry();
    }
}
