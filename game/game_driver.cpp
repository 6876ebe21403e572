// The game driver: one visit from the slot prompt through the claim of the
// slot, its introduction, the play loop and the outcome, to the unlock; with
// the locked-slot and reigning-champion notices.
#include "game/game_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game_screen.h"
#include "game/outcome.h"
#include "game/play.h"
#include "platform/clock.h"
#include "players/score_board.h"
#include "players/statistics.h"
#include "puzzles/catalog.h"
#include "puzzles/daily_limit.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_slot.h"
#include "screens/instructions.h"
#include "screens/main_menu.h"
#include "screens/tunes.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"

namespace {

// The digits of the slot number typed so far at the slot prompt.
char typedSlot[3];

int PuzzleCount() {
    return door.config.puzzleCount;
}

// Both prompt lines fit in 33 columns. With slot 25 as the default the first line is exactly 33
// wide; with 25 puzzles the second takes 31, and the two digits typed behind it bring it to 33.
void ClearPromptRows() {
    BlankField(13, 28, 33);
    BlankField(14, 28, 33);
}

// The slot number typed at the prompt: 0 for Q or the sysop's chat, else the
// digits read or the default slot.
int AskForSlot() {
    ShowSlotPrompt();
    for (;;) {
        int key = UpperKey(GetKey(kWaitForKey));
        // The length of typedSlot is the only count of the digits typed, so adding or erasing one
        // needs no second variable kept in step.
        size_t digits = std::strlen(typedSlot);
        if (key == 'Q') {
            Put("Q", kCurrentLook);
            if (AnsiMode()) ClearPromptRows();
            // A caller can type 0 but not -1, so GameVisit can tell leaving the prompt from a
            // number out of range.
            return -1;
        }
        if (key == kChatEnded) {
            if (AnsiMode()) DrawMainMenu();
            return -1;
        }
        // The catalog opens only before the first digit. Drawing the prompt again afterwards also
        // empties typedSlot, so the entry starts afresh.
        if (key == 'C' && digits == 0) {
            Put("C", kCurrentLook);
            ShowCatalog();
            ShowSlotPrompt();
        } else if (key >= '0' && key <= '9' && digits < 2) {
            // Two digits and the terminator fill the three bytes of typedSlot, which is why a
            // third digit is ignored.
            typedSlot[digits] = static_cast<char>(key);
            typedSlot[digits + 1] = '\0';
            Put(typedSlot + digits, Plain(kRed));
        } else if (key == 8 && digits > 0) {
            typedSlot[digits - 1] = '\0';
            EraseBack();
        } else if (key == kReturnKey) {
            // RETURN alone takes the default slot. A typed number goes back unchecked, for example
            // 0 or 99; GameVisit tests the range.
            return digits == 0 ? door.nextDefaultSlot : std::atoi(typedSlot);
        }
    }
}

// Needed in ANSI after anything that drew over the menu frame: the title sits on the frame's top
// edge, so it has to follow the menu. The text modes need nothing here, as PlayLoop prints its
// whole screen on every pass.
void RedrawMenuAndTitle() {
    if (!AnsiMode()) return;
    DrawMainMenu();
    ShowPuzzleTitle(door.currentSlot);
}

// The play loop; returns when the play is lost or won.
void PlayLoop(PuzzleSlot* slot, PlayClock* clock, int limitResult) {
    bool redrawNeeded = true;
    for (;;) {
        // ANSI repaints only on request and otherwise keeps what stands on the screen. The text
        // modes scroll, so they print the frame and board on each pass, with the gallows and timer
        // following only once the play is known to go on.
        if (redrawNeeded || !AnsiMode()) {
            DrawPlayFrame(slot, clock);
            DrawBoard();
            if (AnsiMode()) {
                DrawGallows(MissesShown(), clock);
                DrawTimerLine(clock);
            }
            redrawNeeded = false;
        }
        // The clock starts after the first drawing, not during the introduction. GameVisit sets
        // the time to 0 before the loop, so later passes leave the start alone.
        if (door.puzzleStartTime == 0) door.puzzleStartTime = NowSeconds();
        // The loss is tested before the win, so a play that meets both conditions in one pass
        // counts as lost.
        if (PlayLost()) {
            LostPlay(slot);
            // The last stage is given as a fixed 6 because missCount may be beyond it: quitting
            // sets it to 8.
            if (AnsiMode()) DrawGallows(6, clock);
            return;
        }
        if (std::strcmp(door.boardText, slot->puzzle) == 0) {
            WonPlay(slot);
            // With plays left for today, GameVisit had set the default back to this same slot for
            // another try. A win makes that pointless, so the default moves on: from 5 to 6, or
            // from the last slot to 1.
            if (limitResult == kDailyMorePlays)
                door.nextDefaultSlot =
                    door.nextDefaultSlot >= PuzzleCount() ? 1 : door.nextDefaultSlot + 1;
            return;
        }
        if (!AnsiMode()) {
            DrawGallows(MissesShown(), clock);
            DrawTimerLine(clock);
        }
        int key = WaitForGuess(clock);
        // The menu commands are looked up before the switch, so the digits 1 to 5 never reach it.
        if (const PlayMenuChoice* choice = FindPlayMenuChoice(key)) {
            if (choice->blankFirst) ClearPlayFields(slot->puzzle);
            ShowPlayMenuChoice(*choice);
            redrawNeeded = true;
            if (choice->menuAfter) RedrawMenuAndTitle();
            continue;
        }
        switch (key) {
            // No key to act on: the loop simply goes round, which runs the loss test again.
            case 0:
                break;
            case kReturnKey:
            case kChatEnded:
                RedrawMenuAndTitle();
                redrawNeeded = true;
                break;
            case '6':
            case '7': {
                int answer = AskQuitPlay();
                if (answer == 'Y') {
                    // Quitting does not leave the loop here. It raises the miss count and lets the
                    // next pass run the PlayLost test, so that giving up takes the same path as a
                    // lost play.
                    door.missCount = 8;
                } else if (answer == kChatEnded) {
                    RedrawMenuAndTitle();
                    redrawNeeded = true;
                } else if (AnsiMode()) {
                    // The quit question used rows 15 to 19, where the letters, the timer and the
                    // redraw hint stand, so the frame is drawn again. The quoted board on row 12
                    // was not touched. Zeroing the shown value makes the timer's figure count as
                    // not yet drawn.
                    DrawPlayFrame(slot, clock);
                    clock->shownTimerValue = 0;
                }
                break;
            }
            default:
                if (key >= 'A' && key <= 'Z') ApplyGuess(slot->puzzle, static_cast<char>(key));
                break;
        }
    }
}

}  // namespace

