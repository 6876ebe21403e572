// One play of a puzzle: the hidden board, the letters line, the gallows with
// its shrinking platform, the clock and its warnings, the wait for a guess,
// the effect of a guess and the quit question.
#include "game/play.h"

#include <cstdio>
#include <cstring>

#include "game/game_screen.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "puzzles/slot_fields.h"
#include "screens/gallows.h"
#include "state/counters.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"
#include "term/status_line.h"

namespace {

// The longest sleep of one pass of the wait for a guess.
const Look kFigure = Bright(kBrown);
const Look kPlatform = Plain(kBrown);
const Look kSlotLine = {kLightGray, kMagenta, 1, 0};

// A start time of 0 means the clock is not running yet. PlayElapsed does not check this, so its
// result is only meaningful once the start time is set.
bool ClockStarted() {
    return door.puzzleStartTime != 0;
}

// Never below 0: with a limit of 300 and 310 seconds gone it gives 0, not -10.
int Remaining(const PlayClock* clock) {
    int remaining = clock->timeLimit - PlayElapsed();
    return remaining < 0 ? 0 : remaining;
}

int BoardLength() {
    return static_cast<int>(std::strlen(door.boardText));
}

// The letters line of the ANSI play screen.
void DrawAnsiLetters(int row) {
    GotoXY(row, kPlayFieldColumn);
    Put("Letters: ", Plain(kGreen));
    char one[2] = {0, 0};
    for (int i = 0; i < 26; i++) {
        // An entry of remainingLetters holds its own letter until ApplyGuess replaces it with '-',
        // so any difference means guessed. The guessed letter is drawn as one other character,
        // which keeps the rest in their columns.
        bool guessed = door.remainingLetters[i] != 'A' + i;
        one[0] = guessed ? '\xF9' : static_cast<char>('A' + i);
        Put(one, {3, 0, static_cast<uint8_t>(guessed ? 0 : 1), 0});
    }
}

// The timer figure as "%-3d" in colour 6.
void PutFigureValue(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%-3d", value);
    Put(text, Plain(kBrown));
}

}  // namespace

int32_t PlayElapsed() {
    return NowSeconds() - door.puzzleStartTime;
}

// Without a limit the figure comes from UpdateTimeLeft and is labelled as minutes. With one it is
// whole minutes from 60 seconds up and seconds below: 125 left gives 2, 60 gives 1, 59 gives 59.
// The unit word has to be chosen by the same test.
int TimerFigure(const PlayClock* clock) {
    if (clock->timeLimit == 0) return static_cast<int>(UpdateTimeLeft());
    int remaining = Remaining(clock);
    return remaining < 60 ? remaining : remaining / 60;
}

// Each line is padded to 34 characters, so a shorter value drawn over a longer one leaves no
// remains. LostPlay rewrites the failures line at the same place and width.
void DrawSlotLines(const PuzzleSlot* slot, Look look) {
    char line[100];
    std::snprintf(line, sizeof line, "  Champ: %-25s", slot->champion);
    SayAt(8, 29, line, look);
    std::snprintf(line, sizeof line, "  Topic: %-25s", slot->topic);
    SayAt(9, 29, line, look);
    char failed[80];
    std::snprintf(failed, sizeof failed, " Failed: %s Times", slot->timesFailed);
    std::snprintf(line, sizeof line, "%-34s", failed);
    SayAt(10, 29, line, look);
}

// Only A to Z are hidden; blanks, digits and punctuation show from the start, so "IT'S 5" becomes
// "--'- 5". Text too long for boardText is cut to leave room for the terminator, which is why
// other functions measure the board and not the puzzle.
void PrepareBoard(const char* puzzle) {
    size_t length = std::strlen(puzzle);
    if (length >= sizeof door.boardText) length = sizeof door.boardText - 1;
    for (size_t i = 0; i < length; i++)
        door.boardText[i] = puzzle[i] >= 'A' && puzzle[i] <= 'Z' ? '-' : puzzle[i];
    door.boardText[length] = '\0';
    // 27 bytes are the 26 letters and the terminator.
    std::memcpy(door.remainingLetters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 27);
}

// On a plain screen only the heading and the slot lines are printed; letters and timer come from
// DrawBoard and DrawTimerLine. On an ANSI screen the timer's label is drawn here and timerUnit set
// to match, while the three blanks are left for DrawTimerLine to put the figure in.
void DrawPlayFrame(const PuzzleSlot* slot, PlayClock* clock) {
    if (!AnsiMode()) {
        ClearScreen();
        Lines(2);
        char title[32];
        std::snprintf(title, sizeof title, " Puzzle #%d ", door.currentSlot);
        PutText(title, kCentredLine, Plain(kLightGray));
        NewLine();
        PutText("1)Ins 2)Stat 3)Scrs 4)Rec 5)Graf 6)Quit", kCentredLine, Plain(kLightGray));
        NewLine();
        DrawSlotLines(slot, kSlotLine);
        return;
    }
    GotoXY(kRedrawRow, kPlayFieldColumn);
    Put("<RETURN> To Redraw Screen", Plain(kLightGray));
    ShowQuitEntry();
    DrawSlotLines(slot, kSlotLine);
    DrawAnsiLetters(PlayLost() ? kLostLettersRow : kLettersRow);
    GotoXY(kTimerRow, kPlayFieldColumn);
    Put("(", Bright(kCyan));
    Blanks(3, kCurrentLook);
    const char* label;
    if (!ClockStarted()) {
        // All the labels are 9 characters wide, so the bracket and the guess prompt after them
        // stay in place when the unit changes.
        label = "     Left";
        clock->timerUnit = ' ';
    } else if (clock->timeLimit == 0 || Remaining(clock) >= 60) {
        label = " Min Left";
        clock->timerUnit = 'm';
    } else {
        label = " Sec Left";
        clock->timerUnit = 's';
    }
    Put(label, Plain(kBrown));
    Put(") ", Bright(kCyan));
    Put("Guess Letter: ", Bright(kBrown));
    Blanks(2, kCurrentLook);
    CursorLeft(2);
}

