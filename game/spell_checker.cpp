// The spell checker: each word of a new puzzle looked up in the dictionary
// file, then the extra word list and the slot's own list; the report of the
// words found nowhere and the collecting file for the sysop.
#include "game/spell_checker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "game/game_screen.h"
#include "log/activity_log.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "term/output.h"

SpellCheckFigures spellCheckFigures;

namespace {

constexpr int kMaxWord = 43;
// A word list piece starts this many bytes before the end of the last one, so
// that a line cut there (the longest word and its line end) is seen whole.
constexpr long kListOverlap = 64;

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

// Checkpoint tables made in memory for a dictionary that has none: one pass
// over its sections at the first check of the call, kept for the next checks
// while the file is the same.
struct MemoryCheckpoint {
    int32_t offset;  // of the entry's '_'
    std::string entry;
};
struct MemoryTables {
    bool built = false;
    std::string path;
    FileVersion version{};
    std::vector<MemoryCheckpoint> letters[26];
};
MemoryTables memoryTables;

void UpperCase(char* text) {
    for (; *text; text++)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

int32_t Int32At(const unsigned char* at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 |
                                static_cast<uint32_t>(at[3]) << 24);
}

// Reads up to `want` bytes at `position` into the buffer, NUL-terminated.
long ReadPiece(Dictionary& dict, long position, long want) {
    if (want <= 0 || FileSeek(dict.handle, position) < 0) return 0;
    dict.readsForWord++;
    spellCheckFigures.dictionaryReads++;
    long got = FileRead(dict.handle, dict.buffer, static_cast<size_t>(want));
    if (got < 0) got = 0;
    dict.buffer[got] = '\0';
    return got;
}

const char* LastMark(const char* data, long length) {
    for (long i = length - 1; i >= 0; i--)
        if (data[i] == '_') return data + i;
    return nullptr;
}

bool Contains(const char* data, long length, const char* key, long keyLength) {
    for (long i = 0; i + keyLength <= length; i++)
        if (data[i] == key[0] && std::memcmp(data + i, key, static_cast<size_t>(keyLength)) == 0)
            return true;
    return false;
}

// Byte order, as the sections are sorted: <0, 0 or >0.
int CompareBytes(const char* a, long aLength, const char* b, long bLength) {
    int c = std::memcmp(a, b, static_cast<size_t>(std::min(aLength, bLength)));
    if (c != 0) return c;
    return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

// True when the section has gone past the word's place: the first stored
// character of the last entry seen is above the first of `rest` (for a
// one-letter word, the NUL that ends its empty rest).
bool PassedWord(const char* seen, long seenLength, const char* rest, long restLength) {
    unsigned char s = seenLength > 0 ? static_cast<unsigned char>(seen[0]) : 0;
    unsigned char r = restLength > 0 ? static_cast<unsigned char>(rest[0]) : 0;
    return s > r;
}

// Narrows [from, to] to the checkpoints around `rest` when the file has them
// and they make sense; otherwise the range stays the whole section.
void NarrowByCheckpoints(Dictionary& dict, int letter, const char* rest, long restLength,
                         long* from, long* to) {
    if (!dict.hasCheckpoints) return;
    long tableStart = dict.tables[letter];
    long tableEnd = dict.tables[letter + 1];
    if (tableStart < kCheckpointDirectoryEnd || tableEnd < tableStart || tableEnd > dict.length ||
        tableEnd - tableStart > dict.bufferSize - 1 || tableStart == tableEnd)
        return;
    long got = ReadPiece(dict, tableStart, tableEnd - tableStart);
    if (got != tableEnd - tableStart) return;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(dict.buffer);
    long begin = *from;
    long end = *to;
    long last = *from - 1;
    long i = 0;
    while (i + 5 <= got) {
        long offset = Int32At(at + i);
        long keyLength = at[i + 4];
        if (i + 5 + keyLength > got || offset <= last || offset < *from || offset > *to) return;
        if (CompareBytes(dict.buffer + i + 5, keyLength, rest, restLength) > 0) {
            end = offset;
            break;
        }
        begin = offset;
        last = offset;
        i += 5 + keyLength;
    }
    *from = begin;
    *to = end;
}

// The section walk: pieces of at most one buffer from `from`, each starting at
// the last '_' of the one before, until the key is found, the section has
// passed the word's place, or `end` (whose '_' closes the last entry).
bool WalkSection(Dictionary& dict, long from, long end, const char* key, long keyLength) {
    const char* rest = key + 1;
    long restLength = keyLength - 2;
    long position = from;
    for (;;) {
        long want = std::min(end - position + 1, dict.bufferSize - 1);
        long got = ReadPiece(dict, position, want);
        if (got <= 0) return false;
        bool atEnd = position + got >= dict.length;
        const char* lastMark = LastMark(dict.buffer, got);
        if (lastMark == nullptr) return false;
        long tail = got - (lastMark - dict.buffer);
        long next = position + got;
        if (got == dict.bufferSize - 1 && !atEnd) {
            // An entry longer than the buffer is no entry: stop rather than
            // read the same piece again.
            if (tail >= got) return false;
            next -= tail;
        }
        if (Contains(dict.buffer, got, key, keyLength)) return true;
        if (PassedWord(lastMark + 1, tail - 1, rest, restLength)) return false;
        if (atEnd) return false;
        position = next;
        if (position >= end) return false;
    }
}

// The checkpoints of section `letter` ([from, to], `to` being the '_' that
// closes its last entry), chosen as the builder chooses them: the first
// entry, then each entry that would stretch the span from the last
// checkpoint beyond kCheckpointSpan. Read in large pieces.
void ChooseMemoryCheckpoints(Dictionary& dict, long from, long to,
                             std::vector<MemoryCheckpoint>* points) {
    constexpr long kPiece = 64 * 1024;
    std::vector<char> piece(kPiece);
    long entryAt = -1;    // the '_' of the entry being read
    std::string carried;  // its text read so far, when it began in an earlier piece
    long lastPoint = from;
    for (long position = from; position <= to;) {
        long want = std::min(kPiece, to - position + 1);
        if (FileSeek(dict.handle, position) < 0) return;
        spellCheckFigures.tableReads++;
        long got = FileRead(dict.handle, piece.data(), static_cast<size_t>(want));
        if (got <= 0) return;
        const char* data = piece.data();
        long i = 0;
        while (i < got) {
            const void* mark = std::memchr(data + i, '_', static_cast<size_t>(got - i));
            if (mark == nullptr) break;
            long at = static_cast<const char*>(mark) - data;
            long end = position + at;
            // The entry that ends here becomes a checkpoint when it is the
            // first, or when it would stretch the span too far.
            if (entryAt >= 0 && (points->empty() || end - lastPoint > kCheckpointSpan)) {
                long textStart = std::max(entryAt + 1, position) - position;
                std::string text = carried;
                text.append(data + textStart, static_cast<size_t>(at - textStart));
                if (text.size() > 255) text.resize(255);
                points->push_back({static_cast<int32_t>(entryAt), text});
                lastPoint = entryAt;
            }
            entryAt = end;
            carried.clear();
            i = at + 1;
        }
        if (entryAt >= 0 && carried.size() < 255) {
            long textStart = std::max(entryAt + 1, position) - position;
            carried.append(data + textStart, static_cast<size_t>(got - textStart));
        }
        position += got;
    }
}

// Memory tables for a dictionary without its own; false when they cannot be had.
bool HaveMemoryTables(Dictionary& dict) {
    FileVersion version;
    if (!FileVersionOf(dict.handle, &version)) return false;
    MemoryTables& tables = memoryTables;
    if (tables.built && tables.version == version && tables.path == door.config.dictionaryPath)
        return true;
    tables = MemoryTables{};
    for (int letter = 0; letter < 26; letter++) {
        long from = dict.start[letter];
        long to = letter == 25 ? dict.length : dict.start[letter + 1];
        to = std::min(to, dict.length - 1);
        if (from < 0 || from >= dict.length || to < from) continue;
        ChooseMemoryCheckpoints(dict, from, to, &tables.letters[letter]);
    }
    tables.built = true;
    tables.path = door.config.dictionaryPath;
    tables.version = version;
    return true;
}

// Narrows [from, to] to the memory checkpoints around `rest`.
void NarrowByMemoryTables(int letter, const char* rest, long restLength, long* from, long* to) {
    const std::vector<MemoryCheckpoint>& points = memoryTables.letters[letter];
    long begin = *from;
    long end = *to;
    for (const MemoryCheckpoint& point : points) {
        if (point.offset < *from || point.offset > *to) return;  // not this section's
        if (CompareBytes(point.entry.data(), static_cast<long>(point.entry.size()), rest,
                         restLength) > 0) {
            end = point.offset;
            break;
        }
        begin = point.offset;
    }
    *from = begin;
    *to = end;
}

bool InDictionary(Dictionary& dict, const char* word, long wordLength) {
    int letter = word[0] - 'A';
    if (letter < 0 || letter > 25) return false;  // an apostrophe first: no section
    dict.readsForWord = 0;
    spellCheckFigures.wordsLookedUp++;
    char key[kMaxWord + 3];
    key[0] = '_';
    std::memcpy(key + 1, word + 1, static_cast<size_t>(wordLength - 1));
    key[wordLength] = '_';
    long keyLength = wordLength + 1;
    long from = dict.start[letter];
    long to = letter == 25 ? dict.length : dict.start[letter + 1];
    bool found = false;
    if (from >= 0 && from < dict.length && to >= from) {
        to = std::min(to, dict.length);
        if (dict.hasCheckpoints) {
            NarrowByCheckpoints(dict, letter, key + 1, keyLength - 2, &from, &to);
        } else if (HaveMemoryTables(dict)) {
            NarrowByMemoryTables(letter, key + 1, keyLength - 2, &from, &to);
        }
        found = WalkSection(dict, from, to, key, keyLength);
    }
    spellCheckFigures.mostReadsForOneWord =
        std::max(spellCheckFigures.mostReadsForOneWord, dict.readsForWord);
    return found;
}

// A piece of a word list read as CR LF lines: CR LF as "\n", nothing after
// byte 26.
long TextPiece(char* data, long length, bool* endOfFile) {
    long out = 0;
    for (long i = 0; i < length; i++) {
        char c = data[i];
        if (c == '\x1a') {
            *endOfFile = true;
            break;
        }
        if (c == '\r' && i + 1 < length && data[i + 1] == '\n') continue;
        data[out++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    data[out] = '\0';
    return out;
}

bool InWordList(const char* path, const char* word, long wordLength, char* buffer,
                long bufferSize) {
    int handle = FileOpen(path, kFileRead);
    if (handle < 0) return false;
    char key[kMaxWord + 2];
    std::memcpy(key, word, static_cast<size_t>(wordLength));
    key[wordLength] = '\n';
    long keyLength = wordLength + 1;
    long length = FileLength(handle);
    long position = 0;
    bool found = false;
    for (;;) {
        if (FileSeek(handle, position) < 0) break;
        long got = FileRead(handle, buffer, static_cast<size_t>(bufferSize - 1));
        if (got <= 0) break;
        bool full = got == bufferSize - 1;
        bool endOfFile = position + got >= length;
        long kept = TextPiece(buffer, got, &endOfFile);
        // A last line without its line end still names a word: the data ends
        // with it (however full the piece is).
        bool openLastLine = endOfFile && kept > 0 && buffer[kept - 1] != '\n';
        if (Contains(buffer, kept, key, keyLength) ||
            (openLastLine && kept >= wordLength &&
             std::memcmp(buffer + kept - wordLength, word, static_cast<size_t>(wordLength)) == 0)) {
            found = true;
            break;
        }
        if (endOfFile || !full) break;
        position += got - kListOverlap;
    }
    FileClose(handle);
    return found;
}

// Every section offset lies between the index's end and the end of the file.
bool IndexFits(const unsigned char* head, long length) {
    for (int i = 0; i < 26; i++) {
        int32_t start = Int32At(head + kDictionaryIndexOffset + 4 * i);
        if (start < kDictionaryIndexEnd || start > length) return false;
    }
    return true;
}

// The dictionary opened, its index read and the buffer had; the puzzle is
// upper-cased once the dictionary is known to be one.
bool OpenDictionary(Dictionary& dict, char* puzzle) {
    UpperCase(door.config.dictionaryPath);
    if (std::strcmp(door.config.dictionaryPath, "NONE") == 0) return false;
    dict.handle = FileOpen(door.config.dictionaryPath, kFileRead);
    if (dict.handle < 0) return false;
    unsigned char head[kCheckpointDirectoryEnd];
    spellCheckFigures.dictionaryReads++;
    spellCheckFigures.headerReads++;
    long got = FileRead(dict.handle, head, sizeof head);
    dict.length = FileLength(dict.handle);
    if (got < kDictionaryIndexEnd || std::memcmp(head, kDictionarySignature, 21) != 0 ||
        !IndexFits(head, dict.length)) {
        FileClose(dict.handle);
        return false;
    }
    UpperCase(puzzle);
    for (int i = 0; i < 26; i++) dict.start[i] = Int32At(head + kDictionaryIndexOffset + 4 * i);
    dict.hasCheckpoints = got == kCheckpointDirectoryEnd &&
                          std::memcmp(head + kCheckpointDirectoryOffset, kCheckpointMagic, 4) == 0;
    if (dict.hasCheckpoints)
        for (int i = 0; i < 27; i++)
            dict.tables[i] = Int32At(head + kCheckpointDirectoryOffset + 4 + 4 * i);
    dict.bufferSize = kSpellBufferSize;
    dict.buffer = new (std::nothrow) char[kSpellBufferSize];
    if (dict.buffer == nullptr) {
        FileClose(dict.handle);
        return false;
    }
    return true;
}

constexpr char kCollectingHeader[] = "These Words Failed The Spell Checker\n-\n";

// The collecting file is made (with its heading) when a check starts; the
// result tells whether refused words are collected.
int OpenCollectingFile() {
    if (std::strcmp(door.config.failedWordsPath, "NONE") == 0) return -1;
    if (FileAppendShared(door.config.failedWordsPath, kLockFailedWords, kCollectingHeader, ""))
        return 1;
    LogAppendFailure(door.config.failedWordsPath);
    return -1;
}

void CollectWord(int collecting, const char* shown) {
    if (collecting < 0) return;
    char line[kMaxWord + 8];
    std::snprintf(line, sizeof line, "%s\n", shown);
    if (!FileAppendShared(door.config.failedWordsPath, kLockFailedWords, kCollectingHeader, line))
        LogAppendFailure(door.config.failedWordsPath);
}

// The word passes the dictionary, the extra list or the slot's own list.
bool WordPasses(Dictionary& dict, const char* word, long wordLength, char* wordListPath) {
    if (InDictionary(dict, word, wordLength)) return true;
    UpperCase(door.config.extraWordsPath);
    if (std::strcmp(door.config.extraWordsPath, "NONE") != 0 &&
        InWordList(door.config.extraWordsPath, word, wordLength, dict.buffer, dict.bufferSize))
        return true;
    UpperCase(wordListPath);
    return std::strcmp(wordListPath, "NONE") != 0 &&
           InWordList(wordListPath, word, wordLength, dict.buffer, dict.bufferSize);
}

}  // namespace

const char* DictionaryFault(const char* path) {
    int handle = FileOpen(path, kFileRead);
    if (handle < 0) return std::strerror(errno != 0 ? errno : ENOENT);
    unsigned char head[kDictionaryIndexEnd];
    long got = FileRead(handle, head, sizeof head);
    long length = FileLength(handle);
    FileClose(handle);
    if (got != kDictionaryIndexEnd || std::memcmp(head, kDictionarySignature, 21) != 0)
        return "not a dictionary made by gb53setup dictionary build";
    if (!IndexFits(head, length)) return "its index points past the end (a cut-short copy?)";
    return nullptr;
}

bool DictionaryIsSound(const char* path) {
    return DictionaryFault(path) == nullptr;
}

int LookUpWord(const char* word, char* wordListPath) {
    Dictionary dict{};
    char text[kMaxWord + 1];
    std::snprintf(text, sizeof text, "%s", word);
    if (!OpenDictionary(dict, text)) return -1;
    long length = static_cast<long>(std::strlen(text));
    int found = length > 0 && WordPasses(dict, text, length, wordListPath) ? 1 : 0;
    FileClose(dict.handle);
    delete[] dict.buffer;
    return found;
}

int SpellCheckPuzzle(char* puzzle, int maxLen, char* wordListPath) {
    spellCheckFigures = {};
    Dictionary dict{};
    if (!OpenDictionary(dict, puzzle)) return 0;
    int collecting = OpenCollectingFile();
    if (AnsiMode()) GotoXY(18, 40);
    SayAt(0, 0, "Please wait..", Plain(kGreen), 0);

    int result = 0;
    int listed = 0;
    const char* at = puzzle;
    while (*at) {
        auto inWord = [](char c) { return (c >= 'A' && c <= 'Z') || c == '\''; };
        if (!inWord(*at)) {
            at++;
            continue;
        }
        const char* wordStart = at;
        while (*at && inWord(*at)) at++;
        long wordLength = std::min<long>(at - wordStart, kMaxWord);
        char word[kMaxWord + 1];
        std::memcpy(word, wordStart, static_cast<size_t>(wordLength));
        word[wordLength] = '\0';

        if (WordPasses(dict, word, wordLength, wordListPath)) continue;

        result = 1;
        if (listed == 0) {
            Bell();
            if (AnsiMode()) {
                GotoXY(13, 32);
                Blanks(30, kCurrentLook);
                GotoXY(14, 30);
                Blanks(34, kCurrentLook);
                GotoXY(16, 47 - (maxLen + 2) / 2);
                Blanks(maxLen + 2, kCurrentLook);
            } else {
                ClearScreen();
                Lines(3);
            }
            SayAt(13, 39, "Unknown Word(s):", BrightBlinking(kRed));
        }
        if (listed == 3) {
            SayAt(17, 41, "(And More)", BrightBlinking(kRed));
            break;
        }
        char shown[kMaxWord + 3];
        std::snprintf(shown, sizeof shown, "'%s'", word);
        CollectWord(collecting, shown);
        SayCentredOn(14 + listed, 47, shown, Bright(kMagenta));
        listed++;
    }

    if (AnsiMode()) {
        GotoXY(18, 40);
        Blanks(13, kCurrentLook);
    } else {
        NewLine();
    }
    NewLine();
    FileClose(dict.handle);
    delete[] dict.buffer;
    return result;
}
