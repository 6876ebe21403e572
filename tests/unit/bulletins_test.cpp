// The top-ten bulletins built from a player file of twelve active players:
// both files byte for byte, dense ranks, the record's puzzle, "NONE" paths.
#include "players/bulletins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "state/door_state.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

namespace {

// What a test varies in a player's record. With the points set in SetUp a score is solved * 10 -
// failed * 5 + champ * 2: DAVE with 15, 5 and 10 gets 150 - 25 + 20 = 145.
struct Player {
    const char* name;
    uint16_t solved, failed, champ;
    uint8_t active;
};

// Binary mode keeps CR LF as stored, which the byte for byte checks need. A file that cannot be
// opened reads as "".
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the data is
// in place before the code under test runs.
void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// Splits a DOS text file into its lines; every line must end with CR LF.
std::vector<std::string> DosLines(const std::string& data) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "unterminated last line";
        // Without this stop, npos + 2 would wrap round to a small offset and the loop would start
        // over.
        if (end == std::string::npos) break;
        std::string line = data.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "bare LF in: " << line;
        lines.push_back(line);
        // Steps over both end bytes, so a final CR LF adds no extra empty line, while an empty
        // line before it is kept.
        start = end + 2;
    }
    return lines;
}

// The width must not be negative: as a string length it would turn into a huge number and throw.
std::string Pad(int n) {
    return std::string(n, ' ');
}

// The date lines the bulletin may carry for a run between `before` and now.
std::set<std::string> DateTexts(time_t before) {
    std::set<std::string> texts;
    // Takes one text per second of the run. The bulletin shows minutes, so a run from 10:00:59 to
    // 10:01:01 yields two texts and either is accepted; the set folds the repeats.
    for (time_t t = before; t <= std::time(nullptr); t++) {
        struct tm local;
        localtime_r(&t, &local);
        char d[64];
        strftime(d, sizeof d, "%A; %B %d, %Y at %I:%M %p", &local);
        texts.insert(d);
    }
    return texts;
}

class BulletinsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
        door.config.solvePoints = 10;
        door.config.failPoints = 5;
        door.config.champPoints = 2;
        // Gives the search for the record's puzzle the slots 1 to 3, the ones the tests fill with
        // WriteSlot.
        door.config.puzzleCount = 3;
        std::strcpy(door.config.bulletinPath, "bull.txt");
        std::strcpy(door.config.ansiBulletinPath, "bull.ans");
    }

    // Gibb.USR with its holder names and the given records, in that order.
    void WritePlayers(const std::vector<Player>& players, int32_t high,
                      const std::vector<const char*>& holders) {
        std::string data;
        PlayerFileHeader header{};
        // The 24 bytes are the 21 characters of the name, CR, LF and 0x1A; the literal's closing
        // zero is not copied.
        std::memcpy(header.signature, "Gibbetron v5.3! Users\r\n\x1a", 24);
        header.statsMonth = 3;
        header.lastMonthHigh = high;
        // Records start after the 34-byte header and one 26-byte field per holder: 60 for one
        // holder, 86 for two. This must agree with what is appended below, or the reader would
        // start in the middle of a field.
        header.recordsOffset = static_cast<int32_t>(34 + 26 * holders.size());
        data.append(reinterpret_cast<const char*>(&header), sizeof header);
        for (const char* holder : holders) {
            // Zeroed first so that the rest of the field is padding; a holder name may have at
            // most 25 characters here.
            char field[26] = {};
            std::strcpy(field, holder);
            data.append(field, sizeof field);
        }
        for (const Player& p : players) {
            PlayerRecord record = fixtures::NewPlayer(p.name, p.active);
            // The fields follow struct tm: index 3 is the day, 4 the month counted from 0, 5 the
            // years since 1900. The rows below therefore show 03-05-2026.
            record.lastOn[3] = 5;  // March 5th, 2026
            record.lastOn[4] = 2;
            record.lastOn[5] = 126;
            record.solved = p.solved;
            record.failed = p.failed;
            record.champScores = p.champ;
            data += fixtures::Bytes(record);
        }
        WriteFile("Gibb.USR", data);
    }

    // Slots differ in their puzzle text alone, so that text decides whether a slot matches the
    // record.
    void WriteSlot(int n, const char* puzzle) {
        fixtures::SlotLines slot;
        slot.enteredAt = "03/01/26 at 10:00:00";
        slot.puzzle = puzzle;
        slot.champion = "IVAN";
        slot.timesFailed = "7";
        WriteFile("champ" + std::to_string(n), slot.Bytes());
    }

    // Built before SetUp and removed after the test. The relative file names used here land in
    // this folder, which is why the tests can list it to see what was written.
    fixtures::TempDir dir_;
};

