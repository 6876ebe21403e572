// The score board of the month's active players (its ranking:
// players/ranking.h).
#pragma once
#include <cstdint>

#include "players/ranking.h"
#include "state/types.h"

void ShowScoreBoard();
// The banner at the top of the score board's pages (and the league's).
void DrawScoreBoardBanner();
// A list page's head: the screen cleared, the banner, `title` (and
// `subtitle` under it when given) and the column heads between rules, as
// wide (80 columns) or narrow (40).
void DrawScoreBoardHead(const char* title, const char* wideHead, const char* narrowHead,
                        const char* subtitle = nullptr);
