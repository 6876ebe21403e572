// The gallows of the ANSI screens: the platform under the figure at row 11,
// column 8, whole or shrunk by the play's clock, and the hanged figure on
// rows 7 to 10, drawn as far as the misses so far.
#pragma once

#include "screens/screen_table.h"

extern const char kFullPlatform[];
// The platform after the quarter, half and three-quarter marks of the time.
extern const char* const kShrunkPlatform[3];

// GotoXY to the platform's place, then the platform in `look`.
void DrawPlatform(const char* platform, Look look);
// The figure's four rows for `misses` (0 to 6), each row whole, in `look`.
void DrawFigure(int misses, Look look);
// What the miss numbered `miss` (1 to 6) adds to the figure, in `look`.
void DrawMissPiece(int miss, Look look);
