// The spell check of a full-length puzzle against the dictionary built from
// the whole wamerican list: time per check and dictionary reads per word,
// with the checkpoint tables and, for comparison, without them.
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

#include "game/dictionary_builder.h"
#include "game/spell_checker.h"
#include "state/door_state.h"

namespace {

const char kWordList[] = "/usr/share/dict/american-english";
const char kPuzzle[] = "THE QUICK BROWN FOX JUMPS OVER SLEEPY DOGS!";  // 43 characters, 8 words
constexpr int kRounds = 2000;

struct Figures {
    double meanMs;
    double worstMs;
    double readsPerWord;
    int mostReadsForOneWord;
    int refused;
};

Figures Measure() {
    Figures f{};
    double total = 0;
    long reads = 0;
    long words = 0;
    for (int i = 0; i < kRounds; i++) {
        char puzzle[64];
        std::strcpy(puzzle, kPuzzle);
        char wordList[] = "NONE";
        auto start = std::chrono::steady_clock::now();
        f.refused = SpellCheckPuzzle(puzzle, 43, wordList);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        total += ms;
        f.worstMs = std::max(f.worstMs, ms);
        reads += spellCheckFigures.dictionaryReads;
        words += spellCheckFigures.wordsLookedUp;
        f.mostReadsForOneWord =
            std::max(f.mostReadsForOneWord, spellCheckFigures.mostReadsForOneWord);
    }
    f.meanMs = total / kRounds;
    f.readsPerWord = static_cast<double>(reads) / static_cast<double>(words);
    return f;
}

void Print(const char* name, const Figures& f) {
    std::printf(
        "%-22s mean %.4f ms (%.3f of the 2 ms limit), worst %.4f ms; %.2f reads a word "
        "(%.2f of 3), at most %d for one word%s\n",
        name, f.meanMs, f.meanMs / 2.0, f.worstMs, f.readsPerWord, f.readsPerWord / 3.0,
        f.mostReadsForOneWord, f.refused ? "; a word was refused!" : "");
}

}  // namespace

int main() {
    if (!std::filesystem::exists(kWordList)) {
        std::fprintf(stderr, "spell_bench: %s is missing (package wamerican)\n", kWordList);
        return 1;
    }
    char dir[] = "/tmp/gb53-spell-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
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

    Figures with = Measure();
    Print("with checkpoints", with);

    // The same file as a reader without the checkpoint tables sees it.
    std::ifstream in("words.dic", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    bytes.replace(128, 4, "XXXX");
    std::ofstream("words.dic", std::ios::binary | std::ios::trunc) << bytes;
    Figures without = Measure();
    Print("section walk only", without);
    std::printf("ratio of time, walk / checkpoints: %.1f; of reads a word: %.1f\n",
                without.meanMs / with.meanMs, without.readsPerWord / with.readsPerWord);

    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    bool ok = with.refused == 0 && with.meanMs <= 2.0 && with.mostReadsForOneWord <= 3;
    return ok ? 0 : 1;
}
