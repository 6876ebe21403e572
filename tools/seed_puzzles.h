// The built-in puzzles of 'gb53setup slot seed' (tools/seed_puzzles.txt).
#pragma once

struct SeedPuzzle {
    const char* topic;
    const char* puzzle;
};
extern const SeedPuzzle kSeedPuzzles[];
extern const int kSeedPuzzleCount;
extern const char* const kSeedChampions[];
extern const int kSeedChampionCount;
