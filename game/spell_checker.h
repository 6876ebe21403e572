// The spell checker of a new puzzle (the dictionary itself: puzzles/dictionary.h).
#pragma once
#include <cstdint>

#include "puzzles/dictionary.h"

// 1 when a word of `puzzle` stands in no source (the report is on the
// screen), else 0. Upper-cases `puzzle`, the configured paths and
// `wordListPath` in place.
int SpellCheckPuzzle(char* puzzle, int maxLen, char* wordListPath);