// Twelve active players in no particular order, one inactive with the best
// counts of all (who must not appear).
const std::vector<Player> kTwelve = {
    {"KEN", 0, 20, 0, 1},   {"ZED", 99, 0, 0, 0},
    {"EVE", 10, 3, 0, 1},   {"ALICE LIDDELL", 30, 0, 0, 1},
    {"IVAN", 0, 3, 0, 1},   {"LARRY", 0, 30, 0, 1},
    {"CAROL", 20, 1, 0, 1}, {"JUDY", 0, 12, 1, 1},
    {"GRACE", 1, 2, 0, 1},  {"MAXIMILIAN VAN DER BERG", 26, 2, 5, 1},
    {"FRANK", 5, 1, 0, 1},  {"HEIDI", 1, 12, 0, 1},
    {"DAVE", 15, 5, 10, 1},
};

// Best score first, without KEN (-100) and LARRY (-150), who come eleventh and twelfth. Names are
// cut at 20 characters and then touch the date. Ratios are rounded down and have at least two
// digits: 26 of 28 is 92%, 1 of 13 is 07%. A minus sign takes the column before the points, so the
// digits stay aligned.
const std::vector<std::string> kPlainRows = {
    "  #1    ALICE LIDDELL       03-05-2026   30     0      0     100%    300",
    "  #2    MAXIMILIAN VAN DER B03-05-2026   26     2      5      92%    260",
    "  #3    CAROL               03-05-2026   20     1      0      95%    195",
    "  #4    DAVE                03-05-2026   15     5      10     75%    145",
    "  #5    EVE                 03-05-2026   10     3      0      76%    85",
    "  #6    FRANK               03-05-2026   5      1      0      83%    45",
    "  #7    GRACE               03-05-2026   1      2      0      33%    0",
    "  #8    IVAN                03-05-2026   0      3      0      00%   -15",
    "  #9    HEIDI               03-05-2026   1      12     0      07%   -50",
    "  #10   JUDY                03-05-2026   0      12     1      00%   -58",
};

// The same ten rows with colour codes. The first row's name and points blink; points below zero
// are cyan instead of yellow, and 0 still counts as yellow. A ratio under 10 gets its leading zero
// with a colour code of its own.
const std::vector<std::string> kAnsiRows = {
    "  #1    \x1b[35;1m\x1b[5mALICE LIDDELL\x1b[0m\x1b[32;1m       03-05-2026   \x1b[34m30     0   "
    "   0     \x1b[35;1m100\x1b[0m\x1b[35m%    \x1b[33;1m\x1b[5m300\x1b[0m",
    "  #2    \x1b[35;1mMAXIMILIAN VAN DER B\x1b[0m\x1b[32;1m03-05-2026   \x1b[34m26     2      5  "
    "    \x1b[35;1m92\x1b[0m\x1b[35m%    \x1b[33;1m260\x1b[0m",
    "  #3    \x1b[35;1mCAROL\x1b[0m\x1b[32;1m               03-05-2026   \x1b[34m20     1      0  "
    "    \x1b[35;1m95\x1b[0m\x1b[35m%    \x1b[33;1m195\x1b[0m",
    "  #4    \x1b[35;1mDAVE\x1b[0m\x1b[32;1m                03-05-2026   \x1b[34m15     5      10 "
    "    \x1b[35;1m75\x1b[0m\x1b[35m%    \x1b[33;1m145\x1b[0m",
    "  #5    \x1b[35;1mEVE\x1b[0m\x1b[32;1m                 03-05-2026   \x1b[34m10     3      0  "
    "    \x1b[35;1m76\x1b[0m\x1b[35m%    \x1b[33;1m85\x1b[0m",
    "  #6    \x1b[35;1mFRANK\x1b[0m\x1b[32;1m               03-05-2026   \x1b[34m5      1      0  "
    "    \x1b[35;1m83\x1b[0m\x1b[35m%    \x1b[33;1m45\x1b[0m",
    "  #7    \x1b[35;1mGRACE\x1b[0m\x1b[32;1m               03-05-2026   \x1b[34m1      2      0  "
    "    \x1b[35;1m33\x1b[0m\x1b[35m%    \x1b[33;1m0\x1b[0m",
    "  #8    \x1b[35;1mIVAN\x1b[0m\x1b[32;1m                03-05-2026   \x1b[34m0      3      0  "
    "    \x1b[35;1m0\x1b[35;1m0\x1b[0m\x1b[35m%   \x1b[36;1m-15\x1b[0m",
    "  #9    \x1b[35;1mHEIDI\x1b[0m\x1b[32;1m               03-05-2026   \x1b[34m1      12     0  "
    "    \x1b[35;1m0\x1b[35;1m7\x1b[0m\x1b[35m%   \x1b[36;1m-50\x1b[0m",
    "  #10   \x1b[35;1mJUDY\x1b[0m\x1b[32;1m                03-05-2026   \x1b[34m0      12     1  "
    "    \x1b[35;1m0\x1b[35;1m0\x1b[0m\x1b[35m%   \x1b[36;1m-58\x1b[0m",
};

}  // namespace

