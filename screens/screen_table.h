// Screens drawn from tables: each row is a text with its place and colours,
// so a screen's code reads like the list of what it shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "state/door_state.h"
#include "term/colours.h"
#include "term/output.h"

// Which display modes a ScreenRow is drawn in.
enum ShownIn : uint8_t { kBothModes, kAnsiOnly, kTextOnly };

// One text of a screen drawn in both display modes. ANSI: at row, column
// (row 0: at the cursor), or with `centredOn` the text's middle at column.
// Text modes: centred on its own line, after `before` line ends and with
// `after` line ends behind it (0: the cursor stays behind the text).
struct ScreenRow {
    int row;
    int column;
    const char* text;
    Look look;
    int before = 0;
    int after = 1;
    bool centredOn = false;
    ShownIn shownIn = kBothModes;
};

void DrawRows(std::span<const ScreenRow> rows);

// A field of the ANSI screen blanked when a screen's texts are taken down.
struct ScreenField {
    int row;
    int column;
    int width;
};

// BlankField of each field in ANSI mode; nothing in the text modes.
void BlankFields(std::span<const ScreenField> fields);

// GotoXY, then PutText without centring or line end.
void PutTextAt(int row, int column, const char* text, uint8_t fg, uint8_t bg, uint8_t bold,
               uint8_t blink);
// PutText of `text` cut to `cut` characters (cut < 0: whole) and padded with
// blanks to at least `width`, all in the given colours, without centring.
void PutPadded(const char* text, int cut, int width, uint8_t fg, uint8_t bg, uint8_t bold,
               uint8_t blink, int newline);
// One field of a row written part after part: the text cut to `cut`
// characters (cut < 0: whole) and padded to at least `width`.
struct FieldText {
    const char* text;
    int cut;
    int width;
    Look look;
};

void PutFields(std::span<const FieldText> fields);
// Reads keys until one of `keys` comes; gives it.
int WaitForKeyOf(const char* keys);

// Texts placed in ANSI mode and centred on their own line in the text modes,
// as the game's and the puzzle store's screens show them.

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
// GetKey until RETURN (gives kReturnKey) or the end of the sysop's chat
// (gives kChatEnded: the screen under it needs drawing again).
int WaitForReturn();
// A to Z for a to z, any other key as it is.
int UpperKey(int key);
