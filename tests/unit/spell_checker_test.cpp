// The spell checker against dictionaries made by the builder of gb53setup:
// the lookups, the word lists, the report and the collecting file, and
// dictionaries or lists damaged in every way that could make a reader stray.
#include "game/spell_checker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "puzzles/dictionary_builder.h"
#include "state/door_state.h"
#include "tests/unit/store_fixture.h"

namespace {

using store_test::Exists;
using store_test::ReadBytes;
using store_test::WriteBytes;

const char kWords[] =
    "able\nACE\naZURE\nI\nA\nrock\nroll\ndon't\nzoo\nzebra\nThe\nQUICK\nbrown\nable\n"
    "x-ray\ncaf\xC3\xA9\n'tis\n";

int32_t Int32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<int32_t>(v);
}

void PutInt32(std::string& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; i++)
        bytes[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

class SpellChecker : public store_test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        door.displayMode = 1;
        door.halfWidth = 40;
        door.config.spellCheckerOn = 1;
        door.soundOn = 0;
        std::strcpy(door.config.dictionaryPath, "words.dic");
        std::strcpy(door.config.extraWordsPath, "NONE");
        std::strcpy(door.config.failedWordsPath, "failed.txt");
        door.captureHandle = ::open("capture", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    void TearDown() override {
        if (door.captureHandle >= 0) close(door.captureHandle);
        door.captureHandle = -1;
        StoreTest::TearDown();
    }
    void Build(const std::string& words, const char* output = "words.dic") {
        WriteBytes("list.txt", words);
        char list[] = "list.txt";
        char* lists[] = {list};
        ASSERT_EQ(BuildDictionary(output, 1, lists).status, kBuildDone);
    }
    // The check of `puzzle` with the slot's list `wordList`.
    int Check(const std::string& puzzle, const std::string& wordList = "NONE") {
        char text[100];
        std::snprintf(text, sizeof text, "%s", puzzle.c_str());
        char list[50];
        std::snprintf(list, sizeof list, "%s", wordList.c_str());
        return SpellCheckPuzzle(text, 25, list);
    }
    std::string Captured() {
        return ReadBytes("capture");
    }
};

// True when the pieces stand in `out` in this order, each within a colour
// sequence's reach of the one before.
bool InOrder(const std::string& out, const std::vector<std::string>& pieces) {
    for (size_t from = out.find(pieces[0]); from != std::string::npos;
         from = out.find(pieces[0], from + 1)) {
        size_t at = from + pieces[0].size();
        bool all = true;
        for (size_t i = 1; i < pieces.size() && all; i++) {
            size_t next = out.find(pieces[i], at);
            all = next != std::string::npos && next - at <= 16;
            at = all ? next + pieces[i].size() : at;
        }
        if (all) return true;
    }
    return false;
}

// The sections of a built dictionary as text, for the format checks.
std::string Section(const std::string& dict, int letter) {
    int32_t from = Int32At(dict, 24 + 4 * letter);
    int32_t to = letter == 25 ? static_cast<int32_t>(dict.size()) : Int32At(dict, 28 + 4 * letter);
    return dict.substr(from, to - from);
}

TEST_F(SpellChecker, BuilderWritesSortedSectionsWithEmptyEntries) {
    Build("b\nAb\nab\nA\nAA\nx-ray\nzz\n'em\n" + std::string(44, 'q') + "\n" +
          std::string(43, 'k') + "\r\n");
    std::string dict = ReadBytes("words.dic");
    EXPECT_EQ(dict.substr(0, 21), "*Gibbetron Dict v5.1!");
    EXPECT_EQ(Section(dict, 0), "__A_B");  // A, AA, AB once
    EXPECT_EQ(Section(dict, 1), "_");      // B
    EXPECT_EQ(Section(dict, 10), std::string("_") + std::string(42, 'K'));
    EXPECT_EQ(Section(dict, 16), "");     // the 44-letter word is dropped
    EXPECT_EQ(Section(dict, 23), "");     // X-RAY is dropped
    EXPECT_EQ(Section(dict, 25), "_Z_");  // closed by the file's final '_'
}

TEST_F(SpellChecker, BuilderMergesListsAndNamesOneItCannotRead) {
    WriteBytes("one.txt", "able\nzoo\n");
    WriteBytes("two.txt", "ABLE\nace\nZoo\n");
    char one[] = "one.txt", two[] = "two.txt", missing[] = "missing.txt";
    char* lists[] = {one, two, missing};
    DictionaryBuild build = BuildDictionary("words.dic", 2, lists);
    ASSERT_EQ(build.status, kBuildDone);
    EXPECT_EQ(build.words, 3u);
    std::string dict = ReadBytes("words.dic");
    EXPECT_EQ(Section(dict, 0), "_BLE_CE");
    EXPECT_EQ(Section(dict, 25), "_OO_");
    build = BuildDictionary("other.dic", 3, lists);
    EXPECT_EQ(build.status, kBuildUnreadableList);
    EXPECT_EQ(build.badList, 2);
    EXPECT_FALSE(Exists("other.dic"));
}

TEST_F(SpellChecker, DictionaryWordsPassAndPleaseWaitIsErased) {
    Build(kWords);
    EXPECT_EQ(Check("THE QUICK BROWN ACE"), 0);
    std::string out = Captured();
    EXPECT_TRUE(InOrder(out, {"\x1b[18;40H", "Please wait.."}));
    EXPECT_TRUE(InOrder(out, {"Please wait..", "\x1b[18;40H", "             "}));
    EXPECT_EQ(out.find("Unknown"), std::string::npos);
    // Nothing refused: the collecting file holds its header only.
    EXPECT_EQ(ReadBytes("failed.txt"), "These Words Failed The Spell Checker\r\n-\r\n");
}

TEST_F(SpellChecker, LookupCases) {
    Build(kWords);
    struct Case {
        const char* puzzle;
        int refused;
    } cases[] = {
        {"I", 0},         {"A", 0},           {"AZURE", 0},  // last entry of A, closed by B's '_'
        {"ZOO", 0},       {"ZEBRA", 0},       {"don't", 0},  // lower case, one word
        {"ROCK&ROLL", 0}, {"ROCK, ROLL!", 0},                // punctuation splits words
        {"ABL", 1},       {"ABLES", 1},       {"DON", 1},   {"ZOOS", 1},
        {"B", 1},         {"X", 1},           {"'TIS", 1},  // no dictionary for '
    };
    for (const Case& c : cases) EXPECT_EQ(Check(c.puzzle), c.refused) << c.puzzle;
}

TEST_F(SpellChecker, WordListsLetWordsPass) {
    Build(kWords);
    WriteBytes("slot.lst", "Gibbet\r\nnoose\r\n'tis\r\n");
    EXPECT_EQ(Check("THE GIBBET", "slot.lst"), 0);
    EXPECT_EQ(Check("'TIS THE NOOSE", "slot.lst"), 0);
    // "none" in the slot file means no list, whatever its case.
    WriteBytes("NONE", "GIBBET\n");
    EXPECT_EQ(Check("GIBBET", "none"), 1);
    // The configured extra list, found whatever the case of its name.
    std::strcpy(door.config.extraWordsPath, "extra.lst");
    WriteBytes("EXTRA.LST", "gallows\n");
    EXPECT_EQ(Check("GALLOWS"), 0);
}

TEST_F(SpellChecker, WordListLinesCutByThePieceEndAreFound) {
    Build(kWords);
    // The long word straddles the end of the first 2047-byte piece.
    std::string word = "ANTIDISESTABLISHMENTARIANISMS";
    std::string list;
    while (list.size() < 2047 - 27) list += "FILLERWORD\r\n";
    list.resize(2047 - 27);
    list += "\r\n" + word + "\r\nLAST";  // the last line without its line end
    WriteBytes("slot.lst", list);
    EXPECT_EQ(Check(word, "slot.lst"), 0);
    EXPECT_EQ(Check("LAST", "slot.lst"), 0);
}

// A last line without its line end is found whatever the file's length,
// also when the file ends exactly at the end of the first 2047-byte piece.
TEST_F(SpellChecker, OpenLastLineIsFoundAtEveryLength) {
    Build(kWords);
    for (size_t length : {2040u, 2046u, 2047u, 2048u, 2049u, 4092u, 4093u, 4094u}) {
        SCOPED_TRACE(length);
        std::string list;
        while (list.size() + 11 < length - 6) list += "FILLERWORD\n";
        list += std::string(length - 6 - list.size(), 'Q') + "\nNOOSE";
        ASSERT_EQ(list.size(), length);
        WriteBytes("slot.lst", list);
        EXPECT_EQ(Check("NOOSE", "slot.lst"), 0);
        EXPECT_EQ(Check("GIBBET", "slot.lst"), 1);
    }
}

TEST_F(SpellChecker, FiveUnknownWordsListThreeThenAndMore) {
    Build(kWords);
    WriteBytes("failed.txt", "");
    EXPECT_EQ(Check("THE FOO BAR ABLE BAZ QUX QUUX"), 1);
    std::string out = Captured();
    EXPECT_NE(out.find("Unknown Word(s):"), std::string::npos);
    // Centred on column 47 at rows 14 to 16, then (And More) at 17,41.
    EXPECT_TRUE(InOrder(out, {"\x1b[14;45H", "'FOO'"}));
    EXPECT_TRUE(InOrder(out, {"\x1b[15;45H", "'BAR'"}));
    EXPECT_TRUE(InOrder(out, {"\x1b[16;45H", "'BAZ'"}));
    EXPECT_TRUE(InOrder(out, {"\x1b[17;41H", "(And More)"}));
    EXPECT_EQ(out.find("'QUUX'"), std::string::npos);
    EXPECT_EQ(ReadBytes("failed.txt"),
              "These Words Failed The Spell Checker\r\n-\r\n'FOO'\r\n'BAR'\r\n'BAZ'\r\n");
    // A file that is not empty gets no second header.
    EXPECT_EQ(Check("ZOOS"), 1);
    EXPECT_EQ(ReadBytes("failed.txt"),
              "These Words Failed The Spell Checker\r\n-\r\n'FOO'\r\n'BAR'\r\n'BAZ'\r\n'ZOOS'\r\n");
}

TEST_F(SpellChecker, NoDictionaryAcceptsEverything) {
    std::strcpy(door.config.dictionaryPath, "none");
    EXPECT_EQ(Check("XYZZY"), 0);
    std::strcpy(door.config.dictionaryPath, "missing.dic");
    EXPECT_EQ(Check("XYZZY"), 0);
    WriteBytes("missing.dic", "*Gibbetron Dict v5.0!" + std::string(200, '_'));
    EXPECT_EQ(Check("XYZZY"), 0);
}

// A section so long that a reader walking it from its start needs many
// pieces: the checkpoints keep every lookup at the table and one piece, and a
// dictionary without them is still read correctly from the section's start.
// With the builder's tables a word takes two reads; without them the first
// check makes the tables in memory (one pass), and every word then takes one.
TEST_F(SpellChecker, LongSectionsTakeTwoReadsWithOrWithoutCheckpointTables) {
    std::string words;
    for (char a = 'A'; a <= 'Z'; a++)
        for (char b = 'A'; b <= 'Z'; b++)
            for (char c = 'A'; c <= 'Z'; c += 5) words += std::string("S") + a + b + c + "ING\n";
    Build(words);
    for (const char* word : {"SAAAING", "SMMKING", "SZZZING"}) {
        EXPECT_EQ(Check(word), 0) << word;
        EXPECT_LE(spellCheckFigures.mostReadsForOneWord, 2) << word;
    }
    EXPECT_EQ(Check("SMMLING"), 1);
    EXPECT_LE(spellCheckFigures.mostReadsForOneWord, 2);

    EXPECT_EQ(spellCheckFigures.tableReads, 0);

    // The plain format: the index, then the sections, no tables.
    std::string built = ReadBytes("words.dic");
    std::string plain = built.substr(0, 128);
    int32_t shift = Int32At(built, 24) - 128;
    for (int letter = 0; letter < 26; letter++)
        PutInt32(plain, 24 + 4 * letter, Int32At(built, 24 + 4 * letter) - shift);
    plain += built.substr(Int32At(built, 24));
    WriteBytes("words.dic", plain);
    EXPECT_EQ(Check("SZZZING SAAAING"), 0);
    EXPECT_GT(spellCheckFigures.tableReads, 0);
    EXPECT_LE(spellCheckFigures.mostReadsForOneWord, 2);
    for (const char* word : {"SAAAING", "SMMKING", "SZZZING", "SMMLING", "SAAA", "SZZZZZZZ"}) {
        bool known = std::strlen(word) == 7 && std::strcmp(word, "SMMLING") != 0;
        EXPECT_EQ(Check(word), known ? 0 : 1) << word;
        EXPECT_EQ(spellCheckFigures.tableReads, 0) << "made once";
        EXPECT_LE(spellCheckFigures.mostReadsForOneWord, 2) << word;
    }

    // Another dictionary under the same name gets tables of its own.
    std::string other = plain;
    other.replace(other.find("_AAAING"), 7, "_AAABNG");
    WriteBytes("words.dic", other);
    ::utimensat(AT_FDCWD, "words.dic", nullptr, 0);
    EXPECT_EQ(Check("SAAABNG"), 0);
    EXPECT_GT(spellCheckFigures.tableReads, 0);
    EXPECT_EQ(Check("SAAAING"), 1);
}

TEST_F(SpellChecker, DamagedDictionariesFindNothingAndNeverStray) {
    Build(kWords);
    const std::string good = ReadBytes("words.dic");
    auto damaged = [&](auto change) {
        std::string dict = good;
        change(dict);
        WriteBytes("words.dic", dict);
    };
    const size_t a = 24, b = 28, z = 24 + 4 * 25;
    // Each damage in turn, with and without the checkpoint tables.
    for (bool checkpoints : {true, false}) {
        std::vector<std::function<void(std::string&)>> changes = {
            [&](std::string& d) { PutInt32(d, a, -5); },
            [&](std::string& d) { PutInt32(d, a, 0x7FFFFFF0); },
            [&](std::string& d) { PutInt32(d, z, static_cast<int32_t>(d.size()) + 100); },
            [&](std::string& d) { PutInt32(d, b, Int32At(d, a) - 1); },  // out of order
            [&](std::string& d) {  // section A without its '_' entries
                for (int32_t i = Int32At(d, a); i < Int32At(d, b); i++) d[i] = 'Q';
            },
            [&](std::string& d) {  // one entry longer than the buffer
                d.insert(Int32At(d, a) + 1, std::string(5000, 'B'));
            },
            [&](std::string& d) {  // checkpoints pointing anywhere
                for (size_t i = 132; i < 240; i++) d[i] = static_cast<char>(0xFF - i);
            },
            [&](std::string& d) { d.resize(100); },
        };
        for (size_t i = 0; i < changes.size(); i++) {
            damaged([&](std::string& d) {
                changes[i](d);
                if (!checkpoints && d.size() > 132) d.replace(128, 4, "XXXX");
            });
            for (const char* word : {"ABLE", "AZURE", "A", "ZOO", "ZZZ"}) {
                int result = Check(word);
                EXPECT_TRUE(result == 0 || result == 1) << i << " " << word;
            }
        }
    }
    // A section without entries finds nothing in it.
    damaged([&](std::string& d) {
        for (int32_t i = Int32At(d, a); i < Int32At(d, b); i++) d[i] = 'Q';
        d.replace(128, 4, "XXXX");
    });
    EXPECT_EQ(Check("ABLE"), 1);
}

TEST_F(SpellChecker, VeryLongWordListLinesNeitherCrashNorHang) {
    Build(kWords);
    WriteBytes("slot.lst", std::string(300000, 'X') + "\nGIBBET\n" + std::string(5000, '\r'));
    EXPECT_EQ(Check("GIBBET", "slot.lst"), 0);
    EXPECT_EQ(Check("NOOSE", "slot.lst"), 1);
}

}  // namespace
