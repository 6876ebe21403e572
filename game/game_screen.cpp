// The game's screen pieces: the slot title over the menu frame and the menu
// entries the game changes.
#include "game/game_screen.h"

#include <cstdio>
#include <cstring>

#include "game/fail_record_screen.h"
#include "game/score_board.h"
#include "game/statistics.h"
#include "puzzles/puzzle_slot.h"
#include "screens/instructions.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"
#include "term/save_failure.h"

namespace {

// Commands 1 and 4 want the game's fields blanked first and leave the menu standing, 2 and 3 need
// the menu drawn again afterwards, and 5 asks for both and for a new line in the text modes.
const PlayMenuChoice kPlayMenuChoices[] = {
    {'1', ShowInstructions, true, false, false}, {'2', ShowPersonalStats, false, true, false},
    {'3', ShowScoreBoard, false, true, false},   {'4', ShowFailRecord, true, false, false},
    {'5', SelectDisplayMode, true, true, true},
};

}  // namespace

const PlayMenuChoice* FindPlayMenuChoice(int key) {
    for (const PlayMenuChoice& choice : kPlayMenuChoices)
        if (choice.key == key) return &choice;
    return nullptr;
}

void ShowPlayMenuChoice(const PlayMenuChoice& choice) {
    if (choice.textLineFirst && !AnsiMode()) NewLine();
    choice.show();
}

// Clearing the error after the report means that a second call for the same slot says nothing
// until another write fails.
void TellSlotSaveFailure(int n, int* error) {
    if (*error == 0) return;
    char what[24], file[16];
    SlotSaveFailureText(n, what, sizeof what, file, sizeof file);
    ReportSaveFailure(what, file, *error);
    *error = 0;
}

int AskQuit(const char* const warning[3], Look look, Look questionLook) {
    // row, column, text, look, text modes: line ends before and after
    const ScreenRow rows[] = {
        {15, 28, warning[0], look, 2},
        {16, 28, warning[1], look},
        {17, 28, warning[2], look, 0, 2},
        {19, 28, "   Do you wish to quit [Y/N]? ", questionLook, 0, 0},
    };
    DrawRows(rows);
    // One key of any kind answers the question. Both callers take only Y as yes, so every other
    // key but the chat's end means no.
    int key = UpperKey(GetKey(kWaitForKey));
    // The widths fit the entry's warning, whose first line has 35 characters and the others 34. A
    // longer warning would leave its end on the screen.
    static const ScreenField kQuestion[] = {{15, 28, 35}, {16, 28, 34}, {17, 28, 34}, {19, 28, 31}};
    if (key != kChatEnded) BlankFields(kQuestion);
    return key;
}

void BlankSlotLinesAndBoard(int length) {
    const ScreenField fields[] = {
        {8, 29, 34}, {9, 29, 34}, {10, 29, 34}, {kBoardRow, kBoardCentre - length / 2, length + 2}};
    BlankFields(fields);
}

// Drawing the title and removing it both take their text from here, so they work out the same
// column.
static void TitleText(int n, char* out, size_t size) {
    std::snprintf(out, size, " Puzzle #%d ", n);
}

int ShowPuzzleTitle(int n) {
    char title[32];
    TitleText(n, title, sizeof title);
    int column = 40 - static_cast<int>(std::strlen(title)) / 2;
    SayAt(6, column, title, Look{kBrown, kBlue, 1, 0});
    return column;
}

void RestoreTitleEdge(int n) {
    char title[32];
    TitleText(n, title, sizeof title);
    GotoXY(6, 40 - static_cast<int>(std::strlen(title)) / 2);
    // Twelve edge characters cover a title with a two-digit number: " Puzzle #25 " is 12 long and
    // starts at column 34. A one-digit title is 11 long, and the extra character falls on the edge
    // itself.
    Put("\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD", Bright(kMagenta));
}

void ShowQuitEntry() {
    GotoXY(18, 5);
    Put(" 6) Quit Gibbetron ", Look{kLightGray, kBlue, 1, 0});
}

void ShowPlayEntry() {
    GotoXY(18, 5);
    Put(" 6) Play Gibbetron ", Look{kLightGray, kBlue, 1, 0});
}

void OpenPuzzleQuote(int length) {
    if (AnsiMode()) {
        GotoXY(kBoardRow, kBoardCentre - length / 2);
    } else {
        NewLine();
        // Half the puzzle and the opening quote go left of the middle: with a half width of 40 and
        // 10 characters, 33 blanks come first.
        Blanks(door.halfWidth - length / 2 - 2, Bright(kLightGray));
    }
    Put("\"", Bright(kRed));
}
