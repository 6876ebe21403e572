// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "term/input.h"
#include "term/local_screen.h"
#include "term/output.h"
#include "term/status_line.h"
#include "term/sysop_chat.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int GetKey(int wait) { return 0; }
void FlushInput() { }
void RestartIdleClock() { }
void InitLocalScreen() { }
void SetForeground(uint8_t colour) { }
void SetBackground(uint8_t colour) { }
void ComposeAttribute() { }
void SetBlinkBit(uint8_t value) { }
void GetCursor(int* row, int* column) { }
void SetCursor(int row, int column) { }
void LocalPutChar(uint8_t c) { }
void LocalPutString(const char* text) { }
void LocalNewLine() { }
void LocalScrollUp(int lines) { }
void LocalClear() { }
void ReadCell(int row, int column, uint8_t* character, uint8_t* attribute) { }
void SaveRect(int left, int right, int top, int bottom, uint8_t* buffer) { }
void RestoreRect(const uint8_t* buffer) { }
void SetBorder(uint8_t colour) { }
void PutText(const char* text, int centre, uint8_t fg, uint8_t bg, uint8_t bold, uint8_t blink, int newline) { }
void NewLine() { }
void GotoXY(int row, int column) { }
void CursorLeft(int n) { }
void CursorRight(int n) { }
void ClearScreen() { }
void BlankField(int row, int column, int width) { }
void Bell() { }
void Tone(unsigned frequency, unsigned milliseconds) { }
void Delay(int32_t milliseconds) { }
char* MakeSpaces(int count, char* buffer) { return nullptr; }
void ResetSentColours() { }
void DrawStatusLine() { }
float UpdateTimeLeft() { return 0; }
void ShowHelpLine(int duringChat) { }
void DrawCreditLine() { }
void SysopChat() { }
void ShellToDos() { }
void ChatChar(uint8_t c, uint8_t colour, char* word) { }
