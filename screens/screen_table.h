// Screens drawn from tables: each row is a text with its place and colours,
// so a screen's code reads like the list of what it shows.
#pragma once
#include <cstddef>
#include <cstdint>

// The PC colour numbers as PutText takes them (bold gives the bright form).
enum : uint8_t {
    kBlack = 0,
    kBlue = 1,
    kGreen = 2,
    kCyan = 3,
    kRed = 4,
    kMagenta = 5,
    kBrown = 6,
    kWhite = 7,
};

// One text of a screen. A row of 0 writes at the cursor; otherwise GotoXY
// (row, column) first.
struct ScreenText {
    int row;
    int column;
    const char* text;
    uint8_t fg;
    uint8_t bg;
    uint8_t bold;
    uint8_t blink;
    int centre;
    int newline;
};

void DrawScreenTexts(const ScreenText* texts, size_t count);
template <size_t N>
void DrawScreenTexts(const ScreenText (&texts)[N]) {
    DrawScreenTexts(texts, N);
}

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
    uint8_t fg;
    uint8_t bg;
    uint8_t bold;
    uint8_t blink;
};

void PutFields(const FieldText* fields, size_t count);
template <size_t N>
void PutFields(const FieldText (&fields)[N]) {
    PutFields(fields, N);
}
// Reads keys until one of `keys` comes; gives it.
int WaitForKeyOf(const char* keys);