void DrawBoard() {
    bool ansi = AnsiMode();
    if (ansi && door.timeRanOut) return;
    int length = BoardLength();
    OpenPuzzleQuote(length);
    // Runs of hidden and shown places, each in its colour.
    for (int i = 0; i < length;) {
        // Neighbouring places of the same kind go out in one piece: "--E-" is sent as "--", "E"
        // and "-". A run can be as long as the whole board, so the buffer must be able to hold all
        // of boardText.
        bool hidden = door.boardText[i] == '-';
        int j = i;
        while (j < length && (door.boardText[j] == '-') == hidden) j++;
        char run[80];
        std::memcpy(run, door.boardText + i, static_cast<size_t>(j - i));
        run[j - i] = '\0';
        Put(run, {static_cast<uint8_t>(hidden ? 3 : 7), 0, 1, 0});
        i = j;
    }
    PutText("\"", ansi ? kAtCursor : kEndLine, Bright(kRed));
    if (ansi) return;
    NewLine();
    Blanks(door.halfWidth - 19, kCurrentLook);
    Put("Letters: ", Plain(kGreen));
    char one[2] = {0, 0};
    for (int i = 0; i < 26; i++) {
        bool guessed = door.remainingLetters[i] != 'A' + i;
        one[0] = guessed ? '-' : static_cast<char>('A' + i);
        Put(one, guessed ? Plain(kLightGray) : Bright(kCyan));
    }
    NewLine();
}

void DrawGallows(int misses, const PlayClock* clock) {
    if (!AnsiMode()) {
        NewLine();
        char line[32];
        std::snprintf(line, sizeof line, "%d of 6 misses used", misses);
        PutText(line, kCentredLine, Bright(kLightGray));
        NewLine();
        return;
    }
    DrawFigure(misses, kFigure);
    const char* platform = nullptr;
    if (clock->timeLimit != 0 && ClockStarted() && misses < 6) {
        // Tested from the last mark down, so the latest one passed wins. With a limit of 100, up
        // to 25 seconds draws no platform, 26 gives the first shrunk one, 51 the second and 76 the
        // third. These are the marks WaitForGuess uses, so a redrawn screen agrees with its
        // stages.
        int elapsed = PlayElapsed();
        int limit = clock->timeLimit;
        if (elapsed > 3 * limit / 4)
            platform = kShrunkPlatform[2];
        else if (elapsed > limit / 2)
            platform = kShrunkPlatform[1];
        else if (elapsed > limit / 4)
            platform = kShrunkPlatform[0];
    } else if (misses >= 6) {
        platform = kFullPlatform;
    }
    if (platform != nullptr) DrawPlatform(platform, kPlatform);
}

void DrawTimerLine(PlayClock* clock) {
    bool ansi = AnsiMode();
    if (!ansi) {
        Blanks(door.halfWidth - 14, Plain(kLightGray));
        Put("(", Bright(kCyan));
    }
    // Before the clock starts, an ANSI screen keeps the blanks DrawPlayFrame left. Wherever the
    // figure is drawn it is also stored, so that WaitForGuess redraws it only when it changes.
    if (!(ansi && !ClockStarted())) {
        if (ansi) GotoXY(kTimerRow, kTimerColumn);
        int figure = TimerFigure(clock);
        clock->shownTimerValue = static_cast<uint16_t>(figure);
        PutFigureValue(figure);
    }
    if (ansi) {
        GotoXY(kTimerRow, kGuessColumn);
        Blanks(2, kCurrentLook);
        CursorLeft(2);
        return;
    }
    const char* label;
    if (!ClockStarted()) {
        label = "         ";
        clock->timerUnit = ' ';
    } else if (clock->timeLimit != 0 && Remaining(clock) < 60) {
        label = " Sec Left";
        clock->timerUnit = 's';
    } else {
        label = " Min Left";
        clock->timerUnit = 'm';
    }
    Put(label, Plain(kBrown));
    Put(") ", Bright(kCyan));
    Put("Guess Letter: ", Bright(kBrown));
}

