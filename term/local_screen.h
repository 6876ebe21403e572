// The local screen: an 80 x 25 text screen of (character, attribute) cells with
// a scrolling window over rows 0 to lastLocalRow.
#pragma once
#include <cstdint>

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kSavedWindowBytes = 4 + 2 * 80 * 23 + 1;

// Colour 7 on 0, no blink, video mode 3 (80 x 25 colour text), page 0.
void InitLocalScreen();
// The colours of what is written next: foreground 0-15, background 0-7
// (a monochrome console gets grey or white on black).
void SetForeground(uint8_t colour);
void SetBackground(uint8_t colour);
// Makes textAttr from localFg, localBg and localBlink.
void ComposeAttribute();
// 15 turns the blink bit of textAttr on, 0 off; other values change nothing.
void SetBlinkBit(uint8_t value);
// The cursor, rows 0-24 and columns 0-79.
void GetCursor(int* row, int* column);
void SetCursor(int row, int column);
// One byte at the cursor in textAttr: 8 backs up over a blank, 10 starts the
// next line; the window scrolls past lastLocalRow and column 79 wraps.
void LocalPutChar(uint8_t c);
// LocalPutChar for each byte of a NUL-terminated text.
void LocalPutString(const char* text);
// The cursor to column 0 of the next row, scrolling at the window's bottom.
void LocalNewLine();
// Scrolls rows 0 to lastLocalRow up by `lines`, 0 blanking them all.
void LocalScrollUp(int lines);
// Blanks the window (rows 0 to lastLocalRow) and puts the cursor home.
void LocalClear();
// The cell at (row, column); outside the screen a blank in textAttr.
void ReadCell(int row, int column, uint8_t* character, uint8_t* attribute);
// Copies the rectangle of columns left..right and rows top..bottom into
// `buffer`: its left, top, width and height bytes, then (attribute,
// character) pairs row by row, then a 0; at most kSavedWindowBytes for rows
// 0 to 22.
void SaveRect(int left, int right, int top, int bottom, uint8_t* buffer);
// Puts back a rectangle SaveRect copied (leaving textAttr at its last cell).
void RestoreRect(const uint8_t* buffer);
// The screen's border colour; none on a monochrome console.
void SetBorder(uint8_t colour);