void ShowSlotPrompt() {
    char text[64];
    if (AnsiMode()) {
        GotoXY(13, 28);
        Put("Q", Bright(kLightGray));
        Put(")uit, ", Plain(kLightGray));
        Put("C", Bright(kLightGray));
        Put(")atalog; ", Plain(kLightGray));
        Put("ENTER", Bright(kCyan));
        std::snprintf(text, sizeof text, "=Puzzle #%d", door.nextDefaultSlot);
        Put(text, Plain(kCyan));
        GotoXY(14, 28);
        std::snprintf(text, sizeof text, "Puzzle # to attempt [1 to %d]: ", PuzzleCount());
        Put(text, Bright(kBlue));
    } else {
        std::snprintf(text, sizeof text, "Q)uit, C)atalog; ENTER=Puzzle #%d", door.nextDefaultSlot);
        PutText(text, kCentredLine, Plain(kLightGray));
        std::snprintf(text, sizeof text, "Puzzle # to attempt [1 to %d]: ", PuzzleCount());
        PutText(text, kCentred, Bright(kBlue));
    }
    // Every drawing of the prompt starts a new number, so what was typed before can't join the
    // digits that follow.
    typedSlot[0] = '\0';
}

void ShowSlotLocked(int n) {
    char title[32];
    std::snprintf(title, sizeof title, "Puzzle #%d", n);
    // row, column, text, look, text modes: line ends before and after
    const ScreenRow rows[] = {
        {11, 42, title, Bright(kBrown), 4, 2},
        {13, 33, "Sorry, that puzzle is LOCKED", Bright(kRed), 0, 2},
        {14, 30, "and is being used by another node.", Bright(kRed), 0, 3},
        {16, 33, "Try again in a few minutes.", BrightBlinking(kGreen), 0, 3},
        {18, 40, "Press RETURN:", Plain(kGreen), 0, 0},
    };
    // Each field repeats the place and width of a row above, such as 28 columns for the LOCKED
    // line. A changed text needs its width changed here too, or part of it stays on the screen.
    const ScreenField fields[] = {
        {11, 42, 10}, {13, 33, 28}, {14, 30, 34}, {16, 33, 27}, {18, 40, 13},
    };
    if (!AnsiMode()) ClearScreen();
    DrawRows(rows);
    WaitForReturnAtMenu();
    BlankFields(fields);
}

