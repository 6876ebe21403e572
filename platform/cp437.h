// Code page 437 and Unicode: the glyph of every byte for drawing the local
// screen, and the byte of a typed character for the keyboard.
#pragma once
#include <cstdint>

// The Unicode code point shown for a CP437 byte (controls show as their glyphs).
char32_t Cp437Glyph(uint8_t byte);
// The CP437 byte whose glyph is `glyph`; -1 when there is none.
int Cp437FromUnicode(char32_t glyph);
// A byte of stored or shown text: a control (below 32, and 127) becomes a
// blank, so that text cannot drive the terminal that shows it; 128 to 255 stay.
char Cp437TextByte(char byte);
