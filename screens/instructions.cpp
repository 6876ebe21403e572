// The instructions (three pages over the ANSI menu picture, two text pages)
// and the caller's choice of display mode: displayMode and halfWidth.
#include "screens/instructions.h"

#include <cstdio>

#include "screens/main_menu.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"

namespace {

// Both forms page through the same 18 lines: the ANSI pages start at 0, 6 and 12, the text pages
// at 0 and 12. Adding or dropping a line means changing those starts and the test for index 15 as
// well.
constexpr int kInstructionLines = 18;

// Lines 16 to 18 carry the configured points and are formatted when shown.
const char* const kInstructions[kInstructionLines] = {
    " The  rules are  simple!  You  guess", "letters  that you  think  may  be in",
    "the  puzzle  that you are  given. If", "that  letter  does  appears  in  the",
    "puzzle,  it  will  show  up  in  its", "place.    This    continues    until",
    "either you have  guessed  wrong  for", "MORE than 5 times, or when  you have",
    "correctly  solved  all  the letters.", "You  are allowed to play each puzzle",
    "at least once. If you solve a puzzle", "YOU enter the next one!             ",
    " The number of  and  lengths of each", "puzzle,  as well as the point values",
    "used are assigned by your SysOp. For", "solving a puzzle, you gain %8u.",
    "A failed attempt takes %8u from",      "you and gives %8u to the champ.",
};

// Instruction line `index` (0-based), with its points when it has them.
const char* InstructionLine(int index) {
    // Kept in the order of the last three lines, so index - 15 picks the value: index 16 takes
    // failPoints.
    const unsigned points[] = {door.config.solvePoints, door.config.failPoints,
                               door.config.champPoints};
    if (index < 15) return kInstructions[index];
    // The line with its points, kept until the next call.
    static char withPoints[100];
    // Padding to eight places keeps the line as wide as the others: 27 characters, 8 for the
    // number and the full stop make 36.
    std::snprintf(withPoints, sizeof withPoints, kInstructions[index], points[index - 15]);
    return withPoints;
}

bool IsQuitKey(int key) {
    return key == 'q' || key == 'Q';
}

// A wait of the ANSI pages: after the sysop's chat the menu is drawn again.
int WaitOnMenu() {
    int key = GetKey(kWaitForKey);
    // The chat code is still returned, so the calling page moves on as it does after a key press.
    if (key == kChatEnded) DrawMainMenu();
    return key;
}

// Six lines at column 26 of rows 12 to 17.
void DrawAnsiPage(int first) {
    // The lines are 36 characters wide, so each page overwrites the one before it without blanking
    // first.
    for (int i = 0; i < 6; ++i) {
        PutTextAt(12 + i, 26, InstructionLine(first + i), kRed, kBlack, 1, 0);
    }
}

// What leaving the pages must blank: the text rows, the title and the key prompt. Rows 15 to 17
// are wider because page 3 puts the points there; a ten-digit number stretches its line to 38
// characters.
const struct {
    int row;
    int column;
    int width;
} kInstructionArea[] = {
    {12, 26, 36}, {13, 26, 36}, {14, 26, 36}, {15, 26, 39},
    {16, 26, 39}, {17, 26, 39}, {10, 23, 39}, {19, 27, 29},
};

void ShowAnsiInstructions() {
    // These two fields hold what PromptChoice wrote: its prompt and the 25 characters of the
    // redraw hint.
    BlankField(14, 28, 37);
    BlankField(19, 28, 25);
    PutTextAt(10, 23, "Gibbetron! * Instructions (Page 1 of 3)", kBlue, kBlack, 1, 1);
    DrawAnsiPage(0);
    PutTextAt(19, 27, "-Press Any Key - (Q) to quit-", kLightGray, kBlack, 1, 0);
    // Keys typed while the page was being drawn are dropped, so they cannot turn it unread.
    FlushInput();
    bool quit = IsQuitKey(WaitOnMenu());
    if (!quit) {
        // Only the page digit changes: the title starts at column 23 and its digit is 32
        // characters on, at 55.
        PutTextAt(10, 55, "2", kBlue, kBlack, 1, 1);
        DrawAnsiPage(6);
        FlushInput();
        // Drawing the page left the cursor in the text; this puts it back just behind the prompt,
        // 27 + 29.
        GotoXY(19, 56);
        quit = IsQuitKey(WaitOnMenu());
    }
    if (!quit) {
        PutTextAt(10, 55, "3", kBlue, kBlack, 1, 1);
        DrawAnsiPage(12);
        // The last prompt is shorter and would leave the ends of the old one standing.
        BlankField(19, 27, 29);
        PutTextAt(19, 35, "-Press Any Key-", kLightGray, kBlack, 1, 0);
        FlushInput();
        WaitOnMenu();
    }
    // Quitting early comes through here too, so the menu picture stays without a full redraw.
    for (const auto& field : kInstructionArea) BlankField(field.row, field.column, field.width);
}

void DrawTextPage(const char* title, int first, int count) {
    ClearScreen();
    NewLine();
    NewLine();
    PutText(title, kCentredLine, Plain(kLightGray));
    NewLine();
    for (int i = first; i < first + count; ++i) {
        PutText(InstructionLine(i), kCentredLine, Bright(kRed));
    }
}

void ShowTextInstructions() {
    DrawTextPage("Gibbetron! * Instructions (Page 1 of 2)", 0, 12);
    FlushInput();
    NewLine();
    NewLine();
    PutText("-Press Any Key - (Q) to quit-", kCentred, Plain(kLightGray));
    if (IsQuitKey(GetKey(kWaitForKey))) return;
    DrawTextPage("Gibbetron! * Instructions (Page 2 of 2)", 12, 6);
    NewLine();
    NewLine();
    PutText("-Press Any Key-", kCentred, Plain(kLightGray));
    FlushInput();
    GetKey(kWaitForKey);
}

// `count` blanks in colour 7 ahead of a text-mode question.
void PutIndent(int count) {
    char blanks[64];
    PutText(MakeSpaces(count, blanks), kAtCursor, Plain(kLightGray));
}

void EchoKey(int key) {
    char echo[2] = {static_cast<char>(key), '\0'};
    PutText(echo, kEndLine, Plain(kLightGray));
}

}  // namespace

