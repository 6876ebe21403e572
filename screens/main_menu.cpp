// The main menu: the ANSI picture of the gallows beside the menu board, the
// short centred text list, and the prompt line with the minutes left.
#include "screens/main_menu.h"

#include <cstddef>
#include <cstdio>

#include "screens/gallows.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"
#include "term/status_line.h"

namespace {

// One positioned piece of the ANSI picture: `text` written `repeat` times from
// (row, column), on `rows` consecutive rows. Column 0 goes on at the cursor.
struct MenuPiece {
    int row;
    int column;
    const char* text;
    int repeat;
    Look look;
    int rows;
};

const MenuPiece kGallows[] = {
    // The gallows beam.
    {6, 14, "\xD5", 1, {kMagenta, kBlack, 1, 0}, 1},
    {6, 0, "\xCD", 56, {kMagenta, kBlack, 1, 0}, 1},
    {6, 71, "\xBB", 1, {kMagenta, kBlack, 1, 0}, 1},
    {7, 71, "\xBA", 1, {kMagenta, kBlack, 1, 0}, 12},
    // The platform.
    {19,
     60,
     "\xDA\xD2\xD2\xCB\xCB\xCB\xCB\xCB\xCB\xCB\xCB\xCE\xCB\xCB\xCB\xCB\xCB\xD2\xD2\xBF",
     1,
     {kMagenta, kBlack, 1, 0},
     1},
    {20, 60, "\xC1", 20, {kMagenta, kBlack, 1, 0}, 1},
};

// The menu board: its choices from row 13 down, then the roof and the sign
// above them; its lower edge and its name below.
constexpr int kBoardTop = 13;
constexpr int kBoardColumn = 5;
const MenuPiece kBoardRoof[] = {
    {12, 5, "\xDC\xDC\xDC", 1, {kBlue, kBlack, 0, 0}, 1},
    {12, 0, "\xDC", 13, {kBlue, kBrown, 0, 0}, 1},
    {12, 0, "\xDC\xDC\xDC", 1, {kBlue, kBlack, 0, 0}, 1},
    {11, 8, kFullPlatform, 1, {kBrown, kBlack, 0, 0}, 1},
};

const MenuChoice* menuChoices = nullptr;
size_t menuChoiceCount = 0;

bool Shown(const MenuChoice& choice) {
    return choice.label != nullptr && (!choice.leagueOnly || door.leagueOn);
}

// The labels of the choices shown, in the table's order; gives their number.
size_t ShownLabels(const char* labels[], size_t size) {
    size_t count = 0;
    for (size_t i = 0; i < menuChoiceCount && count < size; ++i)
        if (Shown(menuChoices[i])) labels[count++] = menuChoices[i].label;
    return count;
}

void DrawPiece(const MenuPiece& piece) {
    char text[100];
    size_t length = 0;
    for (int i = 0; i < piece.repeat; ++i)
        for (const char* c = piece.text; *c && length + 1 < sizeof text; ++c) text[length++] = *c;
    text[length] = '\0';
    for (int r = 0; r < piece.rows; ++r) {
        if (piece.column != 0) GotoXY(piece.row + r, piece.column);
        Put(text, piece.look);
    }
}

void PutCentredLine(const char* text) {
    PutText(text, kCentredLine, Plain(kLightGray));
}

void DrawAnsiMenu() {
    ClearScreen();
    NewLine();
    PutText("Gibbetron * Multi-Player Hangman", kCentredLine, Bright(kRed));
    PutText("for the BBS of your choice", kCentredLine, Plain(kRed));
    for (const MenuPiece& piece : kGallows) DrawPiece(piece);
    const char* labels[16];
    int count = static_cast<int>(ShownLabels(labels, 16));
    DrawPiece({kBoardTop + count, kBoardColumn, "\xDF", 19, {kBlue, kBlack, 0, 0}, 1});
    // From the bottom up, each label a blank in and padded to the board's width.
    for (int i = count - 1; i >= 0; --i) {
        char item[32];
        std::snprintf(item, sizeof item, " %-18s", labels[i]);
        DrawPiece({kBoardTop + i, kBoardColumn, item, 1, {kLightGray, kBlue, 1, 0}, 1});
    }
    for (const MenuPiece& piece : kBoardRoof) DrawPiece(piece);
    DrawPiece({kBoardTop + count + 1, 9, " Main Menu ", 1, {kLightGray, kRed, 1, 0}, 1});
    DrawFigure(6, {kBrown, kBlack, 1, 0});  // the hanged figure
}

void DrawTextMenu() {
    ClearScreen();
    NewLine();
    PutCentredLine("-----------------------");
    PutCentredLine(" Gibbetron Man * v5.3! ");
    PutCentredLine("-----------------------");
    NewLine();
    NewLine();
    PutCentredLine("-=*=-");
    NewLine();
    const char* labels[16];
    size_t count = ShownLabels(labels, 16);
    for (size_t i = 0; i < count; ++i) {
        char item[32];
        std::snprintf(item, sizeof item, "%-17s", labels[i]);
        PutCentredLine(item);
    }
    NewLine();
    NewLine();
}

}  // namespace

void SetMainMenu(const MenuChoice* choices, size_t count) {
    menuChoices = choices;
    menuChoiceCount = count;
}

const MenuChoice* FindMenuChoice(int key) {
    for (size_t i = 0; i < menuChoiceCount; ++i) {
        const MenuChoice& choice = menuChoices[i];
        if (choice.key == key && (!choice.leagueOnly || door.leagueOn)) return &choice;
    }
    return nullptr;
}

void DrawMainMenu() {
    if (AnsiMode())
        DrawAnsiMenu();
    else
        DrawTextMenu();
    FlushInput();
}

void PromptChoice() {
    bool ansi = AnsiMode();
    if (ansi) {
        GotoXY(19, 28);
        PutText("<RETURN> To Redraw Screen", kAtCursor, Plain(kLightGray));
        GotoXY(14, 28);
    } else {
        char blanks[100];
        PutText(MakeSpaces(door.halfWidth - 15, blanks), kAtCursor, Plain(kLightGray));
    }
    char minutes[16];
    std::snprintf(minutes, sizeof minutes, "%d", static_cast<int>(UpdateTimeLeft()));
    PutText("(", kAtCursor, Bright(3));
    PutText(minutes, kAtCursor, Plain(kBrown));
    PutText(" Min Left", kAtCursor, Plain(kBrown));
    PutText(") ", kAtCursor, Bright(3));
    PutText("Enter Choice: ", kAtCursor, Bright(kBrown));
    if (ansi) {
        PutText(" ", kAtCursor, Look{kKeep, kKeep, kKeep, kKeep});
        CursorLeft(1);
    }
}

void WaitForReturnAtMenu() {
    if (WaitForReturn() == kChatEnded && AnsiMode()) DrawMainMenu();
}
