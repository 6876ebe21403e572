// Code page 437 and Unicode: the glyph of every byte for drawing the local
// screen, the byte of a typed character for the keyboard, and UTF-8 both
// ways for a caller whose terminal speaks it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point shown for a CP437 byte (controls show as their glyphs).
char32_t Cp437Glyph(uint8_t byte);
// The CP437 byte whose glyph is `glyph`; -1 when there is none.
int Cp437FromUnicode(char32_t glyph);
// A byte of stored or shown text: a control (below 32, and 127) becomes a
// blank, so that text cannot drive the terminal that shows it; 128 to 255 stay.
char Cp437TextByte(char byte);
// An outside name (a file's, a player's, a board's) as it may be printed or
// logged: each control byte (below 32, and 127) as \xHH and a backslash as
// \\, so that it can neither drive a terminal nor start a line of a log.
std::string EscapedControls(std::string_view text);

// A byte sent to a UTF-8 terminal, written to `out` (room for 3): the
// controls the door drives the terminal with (NUL, BEL, BS, TAB, LF, FF, CR,
// ESC) as they are, every other byte as the UTF-8 of its glyph. Gives the
// length.
size_t Cp437ToUtf8(uint8_t byte, char* out);

// What a UTF-8 terminal types, one byte at a time. A character with a CP437
// form gives that byte; others, and broken or overlong sequences, give
// nothing, and no byte of a sequence ever stands for a key of its own. The
// controls and DEL (backspace) are themselves.
struct Utf8Reader {
    char32_t code;   // the character so far
    uint8_t left;    // continuation bytes still to come
    uint8_t length;  // the sequence's length, for the overlong check
};
// The CP437 byte finished by `byte`, or -1 for none (yet).
int Utf8ReadByte(Utf8Reader* reader, uint8_t byte);
