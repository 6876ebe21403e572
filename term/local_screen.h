// The local screen: an 80 x 25 text screen of (character, attribute) cells with
// a scrolling window over rows 0 to lastLocalRow.
#pragma once
#include <cstdint>

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kSavedWindowBytes = 4 + 2 * 80 * 23 + 1;

void InitLocalScreen();
void SetForeground(uint8_t colour);
void SetBackground(uint8_t colour);
void ComposeAttribute();
void SetBlinkBit(uint8_t value);
void GetCursor(int* row, int* column);
void SetCursor(int row, int column);
void LocalPutChar(uint8_t c);
void LocalPutString(const char* text);
void LocalNewLine();
void LocalScrollUp(int lines);
void LocalClear();
void ReadCell(int row, int column, uint8_t* character, uint8_t* attribute);
void SaveRect(int left, int right, int top, int bottom, uint8_t* buffer);
void RestoreRect(const uint8_t* buffer);
void SetBorder(uint8_t colour);
