// Small pieces shared by the game's screens: a text placed at a row and column
// in ANSI mode or centred on its own line in the text modes, and the waits.
#pragma once
#include <cstdint>

// Foreground, background, bold, blink as PutText takes them.
struct Look {
    uint8_t fg;
    uint8_t bg;
    uint8_t bold;
    uint8_t blink;
};

bool AnsiMode();
// n line ends.
void Lines(int n);
// n blanks in the given look (nothing for n <= 0).
void Blanks(int n, Look look);
// Writes text at the cursor, not centred, no line end.
void Put(const char* text, Look look);
// ANSI: at row, column (row 0: at the cursor); text modes: centred, with a
// line end unless `textNewline` is 0.
void SayAt(int row, int column, const char* text, Look look, int textNewline = 1);
// As SayAt, the ANSI column being centreColumn - len / 2.
void SayCentredOn(int row, int centreColumn, const char* text, Look look, int textNewline = 1);
// GetKey until RETURN; 7 (the sysop's chat ended) ends it too, after the
// main menu is drawn again in ANSI mode.
void WaitForReturn();
// A to Z for a to z, any other key as it is.
int UpperKey(int key);
// The visit's title " Puzzle #%d ", row 6 centred on column 40 (ANSI) or
// centred with a line end (text modes); returns the ANSI column it used.
int ShowPuzzleTitle(int n);
// Puts the menu frame's top edge back where the title stood.
void RestoreTitleEdge(int n);
// The main menu's entry 6 while a play is on, and back again.
void ShowQuitEntry();
void ShowPlayEntry();
