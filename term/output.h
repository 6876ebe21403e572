// Output to the caller, the local screen and the capture file at once.
#pragma once
#include <cstdint>

constexpr uint8_t kKeep = 255;  // a colour argument that keeps what was sent

void PutText(const char* text, int centre, uint8_t fg, uint8_t bg, uint8_t bold, uint8_t blink,
             int newline);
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
// Forget the colours sent, so that the next PutText sends a full sequence.
void ResetSentColours();
