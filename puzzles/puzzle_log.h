// The log of the puzzles replaced (puzzleLogPath): each old puzzle, its
// champion and its failures, one line each below a heading.
#pragma once

// Adds a replaced puzzle to the puzzle log, with the log's heading when it is new.
void AppendToPuzzleLog(const char* oldPuzzle, const char* oldChampion, long oldTimesFailed);
