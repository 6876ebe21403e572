// The caller's personal statistics screen and his rank among the month's
// active players.
#pragma once
#include <cstddef>
#include <cstdint>

#include "state/types.h"

void ShowPersonalStats();
// "Tied 2nd", "1st", ...; "??" when no memory could be had. At least 24 bytes.
void RankText(char* buffer);

// The rank with its ordinal suffix, after "Tied " when tied.
void FormatRankText(char* buffer, unsigned rank, bool tied);
// part × 100 ÷ (part + other) with at least two digits; "00" when part is 0 or
// less. At least 12 bytes.
void FormatRatio(char* buffer, int64_t part, int64_t other);
// `lastOn` of a record through a strftime pattern, in the C locale's names.
void FormatLastOn(char* buffer, size_t size, const char* pattern, const int16_t* lastOn);