void ShowReigningChampion(int n, PuzzleSlot* slot) {
    bool ansi = AnsiMode();
    if (ansi) {
        // Wipes the 11 characters of "Please Wait" that GameVisit left on this row.
        GotoXY(13, 42);
        Blanks(11, kCurrentLook);
    } else {
        ClearScreen();
        Lines(4);
    }
    ShowPuzzleTitle(n);
    if (!ansi) NewLine();
    DrawSlotLines(slot, Look{kLightGray, kMagenta, 1, 0});
    int length = static_cast<int>(std::strlen(slot->puzzle));
    OpenPuzzleQuote(length);
    Put(slot->puzzle, Bright(kBrown));
    Put("\"", Bright(kRed));
    if (ansi) {
        GotoXY(14, 32);
    } else {
        Lines(2);
        // The line is 31 characters wide, so starting 15 columns left of the middle centres it.
        Blanks(door.halfWidth - 15, kCurrentLook);
    }
    Put("You are the reigning ", Bright(kMagenta));
    Put("CHAMPION", Bright(kRed));
    PutText("!!", ansi ? kAtCursor : kEndLine, Bright(kGreen));
    if (ansi)
        PlayTune(1);
    else
        NewLine();
    SayAt(15, 39, "Check back later!", Bright(kBlue));
    if (!ansi) Lines(2);
    SayAt(18, 40, "Press RETURN:", Plain(kGreen), 0);
    WaitForReturnAtMenu();
    if (ansi) {
        // The length taken before the quote was drawn serves again here, so the blanked stretch
        // matches the puzzle and its two quotes.
        BlankSlotLinesAndBoard(length);
        BlankField(14, 32, 31);
        BlankField(15, 39, 17);
        BlankField(18, 40, 13);
        RestoreTitleEdge(n);
    }
}

int ShowPuzzleIntro(PuzzleSlot* slot) {
    bool ansi = AnsiMode();
    int n = door.currentSlot;
    if (ansi) {
        BlankField(13, 42, 11);
    } else {
        ClearScreen();
        Lines(3);
    }
    ShowPuzzleTitle(n);
    char asOf[100], topic[100], timeAllowed[48], plays[100];
    std::snprintf(asOf, sizeof asOf, "As Of: %s", slot->enteredAt);
    int topicLength = static_cast<int>(std::strlen(slot->topic));
    std::snprintf(topic, sizeof topic, "Topic: %s", slot->topic);
    // The same conversion as GameVisit uses for the clock, so the limit announced is the limit
    // played. Text without a leading number gives 0, which means no limit.
    int timeLimit = static_cast<uint16_t>(std::atoi(slot->timeAllowed));
    if (timeLimit == 0)
        std::snprintf(timeAllowed, sizeof timeAllowed, "No Time Limit");
    else
        std::snprintf(timeAllowed, sizeof timeAllowed, "Time Allowed: %d Seconds", timeLimit);
    int playsLength = static_cast<int>(std::strlen(slot->playsPerDay));
    std::snprintf(plays, sizeof plays, "You can play this %s times today", slot->playsPerDay);
    int lastLength = static_cast<int>(std::strlen(slot->lastPuzzle));
    // row, column, text, look, text modes: line ends before and after,
    // centred on the column in ANSI
    const ScreenRow rows[] = {
        {8, 33, asOf, BrightBlinking(kRed), 1},
        {10, 43 - topicLength / 2, topic, Plain(kBlue), 0, 2},
        {12, 41, "Last Puzzle:", Plain(kBrown)},
        {13, 47, slot->lastPuzzle, Bright(kBrown), 0, 2, true},
        {15, 47, timeAllowed, Bright(kCyan), 0, 2, true},
        {16, 47 - (playsLength + 30) / 2, plays, Plain(kCyan), 0, 2},
        {18, 33, "Press RETURN - Q To Quit: ", Plain(kGreen), 0, 0},
    };
    const ScreenField fields[] = {
        {8, 33, 29},  {10, 43 - topicLength / 2, topicLength + 7},
        {12, 41, 12}, {13, 47 - lastLength / 2, lastLength},
        {15, 34, 27}, {16, 47 - (playsLength + 30) / 2, 32},
        {18, 33, 25},
    };
    DrawRows(rows);
    int key;
    for (;;) {
        key = UpperKey(GetKey(kWaitForKey));
        if (key == kReturnKey || key == 'Q') break;
        if (key == kChatEnded) {
            if (ansi) DrawMainMenu();
            // The end of a chat counts as RETURN, so the play goes ahead.
            key = 13;
            break;
        }
    }
    BlankFields(fields);
    if (key == 'Q') {
        // Only leaving takes the title away; when the play goes on, it stays above the board.
        if (ansi) RestoreTitleEdge(n);
        return 0;
    }
    return 1;
}

