// The spell checker of a new puzzle: the dictionary file, the word lists and
// the collecting file of refused words.
#pragma once
#include <cstdint>

// 1 when a word of `puzzle` stands in no source (the report is on the
// screen), else 0. Upper-cases `puzzle`, the configured paths and
// `wordListPath` in place.
int SpellCheckPuzzle(char* puzzle, int maxLen, char* wordListPath);
// The start-up check of a dictionary: its header, and an index whose every
// offset lies within the file after the index.
bool DictionaryIsSound(const char* path);
// Why the dictionary at `path` cannot be used (the open's error, or what is
// wrong with its head), nullptr when it is sound.
const char* DictionaryFault(const char* path);
// One word looked up as the check looks up each word of a puzzle, drawing
// nothing: 1 it passes, 0 it does not, -1 no usable dictionary.
int LookUpWord(const char* word, char* wordListPath);

// Dictionary reads made by the last SpellCheckPuzzle (the header's included)
// and the words it looked up there, for the figures of the benchmark.
struct SpellCheckFigures {
    int dictionaryReads;
    int headerReads;
    int tableReads;  // the pass that makes checkpoint tables for a file without
    int wordsLookedUp;
    int mostReadsForOneWord;
};
extern SpellCheckFigures spellCheckFigures;

// The dictionary file's layout, shared with the builder of gb53setup.
constexpr char kDictionarySignature[] = "*Gibbetron Dict v5.1!";  // 21 bytes
constexpr int kDictionaryIndexOffset = 24;                        // 26 x int32
constexpr int kDictionaryIndexEnd = kDictionaryIndexOffset + 26 * 4;
// Optional, written by our builder between the index and the first section:
// "GBIX", 27 int32 offsets of 26 per-letter checkpoint tables (table i runs
// from the i-th to the next offset). A table is a run of checkpoints, each an
// int32 offset of an entry's '_', a length byte and the entry's text, in the
// section's order; from one checkpoint to the next is at most
// kCheckpointSpan bytes, so a lookup reads the table and one piece. Readers
// that know nothing of it seek straight to the sections.
constexpr char kCheckpointMagic[] = "GBIX";
constexpr int kCheckpointDirectoryOffset = 128;
constexpr int kCheckpointDirectoryEnd = 128 + 4 + 27 * 4;
constexpr int kCheckpointSpan = 2000;
constexpr int kSpellBufferSize = 2048;
