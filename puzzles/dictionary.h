// The dictionary file, the word lists and the collecting file of refused
// words, as the spell checker of a new puzzle reads them.
#pragma once
#include <cstdint>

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

constexpr int kMaxWord = 43;

// An open dictionary and the buffer its lookups read into.
struct Dictionary {
    int handle;
    long length;
    int32_t start[26];
    bool hasCheckpoints;
    int32_t tables[27];
    char* buffer;
    long bufferSize;
    int readsForWord;
};
// The configured dictionary opened, its index read and the buffer had;
// `puzzle` is upper-cased once the dictionary is known to be one. False
// (nothing held) without a usable one.
bool OpenDictionary(Dictionary& dict, char* puzzle);
void CloseDictionary(Dictionary& dict);
// The word passes the dictionary, the extra list or the slot's own list
// (`wordListPath`, upper-cased in place).
bool WordPasses(Dictionary& dict, const char* word, long wordLength, char* wordListPath);
// The collecting file of refused words, made with its heading when a check
// starts: 1 when refused words are collected, -1 when not (none configured,
// or it cannot be written: logged).
int OpenCollectingFile();
// A refused word (as shown) added to the collecting file; a failure logged.
void CollectWord(int collecting, const char* shown);