// Each pass checks the time before the keyboard, so a key typed after the limit is not taken. A
// limit of 0 never runs out. With a limit the clock must have been started, or the elapsed time
// would be the whole clock reading and the play would end at once.
int WaitForGuess(PlayClock* clock) {
    bool ansi = AnsiMode();
    for (;;) {
        int limit = clock->timeLimit;
        int elapsed = PlayElapsed();
        if (limit != 0 && elapsed > limit) {
            door.timeRanOut = 1;
            return 0;
        }
        // platformStage counts the warnings already given, so each mark rings and shrinks the
        // platform once; the test against 3 also keeps the index inside marks. With a limit of 200
        // the first warning comes at 51 seconds. The cursor then goes back to the guess.
        if (ansi && limit != 0 && door.platformStage < 3) {
            const int marks[3] = {limit / 4, limit / 2, 3 * limit / 4};
            if (elapsed > marks[door.platformStage]) {
                Bell();
                DrawPlatform(kShrunkPlatform[door.platformStage], kPlatform);
                GotoXY(kTimerRow, kGuessColumn);
                door.platformStage++;
            }
        }
        int figure = TimerFigure(clock);
        if (figure != clock->shownTimerValue) {
            if (ansi) {
                GotoXY(kTimerRow, kTimerColumn);
            } else {
                char back[29];
                // 28 is what stands after the opening bracket: 3 for the figure, 9 for the label,
                // 2 for the closing bracket and blank, 14 for the guess prompt. All of it is then
                // written again, so a change to any of these texts must change this number.
                std::memset(back, '\b', 28);
                back[28] = '\0';
                Put(back, kCurrentLook);
            }
            PutFigureValue(figure);
            bool minutes = limit == 0 || Remaining(clock) >= 60;
            char unit = minutes ? 'm' : 's';
            if (!ansi || limit == 0 || clock->timerUnit != unit)
                Put(minutes ? " Min" : " Sec", Plain(kBrown));
            clock->timerUnit = unit;
            if (ansi) {
                GotoXY(kTimerRow, kGuessColumn);
            } else {
                Put(" Left) ", kCurrentLook);
                Put("Guess Letter: ", kCurrentLook);
            }
            clock->shownTimerValue = static_cast<uint16_t>(figure);
        }
        int key = UpperKey(GetKey(kNoWait));
        // A letter already guessed fails this test and is dropped, so it can never cost a second
        // miss. A dropped key starts the next pass without a sleep.
        if (key >= 'A' && key <= 'Z' && door.remainingLetters[key - 'A'] == key) return key;
        if (key == kReturnKey || key == kChatEnded || (key >= '1' && key <= '7')) return key;
        // Nothing typed: sleep until a key comes or the clock's next second.
        if (key == 0) WaitForInput();
    }
}

// The letter must be A to Z, as it indexes remainingLetters. It counts once as right or wrong,
// however many places it fills. On a plain screen only the state changes, and DrawBoard shows it
// when next called.
void ApplyGuess(const char* puzzle, char letter) {
    bool ansi = AnsiMode();
    int length = BoardLength();
    bool found = false;
    // Both bounds are needed, because PrepareBoard may have cut the board shorter than the puzzle.
    for (int i = 0; puzzle[i] != '\0' && i < length; i++) {
        if (puzzle[i] != letter) continue;
        found = true;
        door.boardText[i] = letter;
        if (ansi) {
            // With a board of 10 the places run from kBoardCentre - 4 to kBoardCentre + 5. This
            // must agree with where DrawBoard starts its text.
            GotoXY(kBoardRow, kBoardCentre - length / 2 + i + 1);
            char one[2] = {letter, 0};
            Put(one, Bright(kLightGray));
        }
    }
    if (found) {
        door.callerRecord.lettersRight = SaturatedAdd(door.callerRecord.lettersRight, 1);
    } else {
        door.missCount++;
        door.callerRecord.lettersWrong = SaturatedAdd(door.callerRecord.lettersWrong, 1);
        if (ansi) DrawMissPiece(door.missCount, kFigure);
    }
    door.remainingLetters[letter - 'A'] = '-';
    if (!ansi) return;
    // The sixth miss moves the letters to another row, so all of them are drawn again. Before that
    // one dot is enough: C goes to kFirstLetterColumn + 2, and the cursor returns to the guess.
    if (door.missCount >= 6) {
        DrawAnsiLetters(kLostLettersRow);
    } else {
        GotoXY(kLettersRow, kFirstLetterColumn + (letter - 'A'));
        Put("\xF9", Plain(kCyan));
        GotoXY(kTimerRow, kGuessColumn);
    }
}

// Only asks; the failed attempt it warns of is not counted here.
int AskQuitPlay() {
    static const char* const kWarning[] = {"You  may not be allowed to attempt ",
                                           "this puzzle again today. This WILL",
                                           "count as a failed attempt!        "};
    return AskQuit(kWarning, Bright(kLightGray), Bright(kRed));
}

void ClearPlayFields(const char* puzzle) {
    const ScreenField playFields[] = {{17, 28, 30}, {19, 28, 25}, {15, 28, 35}};
    BlankFields(playFields);
    BlankSlotLinesAndBoard(static_cast<int>(std::strlen(puzzle)));
}
