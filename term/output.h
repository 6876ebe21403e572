// Output to the caller, the local screen and the capture file at once.
#pragma once
#include <cstdint>

#include "term/colours.h"

constexpr uint8_t kKeep = 255;  // a colour (or bold, blink) that keeps what was sent

// How text is written: foreground and background (term/colours.h), bold
// (the bright forms) and blink, each 0 or 1, or kKeep.
struct Look {
    uint8_t fg;
    uint8_t bg;
    uint8_t bold;
    uint8_t blink;
};

// Looks on black: plain, bright (bold), and bright and blinking.
constexpr Look Plain(uint8_t fg) {
    return {fg, kBlack, 0, 0};
}
constexpr Look Bright(uint8_t fg) {
    return {fg, kBlack, 1, 0};
}
constexpr Look BrightBlinking(uint8_t fg) {
    return {fg, kBlack, 1, 1};
}

// The colours sent last, kept as they are.
constexpr Look kCurrentLook = {kKeep, kKeep, kKeep, kKeep};

// Where PutText writes: at the cursor or centred on the caller's width
// (when it fits), and whether a line end follows.
enum Placement {
    kAtCursor,     // at the cursor, which stays behind the text
    kEndLine,      // at the cursor, then a line end
    kCentred,      // centred, the cursor behind the text
    kCentredLine,  // centred, then a line end
};

// The text to the caller, the local screen and the capture file at once, in
// `look`; only the colours that changed are sent.
void PutText(const char* text, Placement placement, Look look);
void NewLine();
void GotoXY(int row, int column);
void CursorLeft(int n);
void CursorRight(int n);
void ClearScreen();
void BlankField(int row, int column, int width);
// The caller's backspace echoed: BS, blank, BS to him (a bare BS only moves
// the cursor), the cell erased on the local screen.
void EraseBack();
void Bell();
void Tone(unsigned frequency, unsigned milliseconds);
void Delay(int32_t milliseconds);
char* MakeSpaces(int count, char* buffer);
// The skip check of a skippable sequence: what is waiting may go to the
// caller first (FlushAtSkipCheck), then whether he asked to skip.
bool OutputSkipped();
// Bytes for the caller's terminal alone (and the capture file); the local
// screen is not touched.
void SendToCaller(const char* bytes);
// An ANSI music sequence, sent black on black on the caller's bottom row,
// the row erased after it (and the capture file gets the same).
void SendMusic(const char* sequence);
// The attribute reset ESC[0m to the caller's line alone, and to the capture
// file alone (when there is one): for the ending, which settles each apart.
void SendAttributeReset();
void CaptureAttributeReset();
// Forget the colours sent, so that the next PutText sends a full sequence.
void ResetSentColours();
// The character-set probe, to the caller's line alone and sent at once: to
// column 1, one two-byte character (e acute), a cursor report asked for. A
// UTF-8 terminal then stands in column 2, a CP437 one in column 3. The erase
// blanks what either showed.
void SendWidthProbe();
void EraseWidthProbe();
