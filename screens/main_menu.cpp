// The main menu: the ANSI picture of the gallows beside the menu board, the
// short centred text list, and the prompt line with the minutes left.
#include "screens/main_menu.h"

#include <cstddef>
#include <cstdio>

#include "screens/gallows.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"
#include "term/status_line.h"

namespace {

enum : int { kAlways, kNoLeague, kWithLeague };

// One positioned piece of the ANSI picture: `text` written `repeat` times from
// (row, column), on `rows` consecutive rows. Column 0 goes on at the cursor.
struct MenuPiece {
    int row;
    int column;
    const char* text;
    int repeat;
    Look look;
    int rows;
    int league = kAlways;  // drawn with a league, without one, or always
};

const MenuPiece kAnsiPicture[] = {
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
    // The menu board: lower edge, items from the bottom up, roof, sign.
    {20, 5, "\xDF", 19, {kBlue, kBlack, 0, 0}, 1, kNoLeague},
    // With a league the board is a row longer.
    {21, 5, "\xDF", 19, {kBlue, kBlack, 0, 0}, 1, kWithLeague},
    {20, 5, " 8) League Scores  ", 1, {kLightGray, kBlue, 1, 0}, 1, kWithLeague},
    {19, 5, " 7) Return To BBS  ", 1, {kLightGray, kBlue, 1, 0}, 1},
    {18, 5, " 6) Play Gibbetron ", 1, {kLightGray, kBlue, 1, 0}, 1},
    {17, 5, " 5) Graphics Mode  ", 1, {kLightGray, kBlue, 1, 0}, 1},
    {16, 5, " 4) Record Puzzle  ", 1, {kLightGray, kBlue, 1, 0}, 1},
    {15, 5, " 3) Score Board    ", 1, {kLightGray, kBlue, 1, 0}, 1},
    {14, 5, " 2) Personal Stats ", 1, {kLightGray, kBlue, 1, 0}, 1},
    {13, 5, " 1) Instructions   ", 1, {kLightGray, kBlue, 1, 0}, 1},
    {12, 5, "\xDC\xDC\xDC", 1, {kBlue, kBlack, 0, 0}, 1},
    {12, 0, "\xDC", 13, {kBlue, kBrown, 0, 0}, 1},
    {12, 0, "\xDC\xDC\xDC", 1, {kBlue, kBlack, 0, 0}, 1},
    {11, 8, kFullPlatform, 1, {kBrown, kBlack, 0, 0}, 1},
    {21, 9, " Main Menu ", 1, {kLightGray, kRed, 1, 0}, 1, kNoLeague},
    {22, 9, " Main Menu ", 1, {kLightGray, kRed, 1, 0}, 1, kWithLeague},
};

const char* const kTextItems[] = {
    "1) Instructions  ", "2) Personal Stats", "3) Score Board   ", "4) Record Puzzle ",
    "5) Graphics Mode ", "6) Play Gibbetron", "7) Return To BBS ",
};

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
    PutText(text, 1, kLightGray, kBlack, 0, 0, 1);
}

void DrawAnsiMenu() {
    ClearScreen();
    NewLine();
    PutText("Gibbetron * Multi-Player Hangman", 1, kRed, kBlack, 1, 0, 1);
    PutText("for the BBS of your choice", 1, kRed, kBlack, 0, 0, 1);
    int skipped = door.leagueOn ? kNoLeague : kWithLeague;
    for (const MenuPiece& piece : kAnsiPicture)
        if (piece.league != skipped) DrawPiece(piece);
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
    for (const char* item : kTextItems) PutCentredLine(item);
    if (door.leagueOn) PutCentredLine("8) League Scores ");
    NewLine();
    NewLine();
}

}  // namespace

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
        PutText("<RETURN> To Redraw Screen", 0, kLightGray, kBlack, 0, 0, 0);
        GotoXY(14, 28);
    } else {
        char blanks[100];
        PutText(MakeSpaces(door.halfWidth - 15, blanks), 0, kLightGray, kBlack, 0, 0, 0);
    }
    char minutes[16];
    std::snprintf(minutes, sizeof minutes, "%d", static_cast<int>(UpdateTimeLeft()));
    PutText("(", 0, 3, kBlack, 1, 0, 0);
    PutText(minutes, 0, kBrown, kBlack, 0, 0, 0);
    PutText(" Min Left", 0, kBrown, kBlack, 0, 0, 0);
    PutText(") ", 0, 3, kBlack, 1, 0, 0);
    PutText("Enter Choice: ", 0, kBrown, kBlack, 1, 0, 0);
    if (ansi) {
        PutText(" ", 0, kKeep, kKeep, kKeep, kKeep, 0);
        CursorLeft(1);
    }
}
