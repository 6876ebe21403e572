// The spell check of a full-length puzzle against the dictionary built from
// the whole wamerican list: time per check and dictionary reads per word,
// for the builder's file with its checkpoint tables and for the same words in
// the plain format without them (whose tables the first check makes in
// memory: that check's time and reads are given apart).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/spell_checker.h"
#include "puzzles/dictionary_builder.h"
#include "state/door_state.h"

namespace {

// An array rather than a pointer, so that sizeof in main gives the room for a copy with its
// terminator.
const char kWordList[] = "/usr/share/dict/american-english";
const char kPuzzle[] = "THE QUICK BROWN FOX JUMPS OVER SLEEPY DOGS!";  // 43 characters, 8 words
// Rounds that count towards the mean; Measure makes one more check before them.
constexpr int kRounds = 2000;

struct Figures {
    double firstMs;
    int firstTableReads;
    double meanMs;
    double worstMs;
    double readsPerWord;
    int mostReadsForOneWord;
    int refused;
};

// Times the words.dic in the current folder, so main must put the wanted format there first. The
// read counts come from the global spellCheckFigures, which has to be picked up after each check
// before the next one runs.
Figures Measure() {
    Figures f{};
    double total = 0;
    long reads = 0;
    long words = 0;
    for (int i = 0; i <= kRounds; i++) {
        char puzzle[64];
        // The checker takes writable buffers, so each round gets fresh copies, made before the
        // clock starts. The 43 passed below is the length of kPuzzle and must change with it.
        std::strcpy(puzzle, kPuzzle);
        char wordList[] = "NONE";
        auto start = std::chrono::steady_clock::now();
        f.refused = SpellCheckPuzzle(puzzle, 43, wordList);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (i == 0) {
            f.firstMs = ms;
            f.firstTableReads = spellCheckFigures.tableReads;
            // Round 0 is kept out of the mean, the worst time and the reads per word, so a costly
            // first check shows only in its own figures.
            continue;
        }
        total += ms;
        f.worstMs = std::max(f.worstMs, ms);
        reads += spellCheckFigures.dictionaryReads;
        words += spellCheckFigures.wordsLookedUp;
        f.mostReadsForOneWord =
            std::max(f.mostReadsForOneWord, spellCheckFigures.mostReadsForOneWord);
    }
    f.meanMs = total / kRounds;
    // Total reads over total words, not a mean of means: 16 reads for 8 words give 2.00.
    f.readsPerWord = static_cast<double>(reads) / static_cast<double>(words);
    return f;
}

void Print(const char* name, const Figures& f) {
    std::printf(
        "%-22s first check %.3f ms (%d reads making tables); then mean %.4f ms (%.3f of the "
        "2 ms limit), worst %.4f ms; %.2f reads a word (%.2f of 3), at most %d for one word%s\n",
        name, f.firstMs, f.firstTableReads, f.meanMs, f.meanMs / 2.0, f.worstMs, f.readsPerWord,
        f.readsPerWord / 3.0, f.mostReadsForOneWord, f.refused ? "; a word was refused!" : "");
}

}  // namespace

int main() {
    if (!std::filesystem::exists(kWordList)) {
        std::fprintf(stderr, "spell_bench: %s is missing (package wamerican)\n", kWordList);
        return 1;
    }
    // A writable array, because mkdtemp replaces the X's in place.
    char dir[] = "/tmp/gb53-spell-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    // From here on the relative name words.dic means the file in the scratch folder, for builder,
    // checker and rewrite alike.
    std::filesystem::current_path(dir);
    ResetDoorState();
    door.displayMode = 1;
    door.halfWidth = 40;
    door.soundOn = 0;
    door.captureHandle = -1;
    door.config.spellCheckerOn = 1;
    std::strcpy(door.config.dictionaryPath, "words.dic");
    std::strcpy(door.config.extraWordsPath, "NONE");
    std::strcpy(door.config.failedWordsPath, "NONE");

    char list[sizeof kWordList];
    std::strcpy(list, kWordList);
    char* lists[] = {list};
    DictionaryBuild build = BuildDictionary("words.dic", 1, lists);
    if (build.status != kBuildDone) return 1;
    std::printf("dictionary: %zu words, %zu bytes; puzzle \"%s\" (%zu characters)\n", build.words,
                build.bytes, kPuzzle, std::strlen(kPuzzle));

    // Must run before the rewrite below, which replaces the file it measures.
    Figures with = Measure();
    Print("with checkpoints", with);

    // The same words in the plain format: the index, then the sections.
    std::ifstream in("words.dic", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Reads four bytes, lowest first: 80 01 00 00 gives 384. The cast to unsigned char keeps bytes
    // from 80h up from being sign-extended.
    auto int32At = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<int32_t>(v);
    };
    // The index holds 26 four-byte offsets from byte 24, so it ends at 24 + 104 = 128. Its first
    // entry tells where the sections begin.
    int32_t first = int32At(24);
    std::string plain = bytes.substr(0, 128);
    for (int letter = 0; letter < 26; letter++) {
        // Each offset moves down by the bytes dropped between the index and the first section.
        // With first at 1128, an entry of 1628 becomes 628 and the first entry becomes 128.
        uint32_t at = static_cast<uint32_t>(int32At(24 + 4 * letter) - (first - 128));
        for (int i = 0; i < 4; i++) plain[24 + 4 * letter + i] = static_cast<char>(at >> (8 * i));
    }
    plain.replace(128, 4, "\0\0\0\0");
    plain += bytes.substr(static_cast<size_t>(first));
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Measure opens it.
    std::ofstream("words.dic", std::ios::binary | std::ios::trunc) << plain;
    Figures without = Measure();
    Print("plain, no tables", without);
    std::printf("ratio plain / with tables: time %.2f, reads a word %.2f\n",
                without.meanMs / with.meanMs, without.readsPerWord / with.readsPerWord);

    // Leaves the scratch folder before deleting it.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    bool ok = true;
    // Both formats must pass: no refusal, first check and mean within 2 ms, at most 3 reads for
    // one word. The worst time is printed but does not decide.
    for (const Figures& f : {with, without})
        ok = ok && f.refused == 0 && f.meanMs <= 2.0 && f.firstMs <= 2.0 &&
             f.mostReadsForOneWord <= 3;
    return ok ? 0 : 1;
}