void ShowInstructions() {
    if (AnsiMode()) {
        ShowAnsiInstructions();
    } else {
        ShowTextInstructions();
    }
}

void SelectDisplayMode() {
    if (AnsiMode()) {
        PutTextAt(14, 36, "Use (A)nsi or (T)ext? ", kGreen, kBlack, 1, 0);
    } else {
        NewLine();
        // Half the question's length is taken from halfWidth to centre it: 40 - 16 gives 24
        // blanks, 20 - 16 gives 4.
        PutIndent(door.halfWidth - 16);
        PutText("Use (A)nsi or (T)ext graphics? ", kAtCursor, Plain(kLightGray));
    }
    int key = WaitForKeyOf("AaTt");
    EchoKey(key);
    if (key == 'T' || key == 't') {
        // The place is chosen before displayMode changes, while the old screen is still showing.
        if (AnsiMode()) {
            GotoXY(15, 30);
        } else {
            char blanks[64];
            PutText(MakeSpaces(door.halfWidth - 17, blanks), kAtCursor, Plain(kKeep));
        }
        door.displayMode = kTextMode;
        PutText("Do you need (4)0 or (8)0 columns? ", kAtCursor, Plain(kLightGray));
        key = WaitForKeyOf("48");
        EchoKey(key);
        door.halfWidth = key == '4' ? 20 : 40;
    } else {
        if (AnsiMode()) {
            GotoXY(15, 36);
        } else {
            // Must come before halfWidth becomes 40, as the line is centred on the width in use
            // until now.
            PutIndent(door.halfWidth - 11);
        }
        door.displayMode = kAnsiMode;
        ResetSentColours();
        PutText("Color Graphics Engaged", kAtCursor, Bright(kRed));
        Delay(1000);
        door.halfWidth = 40;
    }
}
