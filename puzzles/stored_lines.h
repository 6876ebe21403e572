// The lines of the puzzle store's text files (slots, record, today.usr) as
// the door reads them: a damaged file's overlong line is cut to the widest
// text the door ever writes there, and a count that is no number reads as 0.
#pragma once
#include <cstddef>

// Widths of the texts the door writes.
constexpr size_t kStoredPuzzleWidth = 43;
constexpr size_t kStoredNameWidth = 25;
constexpr size_t kStoredTopicWidth = 25;
constexpr size_t kStoredDateWidth = 20;    // "MM/DD/YY at HH:MM:SS"
constexpr size_t kStoredNumberWidth = 11;  // "-2147483648"
constexpr size_t kStoredPathWidth = 79;

// `line` cut in place to `width` characters.
char* StoredText(char* line, size_t width);
// `line` cut to a number's width, or "0" when it does not start (after
// blanks and a sign) with a digit.
char* StoredNumber(char* line);