TEST_F(BulletinsTest, BothFilesAsBuiltForTwelvePlayers) {
    WritePlayers(kTwelve, 275, {"ALICE LIDDELL", "BOB"});
    WriteFile("record", "IVAN\r\nSECRET WORD\r\n03/01/26 at 10:00:00\r\n7\r\n");
    WriteSlot(1, "OTHER PUZZLE");
    WriteSlot(2, "SECRET WORD");
    // The record's puzzle stands in two slots; the bulletin is expected to name the lower one, #2.
    WriteSlot(3, "SECRET WORD");
    WriteFile("bull.txt", std::string(20000, 'x'));  // an old, longer bulletin
    // Taken before the write, while DateTexts reads the clock after it, so the minute printed lies
    // between the two.
    time_t before = std::time(nullptr);
    WriteBulletins();
    std::set<std::string> dates = DateTexts(before);

    std::vector<std::string> plain = DosLines(ReadFile("bull.txt"));
    std::string rule = "+" + std::string(77, '-') + "+";
    std::vector<std::string> expected = {
        "",   "                   G I B B E T R O N   M A N   T O P   T E N",
        "",
        "",  // the date line, checked below
        rule, "I RANK   NAME                 LAST ON   SOLVED FAILED CHAMP  RATIO  POINTS    I",
        rule,
    };
    expected.insert(expected.end(), kPlainRows.begin(), kPlainRows.end());
    // Holder names are centred by an indent of 39 less half their length, rounded down: 13
    // characters give 33, BOB gives 38. While the puzzle is still in a slot, its number is printed
    // in place of its words.
    for (const std::string& line :
         {std::string(""), Pad(26) + "Last Month's High (275) By:", Pad(33) + "ALICE LIDDELL",
          Pad(38) + "BOB", std::string(""), Pad(23) + "Record Puzzle Was Failed 7 Times:",
          Pad(32) + "Entered By: IVAN", Pad(26) + "<It is currently puzzle #2>", std::string("")}) {
        expected.push_back(line);
    }
    // Must stop the test on a mismatch, since the checks below index both lists by line.
    ASSERT_EQ(plain.size(), expected.size());
    bool dateFound = false;
    for (const std::string& d : dates) {
        // The indent counts the date text without "As of: ": a date of 36 characters gets 36 - 18
        // = 18 spaces.
        if (plain[3] == Pad(36 - static_cast<int>(d.size()) / 2) + "As of: " + d) dateFound = true;
    }
    EXPECT_TRUE(dateFound) << plain[3];
    // Blanked to equal the empty placeholder in the expected lines, so the loop can compare every
    // line alike.
    plain[3] = "";
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(plain[i], expected[i]) << "line " << i;

    std::vector<std::string> ansi = DosLines(ReadFile("bull.ans"));
    // Bytes of code page 437: the double-line corners and edges of a box, where the plain file has
    // +, - and I.
    std::string top = "\x1b[34;1m\xC9" + std::string(77, '\xCD') + "\xBB\x1b[0m";
    std::string bottom = "\x1b[34;1m\xC8" + std::string(77, '\xCD') + "\xBC\x1b[0m";
    // One line more than the plain heading, because clearing the screen takes the first line; the
    // date therefore moves from index 3 to 4.
    expected = {
        "\x1b[2J",
        "",
        "\x1b[19C\x1b[31;5;1mG I B B E T R O N   M A N   T O P   T E N\x1b[0m",
        "",
        "",  // the date line
        top,
        "\x1b[34;1m\xBA\x1b[44;37m RANK   NAME                 LAST ON   SOLVED FAILED CHAMP  "
        "RATIO  "
        "POINTS    \x1b[34;40m\xBA",
        bottom,
    };
    expected.insert(expected.end(), kAnsiRows.begin(), kAnsiRows.end());
    for (const std::string& line :
         {std::string(""), Pad(26) + "\x1b[0;36mLast Month's High (275) By:\x1b[0m",
          Pad(33) + "\x1b[34;40;1mALICE LIDDELL", Pad(38) + "\x1b[34;40;1mBOB", std::string(""),
          Pad(23) + "\x1b[0;36mRecord Puzzle Was Failed 7 Times:\x1b[0m",
          Pad(32) + "Entered By: IVAN", Pad(26) + "\x1b[34;40;1m<It is currently puzzle #2>",
          std::string("")}) {
        expected.push_back(line);
    }
    ASSERT_EQ(ansi.size(), expected.size());
    dateFound = false;
    for (const std::string& d : dates) {
        // Same column as in the plain file, but reached with a cursor-forward code instead of
        // spaces.
        std::string line =
            "\x1b[" + std::to_string(36 - static_cast<int>(d.size()) / 2) + "C\x1b[31mAs of: " + d;
        if (ansi[4] == line) dateFound = true;
    }
    EXPECT_TRUE(dateFound) << ansi[4];
    ansi[4] = "";
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(ansi[i], expected[i]) << "line " << i;

    // Written by rename: no temporary file is left beside them.
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

// Dense ranks go on with the next number after a tie: 50, 40, 40, 30 rank 1, 2, 2, 3, not 1, 2, 2,
// 4. B and C keep their order in the file.
TEST_F(BulletinsTest, EqualScoresShareADenseRankAndAPuzzleNotInASlotIsShown) {
    // Scores 50, 40, 40, 30.
    WritePlayers({{"A", 5, 0, 0, 1}, {"B", 4, 0, 0, 1}, {"C", 4, 0, 0, 1}, {"D", 3, 0, 0, 1}}, 0,
                 {"No One!"});
    WriteFile("record", "IVAN\r\nGONE PUZZLE\r\n03/01/26 at 10:00:00\r\n7\r\n");
    for (int n = 1; n <= 3; n++) WriteSlot(n, "OTHER PUZZLE");
    std::strcpy(door.config.ansiBulletinPath, "NONE");
    WriteBulletins();
    std::vector<std::string> plain = DosLines(ReadFile("bull.txt"));
    ASSERT_GE(plain.size(), 11u);
    // The heading fills indexes 0 to 6, so the first player is at 7.
    EXPECT_EQ(plain[7].substr(0, 9), "  #1    A");
    EXPECT_EQ(plain[8].substr(0, 9), "  #2    B");
    EXPECT_EQ(plain[9].substr(0, 9), "  #2    C");
    EXPECT_EQ(plain[10].substr(0, 9), "  #3    D");
    // The last line is empty, so the puzzle is the one before it. With no slot holding it, its
    // words are shown, centred like a holder name.
    EXPECT_EQ(plain.end()[-2], Pad(34) + "GONE PUZZLE");
    EXPECT_FALSE(fs::exists("bull.ans"));
}

TEST_F(BulletinsTest, NonePathsTouchNothing) {
    WritePlayers(kTwelve, 275, {"BOB"});
    std::strcpy(door.config.bulletinPath, "NONE");
    std::strcpy(door.config.ansiBulletinPath, "NONE");
    auto before = fs::last_write_time("Gibb.USR");
    WriteBulletins();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
        names.push_back(entry.path().filename());
    // An exact list: neither a bulletin, a file called NONE nor a leftover may appear beside the
    // player file.
    EXPECT_EQ(names, std::vector<std::string>{"Gibb.USR"});
    EXPECT_EQ(fs::last_write_time("Gibb.USR"), before);
}

TEST_F(BulletinsTest, UnwritablePathIsSkippedAndTheOtherWritten) {
    WritePlayers(kTwelve, 275, {"BOB"});
    std::strcpy(door.config.bulletinPath, "missing/folder/bull.txt");
    WriteBulletins();
    EXPECT_FALSE(fs::exists("missing"));
    std::string ansi = ReadFile("bull.ans");
    // JUDY is tenth, so finding her shows that the table was written to its last row after the
    // other path failed.
    EXPECT_NE(ansi.find("JUDY"), std::string::npos);
}

TEST_F(BulletinsTest, NoPlayerFileLeavesOldBulletins) {
    WriteFile("bull.txt", "old");
    WriteBulletins();
    // With no players to rank, the earlier bulletin must survive rather than be replaced by an
    // empty one.
    EXPECT_EQ(ReadFile("bull.txt"), "old");
    EXPECT_FALSE(fs::exists("bull.ans"));
}

TEST_F(BulletinsTest, DefaultRecordNamesNoSlot) {
    // A fresh record ("<none>", failed 0 times) and fresh slots, which hold
    // "<none>" too: the bulletin shows the record as it is, not "puzzle #1".
    WritePlayers(kTwelve, 0, {"No One!"});
    // Without a special case this slot would match the default record, as both hold the same text.
    WriteSlot(1, "<none>");
    std::strcpy(door.config.ansiBulletinPath, "NONE");
    WriteBulletins();
    std::vector<std::string> plain = DosLines(ReadFile("bull.txt"));
    ASSERT_GE(plain.size(), 4u);
    // Counted from the end, since the number of rows above varies: the last line is empty, then
    // come the puzzle, who entered it and this count.
    EXPECT_EQ(plain.end()[-4], Pad(23) + "Record Puzzle Was Failed 0 Times:");
    EXPECT_EQ(plain.end()[-2], Pad(36) + "<none>");
}