int GameVisit() {
    bool ansi = AnsiMode();
    if (!ansi) {
        ClearScreen();
        Lines(6);
    }
    // The default may be outside the slots, for instance after the number of puzzles shrank, so it
    // is brought back to 1 before the prompt shows it.
    if (door.nextDefaultSlot > PuzzleCount() || door.nextDefaultSlot < 1) door.nextDefaultSlot = 1;
    int n = AskForSlot();
    if (n < 0) return 0;
    // The next visit offers the following slot: after 5 comes 6, after the last comes 1. A number
    // out of range, such as 0 or 99, also leads to 1, and the test below then ends the visit.
    door.nextDefaultSlot = static_cast<uint8_t>(n + 1 > PuzzleCount() ? 1 : n + 1);
    if (ansi) ClearPromptRows();
    if (n < 1 || n > PuzzleCount()) return 0;

    if (!ansi) {
        ClearScreen();
        Lines(6);
    }
    SayAt(13, 42, "Please Wait", BrightBlinking(kBlue), 0);
    door.platformStage = 0;
    door.missCount = 0;
    door.timeRanOut = 0;

    PuzzleSlot slot{};
    int claim = ClaimPuzzleSlot(n, &slot);
    int limitResult = kDailyMayPlay;
    if (claim == kSlotPlayable) {
        // The limit is checked between claim and lock, so a caller who has used up his plays never
        // locks the slot.
        limitResult = CheckDailyLimit(n, std::atoi(slot.playsPerDay));
        if (limitResult == kDailyUsedUp) {
            claim = -1;
        } else {
            // Undoes the step forward made above, so that the same slot is offered again: for slot
            // 5 the default went to 6 and returns to 5, and for the last slot it went to 1 and
            // returns to the last.
            if (limitResult == kDailyMorePlays)
                door.nextDefaultSlot = static_cast<uint8_t>(
                    door.nextDefaultSlot == 1 ? PuzzleCount() : door.nextDefaultSlot - 1);
            // The lock's result replaces the claim's, so a slot that looked playable can still end
            // in the locked notice below.
            claim = LockPuzzleSlot(n, &slot);
        }
    }
    switch (claim) {
        case kSlotNoMemory:
            if (ansi) {
                GotoXY(13, 42);
                Blanks(11, kCurrentLook);
            }
            return 1;
        case kSlotLocked:
            EndCallOnLockError();  // a failed lock is no other node's play
            ShowSlotLocked(n);
            break;
        case kSlotOwnPuzzle:
            ShowReigningChampion(n, &slot);
            break;
        case kSlotPlayable: {
            door.currentSlot = static_cast<uint8_t>(n);
            PlayClock clock{};
            clock.timeLimit = static_cast<uint16_t>(std::atoi(slot.timeAllowed));
            clock.timerUnit = ' ';
            if (ShowPuzzleIntro(&slot) == 1) {
                // Reached only after the introduction was accepted; pressing Q there leaves
                // without a recorded play.
                RecordPlay();
                PrepareBoard(slot.puzzle);
                clock.shownTimerValue = 0;
                door.puzzleStartTime = 0;
                PlayLoop(&slot, &clock, limitResult);
            }
            // Saving a new puzzle already unlocks the slot and sets currentSlot to 0. This test
            // keeps the slot from being unlocked a second time.
            if (door.currentSlot != 0) UnlockPuzzleSlot(&slot);
            door.currentSlot = 0;
            break;
        }
        default:
            break;
    }
    FreePuzzleSlot(&slot);
    return 1;
}
