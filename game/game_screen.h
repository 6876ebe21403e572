// The game's own screen pieces: the slot title over the menu frame and the
// menu entry the game changes. The placing helpers are the screens' own.
#pragma once

#include "screens/screen_table.h"

// The ANSI play screen's places (rows and columns from 1).
constexpr int kBoardRow = 12;           // the quoted puzzle ...
constexpr int kBoardCentre = 46;        // ... centred on this column
constexpr int kLettersRow = 15;         // "Letters: " and the letters not yet guessed
constexpr int kLostLettersRow = 14;     // the same line once the play is lost
constexpr int kFirstLetterColumn = 37;  // where A stands on it, B behind, ...
constexpr int kTimerRow = 17;           // "(  n Min Left) Guess Letter: "
constexpr int kTimerColumn = 29;        // the figure of the time left
constexpr int kGuessColumn = 57;        // the cursor waiting for the guess
constexpr int kRedrawRow = 19;          // "<RETURN> To Redraw Screen"
constexpr int kPlayFieldColumn = 28;    // where the rows under the board start

// The main menu's commands 1 to 5 taken while a play or an entry is on:
// the screen shown, whether the game's fields are blanked before it and the
// main menu drawn again after it (both ANSI only), and whether the text
// modes start it on a new line.
struct PlayMenuChoice {
    int key;
    void (*show)();
    bool blankFirst;
    bool menuAfter;
    bool textLineFirst;
};

// The choice for `key`, or null.
const PlayMenuChoice* FindPlayMenuChoice(int key);
// Shows the choice's screen.
void ShowPlayMenuChoice(const PlayMenuChoice& choice);

// A write of slot n's file that failed (its errno in *error, 0 for none):
// told to the caller and logged, and *error cleared.
void TellSlotSaveFailure(int n, int* error);

// The quit question of a play or of a puzzle's entry: three lines of
// warning in `look` (rows 15 to 17), the question in `questionLook` (row
// 19). Gives the key in upper case; the lines are blanked again unless the
// sysop's chat just ended (kChatEnded: the screen is to be drawn again).
int AskQuit(const char* const warning[3], Look look, Look questionLook);

// Blanks the slot's champion, topic and failed lines (rows 8 to 10) and the
// quoted board of a puzzle of `length` characters on row 12 (ANSI only).
void BlankSlotLinesAndBoard(int length);

// The visit's title " Puzzle #%d ", row 6 centred on column 40 (ANSI) or
// centred with a line end (text modes); returns the ANSI column it used.
int ShowPuzzleTitle(int n);
// Puts the menu frame's top edge back where the title stood.
void RestoreTitleEdge(int n);
// The main menu's entry 6 while a play is on, and back again.
void ShowQuitEntry();
void ShowPlayEntry();
// Where a quoted puzzle of `length` characters starts (ANSI: row 12, centred
// on column 47; text modes: a line of its own), and its opening quote.
void OpenPuzzleQuote(int length);
