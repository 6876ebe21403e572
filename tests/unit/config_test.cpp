// The configuration record: loading, the in-place upgrades, refusals, the
// dictionary check and the clamps.
#include "config/config.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "main/start_up.h"
#include "state/door_state.h"
#include "tests/fixtures.h"
#include "tests/unit/video_cells.h"

namespace {

// Tests name their files relatively and never refer to dir_, which is held for what its
// construction and destruction do. GoogleTest builds a new fixture object for each test, so dir_
// exists before SetUp runs and no test inherits another's directory or door state.
class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
    }

    // A current-version record that both LoadConfig and CheckConfig accept, for tests to spoil one
    // field at a time. The type 1 lies inside the accepted range and a dictionary of NONE needs no
    // file. The numbers left at zero are replaced by defaults when CheckConfig clamps them.
    static DoorConfig Valid() {
        DoorConfig config;
        std::memset(&config, 0, sizeof config);
        std::memcpy(config.header, kConfigHeader, sizeof config.header);
        config.bbsType = 1;
        std::strcpy(config.dictionaryPath, "NONE");
        std::strcpy(config.logPath, "NONE");
        return config;
    }
    // Opening for output empties a file of the same name, so loops can reuse one name. The stream
    // is a temporary that closes at the end of the statement, so the bytes are in the file before
    // the next call opens it.
    static void Write(const std::string& name, const void* bytes, size_t length) {
        std::ofstream(name, std::ios::binary)
            .write(static_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    }
    // A file that cannot be opened gives an empty string, the same as an empty file; tests that
    // care about the difference ask std::filesystem::exists.
    static std::string Read(const std::string& name) {
        std::ifstream file(name, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    fixtures::TempDir dir_;
};

TEST_F(ConfigTest, Version50RecordIsRewrittenAs53WithDefaultsForTheNewFields) {
    DoorConfig config = Valid();
    // Index 20 of the header is the last digit of the version: '3' is current, '0' to '2' are
    // upgraded and others are refused.
    config.header[20] = '0';
    std::strcpy(config.bbsName, "Old Board");
    // Only the first kConfig50Size bytes are written, so the rest of the record has to come from
    // the upgrade.
    Write("old.cfg", &config, kConfig50Size);

    LoadConfig("old.cfg");

    std::string disk = Read("old.cfg");
    ASSERT_EQ(disk.size(), kConfigSize);
    EXPECT_EQ(disk.compare(0, 26, std::string(kConfigHeader, 26)), 0);
    // The pointer looks into the string's own bytes, so disk must outlive it, and the size
    // assertion above keeps the fields within those bytes.
    const DoorConfig* stored = reinterpret_cast<const DoorConfig*>(disk.data());
    EXPECT_EQ(std::vector<int>(stored->comIrq, stored->comIrq + 4), (std::vector<int>{4, 3, 4, 3}));
    // All 50 bytes are compared, not just the text, so leftover bytes after the NUL would fail
    // here.
    EXPECT_EQ(std::string(stored->failedWordsPath, 50),
              std::string("NONE") + std::string(46, '\0'));
    EXPECT_EQ(std::string(stored->puzzleLogPath, 50), std::string("NONE") + std::string(46, '\0'));
    EXPECT_STREQ(stored->bbsName, "Old Board");
    EXPECT_STREQ(door.config.bbsName, "Old Board");
}

TEST_F(ConfigTest, Versions51And52GetTheirDigitChangedOnDisk) {
    for (char digit : {'1', '2'}) {
        DoorConfig config = Valid();
        config.header[20] = digit;
        config.puzzleCount = 7;
        Write("c.cfg", &config, sizeof config);
        LoadConfig("c.cfg");
        std::string disk = Read("c.cfg");
        ASSERT_EQ(disk.size(), kConfigSize) << digit;
        EXPECT_EQ(disk[20], '3') << digit;
        // Bytes 21 to 541, all that follow the digit, must match what was written: this upgrade
        // touches one byte.
        EXPECT_EQ(disk.compare(21, 521, std::string(reinterpret_cast<char*>(&config) + 21, 521)),
                  0);
        EXPECT_EQ(door.config.puzzleCount, 7);
    }
}

TEST_F(ConfigTest, RefusedRecordsEndWithStatusOne) {
    DoorConfig config = Valid();
    std::string good(reinterpret_cast<char*>(&config), sizeof config);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one byte too many", good + "x"},
        {"one byte short", good.substr(0, kConfigSize - 1)},
        {"5.0 header on a short record",
         [&] {
             std::string s = good.substr(0, 400);
             s[20] = '0';
             return s;
         }()},
        {"5.2 header on a short record",
         [&] {
             std::string s = good.substr(0, 300);
             s[20] = '2';
             return s;
         }()},
        {"version 5.4",
         [&] {
             std::string s = good;
             s[20] = '4';
             return s;
         }()},
        {"no NUL after the header",
         [&] {
             std::string s = good;
             s[25] = 'x';
             return s;
         }()},
    };
    // EXPECT_EXIT runs LoadConfig in a child process, since a refusal ends the process. The child
    // works on the same disk, so reading the file afterwards shows whether it wrote anything
    // before refusing.
    for (const Case& c : cases) {
        Write("bad.cfg", c.bytes.data(), c.bytes.size());
        EXPECT_EXIT(LoadConfig("bad.cfg"), ::testing::ExitedWithCode(1), "") << c.what;
        EXPECT_EQ(Read("bad.cfg"), c.bytes) << c.what << ": the file is left alone";
    }
}

TEST_F(ConfigTest, EmptyOrMissingFileIsDeletedAndReported) {
    Write("empty.cfg", "", 0);
    EXPECT_EXIT(LoadConfig("empty.cfg"), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(std::filesystem::exists("empty.cfg"));
    // The second check matters because opening a missing file in a creating mode would leave an
    // empty one behind.
    EXPECT_EXIT(LoadConfig("missing.cfg"), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(std::filesystem::exists("missing.cfg"));
}

// With every byte after the header a 'Z', no text has a NUL of its own. A length of 49 in a
// 50-byte field shows that loading put one in the last byte. The BBS type is nonsense here too,
// yet LoadConfig accepts it: the range of values is CheckConfig's business.
TEST_F(ConfigTest, AnyBytesAfterAValidHeaderLoadWithTerminatedTexts) {
    DoorConfig config;
    std::memset(&config, 'Z', sizeof config);
    std::memcpy(config.header, kConfigHeader, sizeof config.header);
    Write("junk.cfg", &config, sizeof config);
    LoadConfig("junk.cfg");
    EXPECT_EQ(std::strlen(door.config.logPath), 49u);
    EXPECT_EQ(std::strlen(door.config.sysopName), 25u);
    EXPECT_EQ(std::strlen(door.config.puzzleLogPath), 49u);
}

// Records of random bytes behind a valid header, and of random bytes
// throughout: each is refused with status 1, or loads with every number
// clamped and every text ended inside its field.
TEST_F(ConfigTest, RecordsOfAnyBytesAreRefusedOrClamped) {
    // A fixed seed repeats the same records on each run with the same library, so a failing round
    // can be reproduced.
    std::srand(53);
    for (int round = 0; round < 40; ++round) {
        // Rounds 7, 15, 23, 31 and 39 get a length of 438 to 637 bytes. They also leave 3 when
        // divided by 4, so they keep a random header; records given the valid header have the full
        // size.
        std::string bytes(round % 8 == 7 ? 438 + std::rand() % 200 : kConfigSize, '\0');
        for (char& b : bytes) b = static_cast<char>(std::rand());
        if (round % 4 != 3) std::memcpy(bytes.data(), kConfigHeader, sizeof kConfigHeader);
        if (round % 2 == 0) {  // a BBS type that passes
            bytes[26] = static_cast<char>(1 + round % 7);
            bytes[27] = 0;
        }
        // The five bytes include the NUL. Rounds divisible by 6 get the header, a passing type and
        // this text together.
        if (round % 3 == 0) std::memcpy(bytes.data() + 312, "none", 5);
        Write("any.cfg", bytes.data(), bytes.size());
        SCOPED_TRACE(round);
        EXPECT_EXIT(
            {
                LoadConfig("any.cfg");
                CheckConfig();
                const DoorConfig& c = door.config;
                bool ok = c.puzzleCount >= 1 && c.puzzleCount <= 25 && c.minLetters >= 1 &&
                          c.minLetters <= 38 && c.maxLetters > c.minLetters && c.maxLetters <= 43 &&
                          c.solvePoints && c.failPoints && c.champPoints && c.bbsType >= 1 &&
                          c.bbsType <= 8 && std::strlen(c.dropFilePath) < sizeof c.dropFilePath &&
                          std::strlen(c.bbsName) < sizeof c.bbsName &&
                          std::strlen(c.puzzleLogPath) < sizeof c.puzzleLogPath;
                std::exit(ok ? 0 : 2);
            },
            [](int status) {
                // Status 2 means a value escaped the clamps, and a crash is not a normal exit, so
                // both fail the round.
                return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
            },
            "");
    }
}

TEST_F(ConfigTest, BbsTypeOutsideOneToEightIsRefused) {
    for (int type : {0, 9, -1, 32767}) {
        door.config = Valid();
        door.config.bbsType = static_cast<int16_t>(type);
        EXPECT_EXIT(CheckConfig(), ::testing::ExitedWithCode(1), "") << type;
    }
    // These calls run in the test process itself, so a wrong refusal would end the whole test
    // program.
    for (int type = 1; type <= 8; ++type) {
        door.config = Valid();
        door.config.bbsType = static_cast<int16_t>(type);
        CheckConfig();
    }
}

TEST_F(ConfigTest, DictionaryNoneInAnyCaseTurnsTheSpellCheckerOff) {
    door.config = Valid();
    std::strcpy(door.config.dictionaryPath, "none");
    // Set beforehand, so that the 0 below proves CheckConfig cleared it.
    door.config.spellCheckerOn = 1;
    CheckConfig();
    EXPECT_STREQ(door.config.dictionaryPath, "NONE");
    EXPECT_EQ(door.config.spellCheckerOn, 0);
}

// A dictionary of one word, APPLE: the header, the index (every section
// empty but A's, at 128) and the sections.
std::string SmallDictionary() {
    // The header is 24 bytes and the index 26 four-byte offsets, so sections begin at 24 + 104 =
    // 128. The text there leaves out the word's first letter, which the index supplies. The other
    // letters point to 133, the closing underscore, and the file is 134 bytes long.
    std::string dict = "*Gibbetron Dict v5.1!\r\n\x1a";
    const std::string sections = "_PPLE_";
    for (int i = 0; i < 26; i++) {
        int32_t start = i == 0 ? 128 : 128 + 5;
        dict.append(reinterpret_cast<const char*>(&start), 4);
    }
    return dict + sections;
}

// Its header, and every index offset inside the file after the index: an
// offset past the end or negative would refuse every word later.
TEST_F(ConfigTest, DictionaryHeaderAndIndexAreChecked) {
    const std::string good = SmallDictionary();
    Write("words.dic", good.data(), good.size());
    door.config = Valid();
    std::strcpy(door.config.dictionaryPath, "words.dic");  // upper-cased, found case-blind
    CheckConfig();
    EXPECT_STREQ(door.config.dictionaryPath, "WORDS.DIC");
    EXPECT_EQ(door.config.spellCheckerOn, 1);

    Write("bad.dic", "*Gibbetron Dict v5.0!\r\n", 23);
    Write("short.dic", "*Gibbetron Dict", 15);
    Write("noindex.dic", "*Gibbetron Dict v5.1!\r\nAPPLE\r\n", 30);
    // Overwrites one letter's offset in a copy of the good file. Letter 25 is Z, at 24 + 100 =
    // 124, the last entry before the sections. The damaged values are 135 in a 134-byte file, one
    // near the 32-bit limit, a negative one, and 20, which falls inside the header.
    auto withOffset = [&good](int letter, int32_t offset) {
        std::string dict = good;
        std::memcpy(dict.data() + 24 + 4 * letter, &offset, 4);
        return dict;
    };
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"past.dic", withOffset(25, static_cast<int32_t>(good.size()) + 1)},
        {"far.dic", withOffset(3, 0x7FFFFFF0)},
        {"negative.dic", withOffset(0, -5)},
        {"header.dic", withOffset(0, 20)},
    };
    for (const auto& d : damaged) Write(d.name, d.bytes.data(), d.bytes.size());
    // The file absent.dic is never written, so it covers a dictionary that cannot be found.
    for (const char* name : {"bad.dic", "short.dic", "noindex.dic", "absent.dic", "past.dic",
                             "far.dic", "negative.dic", "header.dic"}) {
        door.config = Valid();
        std::strcpy(door.config.dictionaryPath, name);
        // EXPECT_EXIT matches its text against the child's standard error. The screen dump is
        // registered inside the child, so it runs as CheckConfig exits and is not left behind in
        // the test process.
        EXPECT_EXIT(
            {
                std::atexit(video_test::DumpLocalScreen);
                CheckConfig();
            },
            ::testing::ExitedWithCode(1), "Difficulties With Dictionary!")
            << name;
    }
}

// The minimum is settled before the maximum, which becomes the minimum plus 5 when it is not above
// it. All zeros give 5, then 10; 10 and 0 give 10 and 15. The minimum stops at 38, so the raised
// maximum cannot pass its own limit of 43. Zero points take the defaults 20, 10 and 5, while 65535
// stays, being unsigned.
TEST(ConfigClamps, DefaultsAndLimitsInOrder) {
    struct Case {
        uint16_t puzzleCount, minLetters, maxLetters, solve, fail, champ;
        uint16_t wantCount, wantMin, wantMax, wantSolve, wantFail, wantChamp;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 1, 5, 10, 20, 10, 5},
        {30, 38, 38, 1, 2, 3, 25, 38, 43, 1, 2, 3},
        {25, 10, 0, 7, 7, 7, 25, 10, 15, 7, 7, 7},
        {1, 39, 44, 65535, 65535, 65535, 1, 38, 43, 65535, 65535, 65535},
        {26, 5, 6, 20, 10, 5, 25, 5, 6, 20, 10, 5},
        {65535, 65535, 65535, 0, 1, 0, 25, 38, 43, 20, 1, 5},
        {12, 20, 20, 1, 1, 1, 12, 20, 25, 1, 1, 1},
    };
    for (const Case& c : cases) {
        DoorConfig config{};
        config.puzzleCount = c.puzzleCount;
        config.minLetters = c.minLetters;
        config.maxLetters = c.maxLetters;
        config.solvePoints = c.solve;
        config.failPoints = c.fail;
        config.champPoints = c.champ;
        ApplyConfigClamps(&config);
        SCOPED_TRACE(::testing::Message()
                     << c.puzzleCount << "/" << c.minLetters << "/" << c.maxLetters);
        EXPECT_EQ(config.puzzleCount, c.wantCount);
        EXPECT_EQ(config.minLetters, c.wantMin);
        EXPECT_EQ(config.maxLetters, c.wantMax);
        EXPECT_EQ(config.solvePoints, c.wantSolve);
        EXPECT_EQ(config.failPoints, c.wantFail);
        EXPECT_EQ(config.champPoints, c.wantChamp);
    }
}

}  // namespace
