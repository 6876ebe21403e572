// The built-in puzzles of 'gb53setup slot seed' against the door's own rules
// for a champion's new puzzle: the editor's characters, the letter limits a
// slot can have, the spell checker with the demo's dictionary, and enough
// different puzzles for every slot of a new board.
#include "tools/seed_puzzles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "game/new_puzzle.h"
#include "game/spell_checker.h"
#include "puzzles/dictionary_builder.h"
#include "puzzles/slot_fields.h"
#include "state/door_state.h"
#include "tests/unit/store_fixture.h"

namespace {

constexpr char kDemoWords[] = "/usr/share/dict/words";

int Letters(const std::string& puzzle) {
    int letters = 0;
    for (char c : puzzle)
        if (c >= 'A' && c <= 'Z') letters++;
    return letters;
}

class SeedPuzzles : public store_test::StoreTest {};

TEST_F(SeedPuzzles, EachIsOneAChampionCouldTypeIntoSomeSlot) {
    ASSERT_GE(kSeedPuzzleCount, 200);
    std::set<std::string> seen;
    int fitNewSlot = 0;
    for (int i = 0; i < kSeedPuzzleCount; i++) {
        const std::string puzzle = kSeedPuzzles[i].puzzle;
        const std::string topic = kSeedPuzzles[i].topic;
        SCOPED_TRACE(puzzle);
        EXPECT_TRUE(seen.insert(puzzle).second) << "listed twice";
        ASSERT_FALSE(puzzle.empty());
        // The editor drops a leading blank and saves without trailing ones.
        EXPECT_NE(puzzle.front(), ' ');
        EXPECT_NE(puzzle.back(), ' ');
        for (char c : puzzle)
            EXPECT_EQ(PuzzleEntryByte(static_cast<unsigned char>(c)), c) << "'" << c << "'";
        // Within the widest limits a slot can have: 1 letter, 43 characters.
        EXPECT_GE(Letters(puzzle), 1);
        EXPECT_LE(puzzle.size(), static_cast<size_t>(kSlotFields[kPuzzleLine].high));
        EXPECT_FALSE(topic.empty());
        EXPECT_LE(topic.size(), static_cast<size_t>(kSlotFields[kTopicLine].high));
        if (Letters(puzzle) >= 8 && puzzle.size() <= 25) fitNewSlot++;
    }
    // A new slot takes 8 to 25 letters: all 25 slots can be seeded apart.
    EXPECT_GE(fitNewSlot, 25);
    ASSERT_GE(kSeedChampionCount, 1);
    for (int i = 0; i < kSeedChampionCount; i++) {
        std::string name = kSeedChampions[i];
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), static_cast<size_t>(kSlotFields[kChampionLine].high));
        EXPECT_EQ(name.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    }
}

TEST_F(SeedPuzzles, EveryWordIsInTheDemoDictionary) {
    if (!store_test::Exists(kDemoWords)) GTEST_SKIP() << kDemoWords << " missing (wamerican)";
    char list[] = "/usr/share/dict/words";
    char* lists[] = {list};
    ASSERT_EQ(BuildDictionary("words.dic", 1, lists).status, kBuildDone);
    door.config.spellCheckerOn = 1;
    std::strcpy(door.config.dictionaryPath, "words.dic");
    std::strcpy(door.config.extraWordsPath, "NONE");
    char noList[] = "NONE";
    // The checker's own check of a sound word and a made-up one first.
    ASSERT_EQ(LookUpWord("HANGMAN", noList), 1);
    ASSERT_EQ(LookUpWord("QZXWVY", noList), 0);
    for (int i = 0; i < kSeedPuzzleCount; i++) {
        const std::string puzzle = kSeedPuzzles[i].puzzle;
        // Words as the spell checker splits them: letters and apostrophes.
        size_t at = 0;
        while (at < puzzle.size()) {
            size_t end = puzzle.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ'", at);
            if (end == std::string::npos) end = puzzle.size();
            if (end > at) {
                std::string word = puzzle.substr(at, end - at);
                EXPECT_EQ(LookUpWord(word.c_str(), noList), 1) << word << " in " << puzzle;
            }
            at = end + 1;
        }
    }
}

}  // namespace
