// The puzzle store seen from outside: the most-failed record's screen (menu
// choice 4) in ANSI and text, and gb53setup's slot and players commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;

// Builds the bytes of one slot file, and the same call later serves as the expected content. The
// time of 90 matters to callers: the game tests wait for "Time Allowed: 90 Seconds", and the
// damage test cuts the file at "90". A lock of "LOCK" stands for a slot marked as in play, an
// empty one for a free slot.
std::string Slot(const std::string& puzzle, const std::string& champion,
                 const std::string& timesFailed = "0", const std::string& lock = "",
                 const std::string& playsPerDay = "3") {
    fixtures::SlotLines slot;
    slot.lastPuzzle = "OLD ONE";
    slot.puzzle = puzzle;
    slot.champion = champion;
    slot.timesFailed = timesFailed;
    slot.topic = "Films";
    slot.lock = lock;
    slot.timeAllowed = "90";
    slot.playsPerDay = playsPerDay;
    return slot.Bytes();
}

// Gives the local date in the form the first line of today.usr takes. It reads the test's own
// clock, so it stays the real date even when the door is started with a shifted one.
std::string Today() {
    char date[16];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%m/%d/%y", &local);
    return date;
}

// The lines are the player, the puzzle, the time since and the number of failures. The screen
// shows them in another order, with the puzzle above the player.
constexpr char kRecord[] = "ANN\r\nTHE RECORD PUZZLE\r\n11/30/26 at 09:08:07\r\n12\r\n";

// Brightness can reach a cell as a colour of 8 to 15 or as the bold flag, and both count. For
// colour 6 and bright, a foreground of 14 matches, and so does 6 with bold; a plain 6 matches only
// when bright is false.
bool Looks(const e2e::Cell& cell, int colour, bool bright) {
    return cell.fg % 8 == colour && (cell.fg >= 8 || cell.bold) == bright;
}

class Stores : public ::testing::Test {
  protected:
    // Leaves the door waiting at its menu. Files a test needs at start must be written before this
    // call. It returns nothing because the ASSERT macros work only in void functions.
    void StartAtMenu() {
        // An existing configuration is kept, so a test may write its own first or start the door a
        // second time in the same folder.
        if (!door_.Exists("gb53.cfg")) door_.CreateConfig({"puzzleCount=10"});
        door_.Start({"gb53.cfg", "/LOCAL", "/TEST"});
        ASSERT_TRUE(door_.PassStartScreens(kConsole)) << door_.ScreenText(kConsole);
    }
    void AtMenu() {
        ASSERT_TRUE(door_.WaitForText(kConsole, "Enter Choice:")) << door_.ScreenText(kConsole);
        door_.WaitIdle();
    }
    // The expected text should be one the screen does not show yet, or the wait may be met before
    // the key has done anything. Waiting for idle afterwards keeps the next key from arriving
    // while the door is still drawing.
    void Press(const std::string& keys, const std::string& expected) {
        door_.SendKeys(kConsole, keys);
        ASSERT_TRUE(door_.WaitForText(kConsole, expected)) << door_.ScreenText(kConsole);
        door_.WaitIdle();
    }
    // Menu choice 4 in ANSI: the screen is whole once its prompt stands.
    void ShowRecord() {
        door_.SendKeys(kConsole, "4");
        ASSERT_TRUE(door_.WaitForTextAt(kConsole, 18, 34, "Press RETURN:"))
            << door_.ScreenText(kConsole);
        door_.WaitIdle();
    }
    // Rows and columns count from 0. A row that ends before the column gives an empty string,
    // because substr would throw there; the comparison then fails with a readable message. A row
    // that ends inside the range gives what there is.
    std::string At(int row, int column, size_t length) {
        std::string line = door_.RowText(kConsole, row);
        return line.size() > static_cast<size_t>(column) ? line.substr(column, length) : "";
    }
    // Searches from the top and gives the first of the 25 rows that holds the text, or -1. Tests
    // use the -1 to prove that something is nowhere on the screen.
    int RowOf(const std::string& text) {
        for (int row = 0; row < 25; ++row)
            if (door_.RowText(kConsole, row).find(text) != std::string::npos) return row;
        return -1;
    }
    // The door must stand at its menu when this is called. The confirmation is awaited before Y is
    // sent, and a normal goodbye is expected to end with status 8, unlike the 1 expected after a
    // hang-up.
    void Leave() {
        door_.SendKeys(kConsole, "7");
        ASSERT_TRUE(door_.WaitForText(kConsole, "Return To BBS"));
        door_.SendKeys(kConsole, "Y");
        EXPECT_EQ(door_.WaitExit(), 8);
    }
    e2e::RunResult Setup(const std::vector<std::string>& args) {
        return door_.Setup(args);
    }

    e2e::Door door_;
};

TEST_F(Stores, RecordScreenInAnsiHidesAPuzzleStillInPlay) {
    door_.WriteFile("record", kRecord);
    // The slot holds the very puzzle named in the record, which is what makes the door print the
    // slot number in place of the text. Showing the text would give away an answer that can still
    // be played.
    door_.WriteFile("champ7", Slot("THE RECORD PUZZLE", "ANN", "12"));
    StartAtMenu();
    ShowRecord();
    EXPECT_EQ(At(9, 26, 27), "The puzzle failed most was:");
    EXPECT_TRUE(Looks(door_.CellAt(kConsole, 9, 26), 6, true));
    EXPECT_EQ(At(10, 27, 27), "<It is currently puzzle #7>");
    EXPECT_TRUE(Looks(door_.CellAt(kConsole, 10, 27), 1, true));
    EXPECT_EQ(RowOf("THE RECORD PUZZLE"), -1);
    EXPECT_EQ(At(11, 26, 11), "Entered by:");
    EXPECT_EQ(At(12, 27, 3), "ANN");
    EXPECT_EQ(At(14, 27, 26), "It was attempted 12 times.");
    EXPECT_TRUE(Looks(door_.CellAt(kConsole, 14, 27), 4, true));
    EXPECT_EQ(At(16, 27, 28), "Since: 11/30/26 at 09:08:07.");
    EXPECT_TRUE(Looks(door_.CellAt(kConsole, 16, 27), 5, true));
    EXPECT_EQ(At(18, 34, 13), "Press RETURN:");
    // A key other than RETURN must leave the prompt standing.
    door_.SendKeys(kConsole, "x");
    door_.WaitIdle();
    EXPECT_EQ(At(18, 34, 13), "Press RETURN:");
    door_.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "The puzzle failed most was:"));
    door_.WaitIdle();
    EXPECT_EQ(RowOf("<It is currently"), -1);
    EXPECT_EQ(RowOf("It was attempted"), -1);

    // Once a new puzzle stands in slot 7 the record's puzzle is shown.
    door_.WriteFile("champ7", Slot("ANOTHER ONE", "BOB"));
    // The slot file was rewritten while the door was running, so this second visit passes only if
    // the door compares the record with the slot's present content.
    ShowRecord();
    EXPECT_EQ(At(10, 27, 17), "THE RECORD PUZZLE");
    door_.SendKeys(kConsole, "\r");
    AtMenu();
    Leave();
}

TEST_F(Stores, RecordScreenAsText) {
    door_.WriteFile("record", kRecord);
    door_.WriteFile("champ3", Slot("THE RECORD PUZZLE", "ANN", "12"));
    StartAtMenu();
    door_.SendKeys(kConsole, "5");
    ASSERT_TRUE(door_.WaitForText(kConsole, "Use (A)nsi or (T)ext"));
    door_.SendKeys(kConsole, "T8");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Use (A)nsi or (T)ext"));
    AtMenu();
    Press("4", "Press RETURN:");
    int heading = RowOf("The puzzle failed most was:");
    // The heading must not be on row 0, since the rule is looked for on the row above it.
    ASSERT_GT(heading, 0);
    std::string rule(39, '-');
    EXPECT_NE(door_.RowText(kConsole, heading - 1).find(rule), std::string::npos);
    const char* const lines[] = {
        "The puzzle failed most was:", "<It is currently puzzle #3>", "", "Entered by:", "ANN", "",
        "It was attempted 12 times.",  "Since: 11/30/26 at 09:08:07."};
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(lines[i]);
        std::string row = door_.RowText(kConsole, heading + i);
        if (lines[i][0] == '\0') {
            // An empty entry means the row must be blank, which a search for an empty string could
            // not show, as that succeeds on any row.
            EXPECT_EQ(row.find_first_not_of(' '), std::string::npos);
            continue;
        }
        // Centred on the 80 columns.
        size_t column = row.find(lines[i]);
        ASSERT_NE(column, std::string::npos);
        // The half length is rounded up, so an odd line starts one column further left. "ANN" has
        // 3 letters: (3 + 1) / 2 is 2, which gives column 38. The 27 characters of the heading
        // give 40 - 14, column 26.
        EXPECT_EQ(column, 40 - (std::strlen(lines[i]) + 1) / 2);
    }
    EXPECT_NE(door_.RowText(kConsole, heading + 8).find(rule), std::string::npos);
    EXPECT_NE(door_.RowText(kConsole, heading + 10).find("Press RETURN:"), std::string::npos);
    door_.SendKeys(kConsole, "\r");
    AtMenu();
    Leave();
}

TEST_F(Stores, MissingRecordIsCreatedAndShownAsNone) {
    StartAtMenu();
    ShowRecord();
    EXPECT_EQ(At(10, 27, 6), "<none>");
    EXPECT_EQ(At(12, 27, 7), "No Body");
    EXPECT_EQ(At(14, 27, 25), "It was attempted 0 times.");
    EXPECT_EQ(At(16, 27, 28), "Since: 00/00/00 at 00:00:00.");
    // Showing the screen with no record file also writes one, holding the same placeholder values
    // that were just displayed.
    EXPECT_EQ(door_.ReadFile("record"), "No Body\r\n<none>\r\n00/00/00 at 00:00:00\r\n0\r\n");
    door_.SendKeys(kConsole, "\r");
    AtMenu();
    Leave();
}

TEST_F(Stores, GameVisitsMeetTheDailyLimitAndClearAStaleLock) {
    // After the date, each entry is a pair of lines, a puzzle number and a player. This one gives
    // SYSOP a single play of puzzle 1.
    door_.WriteFile("today.usr", Today() + "\r\n1\r\nSYSOP\r\n");
    // One play a day is allowed here, and the entry in today.usr has already used it, so choosing
    // the puzzle must lead to the refusal screen.
    door_.WriteFile("champ1", Slot("FIRST ONE", "ANN", "0", "", "1"));
    door_.WriteFile("champ2", Slot("SECOND ONE", "ANN", "0", "LOCK"));
    StartAtMenu();
    Press("6", "ENTER=Puzzle #1");
    door_.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door_.WaitForTextAt(kConsole, 17, 39, "Press RETURN:"))
        << door_.ScreenText(kConsole);
    EXPECT_EQ(At(10, 29, 37), "You have used up all of your turns in");
    EXPECT_TRUE(Looks(door_.CellAt(kConsole, 10, 29), 3, true));
    EXPECT_EQ(At(12, 29, 34), "puzzle #1 -*- Play again tomorrow.");
    EXPECT_EQ(At(17, 39, 13), "Press RETURN:");
    door_.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "You have used up all"));

    // Slot 2 was left "LOCK" by a node that stopped: this visit clears it.
    ASSERT_TRUE(door_.WaitForText(kConsole, "ENTER=Puzzle #2"));
    door_.WaitIdle();
    door_.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door_.WaitForText(kConsole, "Time Allowed: 90 Seconds"))
        << door_.ScreenText(kConsole);
    EXPECT_NE(door_.ReadFile("gb53.log").find("\t\t\tCleared stale lock on puzzle #2\r\n"),
              std::string::npos);
    EXPECT_EQ(door_.ReadFile("champ2"), Slot("SECOND ONE", "ANN", "0", "LOCK"));  // ours now
    door_.WaitIdle();
    door_.SendKeys(kConsole, "Q");
    // Two more plays of slot 2 are left today, so ENTER offers it again.
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Time Allowed: 90 Seconds"));
    ASSERT_TRUE(door_.WaitForText(kConsole, "ENTER=Puzzle #2"));
    // Quitting the puzzle empties the lock line and leaves the rest of the slot as it was.
    EXPECT_EQ(door_.ReadFile("champ2"), Slot("SECOND ONE", "ANN"));
    // No entry for puzzle 2 has appeared, so looking at the puzzle and quitting with Q is not
    // written down as a play.
    EXPECT_EQ(door_.ReadFile("today.usr"), Today() + "\r\n1\r\nSYSOP\r\n");
    door_.WaitIdle();
    door_.SendKeys(kConsole, "Q");
    AtMenu();
    Leave();
}

// A node whose clock is a day or a month behind (another machine's, say)
// starts neither the day nor the month again: every counter and entry stays.
TEST_F(Stores, AClockBehindStartsNoDayAndNoMonth) {
    door_.WriteFile("champ1", Slot("FIRST ONE", "ANN"));
    StartAtMenu();  // the player file, this month, with SYSOP in it
    Leave();
    // The entries belong to other players, so SYSOP can still open puzzle 1, and their survival
    // shows that the day's list was not started afresh.
    const std::string entries = "1\r\nANN\r\n1\r\nBOB\r\n";
    for (const char* behind : {"-1d", "-31d"}) {
        SCOPED_TRACE(behind);
        // Written again for each round with the real date, which puts the file ahead of the door's
        // shifted clock by a day or by 31 days.
        door_.WriteFile("today.usr", Today() + "\r\n" + entries);
        std::string players = door_.ReadFile("Gibb.USR");
        e2e::StartOptions options;
        options.faketime = behind;
        options.env["NO_FAKE_STAT"] = "1";  // the files' times stay the real ones
        door_.Start({"gb53.cfg", "/LOCAL", "/TEST"}, options);
        ASSERT_TRUE(door_.PassStartScreens(kConsole)) << door_.ScreenText(kConsole);
        Press("6", "ENTER=Puzzle #1");
        door_.SendKeys(kConsole, "\r");
        ASSERT_TRUE(door_.WaitForText(kConsole, "Time Allowed: 90 Seconds"))
            << door_.ScreenText(kConsole);
        door_.WaitIdle();
        door_.SendKeys(kConsole, "Q");
        ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Time Allowed: 90 Seconds"));
        door_.WaitIdle();
        door_.SendKeys(kConsole, "Q");
        AtMenu();
        Leave();
        EXPECT_EQ(door_.ReadFile("today.usr"), Today() + "\r\n" + entries) << "the day's entries";
        std::string after = door_.ReadFile("Gibb.USR");
        ASSERT_EQ(after.size(), players.size());
        // The first 60 bytes are the 34-byte header and one holder entry of 26. The player records
        // after them are checked only through the file's size.
        EXPECT_EQ(after.substr(0, 60), players.substr(0, 60)) << "the month and its holders";
        std::string log = door_.ReadFile("gb53.log");
        EXPECT_NE(log.find(") is behind today.usr (" + Today() + "): no new day."),
                  std::string::npos)
            << log;
        // A day back changes the month only on the first of a month, so the message cannot be
        // demanded for "-1d". No month is longer than 31 days, so "-31d" lands in an earlier month
        // on any date.
        if (std::string(behind) == "-31d") {
            EXPECT_NE(log.find("The clock is behind the player file's month: no new month."),
                      std::string::npos)
                << log;
        }
    }
}

TEST_F(Stores, UsedUpScreenAsText) {
    door_.WriteFile("today.usr", Today() + "\r\n1\r\nSYSOP\r\n");
    door_.WriteFile("champ1", Slot("FIRST ONE", "ANN", "0", "", "1"));
    StartAtMenu();
    Press("5", "Use (A)nsi or (T)ext");
    door_.SendKeys(kConsole, "T8");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Use (A)nsi or (T)ext"));
    AtMenu();
    Press("6", "ENTER=Puzzle #1");
    Press("\r", "Play again tomorrow.");
    // A cleared screen, four line ends, then the lines centred on 80 columns.
    const struct {
        int row;
        const char* text;
    } lines[] = {
        {4, "You have used up all of your turns in"},
        {6, "puzzle #1 -*- Play again tomorrow."},
        {9, "Press RETURN:"},
    };
    // Every row not listed must be blank, which catches leftovers of the menu as well as lines
    // drawn on the wrong row.
    for (int row = 0; row < 23; row++) {  // above the status line
        bool expected = false;
        for (const auto& line : lines) expected = expected || line.row == row;
        if (expected) continue;
        EXPECT_EQ(door_.RowText(kConsole, row).find_first_not_of(' '), std::string::npos)
            << "row " << row << ": " << door_.RowText(kConsole, row);
    }
    for (const auto& line : lines) {
        SCOPED_TRACE(line.text);
        // The same centring as on the record screen, done in int because strlen is unsigned. The
        // 37 characters of the first line give 40 - 19, column 21; the 13 of the prompt give
        // column 33.
        int column = 40 - static_cast<int>((std::strlen(line.text) + 1) / 2);
        EXPECT_EQ(At(line.row, column, std::strlen(line.text)), line.text)
            << door_.ScreenText(kConsole);
    }
    door_.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "You have used up all"));
    ASSERT_TRUE(door_.WaitForText(kConsole, "ENTER=Puzzle #"));
    door_.WaitIdle();
    door_.SendKeys(kConsole, "Q");
    AtMenu();
    Leave();
}

TEST_F(Stores, SetupSetsASlotsRulesAndRefusesBadValues) {
    door_.CreateConfig();
    e2e::RunResult set =
        Setup({"slot", "set", "3", "topic=Old Films", "timeAllowed=120", "playsPerDay=2",
               "puzzleMinLetters=10", "puzzleMaxLetters=30", "wordListPath=films.lst"});
    ASSERT_EQ(set.status, 0) << set.output;
    // Setting rules on an empty slot yields a full file of 12 lines: placeholders for puzzle and
    // champion, an empty seventh line for the lock, and the given values in their places.
    std::string expected =
        "<none>\r\n00/00/00 at 00:00:00\r\n<none>\r\nNo Body\r\n0\r\nOld Films\r\n\r\n120\r\n2\r\n"
        "10\r\n30\r\nfilms.lst\r\n";
    EXPECT_EQ(door_.ReadFile("champ3"), expected);

    // Each case has one fault, and the message must name the key or slot at fault. The values
    // build on the rules set above: a maximum of 10 is refused while the slot's minimum is 10. The
    // last case puts a good topic before a bad number.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"slot", "set", "3", "timeAllowed=-1"}, "timeAllowed"},
        {{"slot", "set", "3", "playsPerDay=0"}, "playsPerDay"},
        {{"slot", "set", "3", "playsPerDay=2x"}, "playsPerDay"},
        {{"slot", "set", "3", "puzzleMaxLetters=10"}, "puzzleMaxLetters"},
        {{"slot", "set", "3", "topic=" + std::string(26, 'x')}, "topic"},
        {{"slot", "set", "3", "puzzle=NO DIGITS 1"}, "puzzle"},
        {{"slot", "set", "3", "colour=red"}, "colour"},
        {{"slot", "set", "3", "lock=LOCK"}, "lock"},
        {{"slot", "set", "26", "topic=x"}, "26"},
        {{"slot", "set", "3", "topic=Fine", "playsPerDay=200"}, "playsPerDay"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.args.back());
        e2e::RunResult result = Setup(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        // A refused command must write nothing at all. In the last case this proves that the good
        // topic was not stored before the bad number was found.
        EXPECT_EQ(door_.ReadFile("champ3"), expected);
    }

    e2e::RunResult show = Setup({"slot", "show", "3"});
    ASSERT_EQ(show.status, 0);
    for (const char* line :
         {"topic=Old Films\n", "timeAllowed=120\n", "playsPerDay=2\n", "puzzleMinLetters=10\n",
          "puzzleMaxLetters=30\n", "wordListPath=films.lst\n", "lock=\n"})
        EXPECT_NE(show.output.find(line), std::string::npos) << line;
}

// slot show calls a file damaged only when the door's repair loses
// something: the catalog's new 11-line file is not.
TEST_F(Stores, SetupCallsASlotDamagedOnlyWhenItIs) {
    // Eleven lines, without the twelfth for the word list. With no puzzle in it nothing is lost by
    // completing it, while the same length with a puzzle counts as damaged.
    const std::string catalogMade =
        "<none>\r\n00/00/00 at 00:00:00\r\n<none>\r\nNo "
        "Body\r\n0\r\nGeneral\r\n\r\n0\r\n1\r\n8\r\n25\r\n";
    std::string elevenWithPuzzle = catalogMade;
    elevenWithPuzzle.replace(elevenWithPuzzle.find("<none>", 1), 6, "A PUZZLE");
    const std::string twelve = Slot("A PUZZLE", "ANN");
    // Cuts just before the eighth line, the time allowed, so the file ends with the lock line and
    // has seven lines.
    const std::string seven = twelve.substr(0, twelve.find("90\r\n"));
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;  // nullptr: no remark on the file
    } cases[] = {
        {"made by the catalog", catalogMade, nullptr},
        {"whole", twelve, nullptr},
        {"eleven lines with a puzzle", elevenWithPuzzle, "# damaged (11 lines)"},
        {"three lines", "A\r\nB\r\nC\r\n", "# damaged (3 lines)"},
        {"an older file", seven, "# an older file of 7 lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        door_.WriteFile("champ6", c.bytes);
        e2e::RunResult show = Setup({"slot", "show", "6"});
        EXPECT_EQ(show.status, 0);
        if (c.says)
            EXPECT_NE(show.output.find(c.says), std::string::npos) << show.output;
        else
            EXPECT_EQ(show.output.find("# damaged"), std::string::npos) << show.output;
        // Compares two truths, so the remark on an older file must appear for the seven-line case
        // and must be absent for the others.
        EXPECT_EQ(show.output.find("# an older") != std::string::npos, c.bytes == seven);
        // A sound file shows what the door holds once it reads it.
        if (!c.says) {
            EXPECT_NE(show.output.find("wordListPath=NONE\n"), std::string::npos) << show.output;
        }
        EXPECT_EQ(door_.ReadFile("champ6"), c.bytes) << "show changed the file";
    }
}

TEST_F(Stores, SetupClearsAStaleLockAndListsPlayers) {
    door_.CreateConfig({"puzzleCount=10"});
    door_.WriteFile("champ5", Slot("A PUZZLE", "ANN", "4", "LOCK"));
    {
        // While a node holds the slot (byte 105 of Gibb.LCK) nothing is changed.
        int lockFile = e2e::HoldLockByte(door_.PathOf("Gibb.LCK"), 105);
        ASSERT_GE(lockFile, 0);
        for (const char* command : {"unlock", "set", "seed"}) {
            SCOPED_TRACE(command);
            std::vector<std::string> args = {"slot", command, "5"};
            if (std::string(command) == "set") args.push_back("topic=Changed");
            // Slot 5 holds a puzzle, so without this option seed would be refused for that reason
            // and the lock would not be put to the test.
            if (std::string(command) == "seed") args.push_back("--replace");
            e2e::RunResult refused = Setup(args);
            EXPECT_EQ(refused.status, 1);
            EXPECT_NE(refused.output.find("being played on another node"), std::string::npos)
                << refused.output;
            EXPECT_EQ(door_.ReadFile("champ5"), Slot("A PUZZLE", "ANN", "4", "LOCK"));
        }
        EXPECT_NE(Setup({"slot", "show", "5"}).output.find("in play on another node"),
                  std::string::npos);
        // From here on nobody holds the slot, so the word LOCK still in the file is stale: show
        // says so and unlock may clear it.
        close(lockFile);
    }
    e2e::RunResult show = Setup({"slot", "show", "5"});
    EXPECT_NE(show.output.find("lock=LOCK\n"), std::string::npos);
    EXPECT_NE(show.output.find("stale"), std::string::npos);
    e2e::RunResult unlock = Setup({"slot", "unlock", "5"});
    EXPECT_EQ(unlock.status, 0) << unlock.output;
    EXPECT_EQ(door_.ReadFile("champ5"), Slot("A PUZZLE", "ANN", "4"));

    // A call adds SYSOP to a new player file; the list shows him.
    StartAtMenu();
    Leave();
    door_.CreateConfig({"solvePoints=7"}, "points.cfg");
    e2e::RunResult list = Setup({"players", "list", "--config", "points.cfg"});
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("points: solve 7, fail 10, champion 5"), std::string::npos)
        << list.output;
    EXPECT_NE(list.output.find("\nSYSOP "), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("# 1 players"), std::string::npos) << list.output;
    e2e::RunResult missing = Setup({"players", "list", "--config", "nothing.cfg"});
    EXPECT_EQ(missing.status, 1);
}

// Measures only lines that end in a newline; text after the last one is not counted. For
// "ab\nabcd\n" the newlines are at 2 and 7, giving widths of 2 and 7 - 3 = 4, so the result is 4.
size_t WidestLine(const std::string& text) {
    size_t widest = 0, start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        widest = std::max(widest, end - start);
        start = end + 1;
    }
    return widest;
}

// players list fits 80 columns, every field kept (a long puzzle on a line
// of its own); --wide gives one line a player.
TEST_F(Stores, PlayersListFitsEightyColumnsOrOneWideLine) {
    const std::string name = "BARTHOLOMEW Q MONTGOMERYS";  // 25
    const std::string puzzle = "A PUZZLE OF FORTY THREE CHARACTERS AT LAST!";
    ASSERT_EQ(puzzle.size(), 43u);
    PlayerRecord big = fixtures::NewPlayer(name.c_str());
    // The counters are filled to the widest values they are tested with, so that the line width
    // checked below is that of a crowded listing.
    big.solved = 65535;
    big.failed = 65535;
    big.highScore = 9999999;
    big.lettersRight = 99999999;
    big.lettersWrong = 99999999;
    std::memcpy(big.bestPuzzle, puzzle.c_str(), puzzle.size() + 1);
    big.bestPuzzleFails = 65535;
    PlayerRecord small = fixtures::NewPlayer("ANN");
    std::memcpy(small.bestPuzzle, "SHORT ONE", 10);
    small.bestPuzzleFails = 2;
    // Last month's high held by five, each name as long as a name goes.
    std::string head = e2e::PlayerFileHead(120, 34 + 5 * 26);
    head.resize(34 + 5 * 26, '\0');
    // Entries of 26 bytes start at 34, 60, 86, 112 and 138. Only 25 bytes of each are filled, so
    // the zero left by the resize ends each name. The letters run from P to T, which lets each
    // holder be found in the listing.
    for (int i = 0; i < 5; i++) head.replace(34 + i * 26, 25, std::string(25, 'P' + i));
    door_.WriteFile("Gibb.USR", head + fixtures::Bytes(big) + fixtures::Bytes(small));

    e2e::RunResult list = Setup({"players", "list"});
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_LE(WidestLine(list.output), 79u) << list.output;
    EXPECT_NE(list.output.find("\n" + name + " "), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("\n    " + puzzle + " (65535)\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("  SHORT ONE (2)\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("# 2 players"), std::string::npos) << list.output;
    for (char c = 'P'; c < 'P' + 5; c++)
        EXPECT_NE(list.output.find(std::string(25, c)), std::string::npos) << list.output;

    e2e::RunResult wide = Setup({"players", "list", "--wide"});
    ASSERT_EQ(wide.status, 0) << wide.output;
    size_t at = wide.output.find("\n" + name + " ");
    ASSERT_NE(at, std::string::npos) << wide.output;
    // The match begins at the newline before the name, hence the + 1 to start the line and the - 1
    // in its length.
    std::string line = wide.output.substr(at + 1, wide.output.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find(puzzle + " (65535)"), std::string::npos) << line;
    EXPECT_EQ(Setup({"players", "list", "--wide", "--wide"}).status, 1);
}

// A drop-file name carrying terminal sequences reaches the log, Gibb.USR and
// the sysop's listings as text only; the slot listing prints a stored name
// written by hand the same way.
TEST_F(Stores, ControlBytesOfANameDriveNoTerminal) {
    door_.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF", "logPath=door.log"});
    std::string drop;
    // The seventh and eighth lines are the caller's first and last name. The last literal of the
    // name is split before its "c" because a hex escape takes in all hex digits that follow, and
    // would swallow the letter.
    for (const char* line :
         {"TEST BBS", "JANE", "DOE", "COM1", "9600 BAUD,N,8,1", "0", "BOB\x1b]0;OWNED\x07",
          "SMITH\x1b[5i\x0e\x1b"
          "c",
          "SOMEWHERE", "0", "100", "60", "-1"})
        drop += std::string(line) + "\r\n";
    door_.WriteFile("DORINFO1.DEF", drop);
    e2e::StartOptions options;
    options.callerLine = true;
    door_.Start({"gb53.cfg", "/TEST"}, options);
    ASSERT_TRUE(door_.WaitForText(e2e::kCaller, "Choose (4)0")) << door_.ScreenText(e2e::kCaller);
    door_.HangUp();
    EXPECT_EQ(door_.WaitExit(), 1);

    // Cut at 25, trailing blanks trimmed, upper case once stored.
    const std::string shown = "BOB ]0;OWNED  SMITH [5I";
    door_.WriteFile("champ6", Slot("A PUZZLE", "EVE\x1b[6n\x7f"));
    // Line ends and tabs are allowed, since the log uses them. The cast matters where char is
    // signed: bytes from 128 up would be negative there and be taken for control bytes.
    auto controls = [](const std::string& text) {
        for (char c : text)
            if ((static_cast<unsigned char>(c) < 32 && c != '\n' && c != '\r' && c != '\t') ||
                c == 127)
                return true;
        return false;
    };
    std::string log = door_.ReadFile("door.log");
    EXPECT_FALSE(controls(log)) << log;
    EXPECT_NE(log.find("Adding New Player: '" + shown + "'"), std::string::npos) << log;
    std::string users = door_.ReadFile("Gibb.USR");
    ASSERT_EQ(users.size(), 60u + 114u);
    // One character more than the name is compared, so the zero that ends the stored name is
    // checked too.
    EXPECT_EQ(users.substr(60, shown.size() + 1), shown + '\0');
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"players", "list"}, {"slot", "show", "6"}}) {
        e2e::RunResult result = Setup(args);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_FALSE(controls(result.output)) << result.output;
    }
    EXPECT_NE(Setup({"slot", "show", "6"}).output.find("champion=EVE [6n \n"), std::string::npos);
}

// gb53setup players check tells a sound file from a damaged one and changes
// nothing; players repair keeps the damaged file aside and recovers every
// whole record; a call then finds its player.
TEST_F(Stores, SetupChecksAndRepairsADamagedPlayerFile) {
    door_.CreateConfig({"puzzleCount=10"});
    std::string players;
    // SYSOP is among the records so that the local call at the end finds a player to match after
    // the repair.
    for (const char* name : {"ANN", "BOB", "CY", "DEE", "EVE", "SYSOP"})
        players += fixtures::Bytes(fixtures::NewPlayer(name));
    const std::string sound = fixtures::PlayerFileHead() + players;
    door_.WriteFile("Gibb.USR", sound);
    e2e::RunResult check = Setup({"players", "check"});
    EXPECT_EQ(check.status, 0);
    EXPECT_NE(check.output.find("Gibb.USR is sound: 6 players, 1 holders."), std::string::npos)
        << check.output;

    std::string zeroed = sound;
    // Only the 34-byte header is wiped. The holder entry in bytes 34 to 59 stays readable, which
    // is why the check reports one holder recoverable and just 34 bytes lost.
    std::fill(zeroed.begin(), zeroed.begin() + 34, '\0');
    door_.WriteFile("Gibb.USR", zeroed);
    check = Setup({"players", "check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.output.find("Gibb.USR is damaged: its header is not a player file's.\n6 "
                                "players and 1 holders can be recovered, 34 bytes lost."),
              std::string::npos)
        << check.output;
    EXPECT_EQ(door_.ReadFile("Gibb.USR"), zeroed);
    EXPECT_FALSE(door_.Exists("Gibb.LCK")) << "a check takes no lock";

    e2e::RunResult repair = Setup({"players", "repair"});
    EXPECT_EQ(repair.status, 0) << repair.output;
    EXPECT_EQ(repair.output.find("Error"), std::string::npos) << "the tool keeps no log";
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(repair.output, kept,
                                  std::regex("kept as (Gibb\\.USR\\.damaged-[0-9-]+)")))
        << repair.output;
    EXPECT_EQ(door_.ReadFile(kept[1].str()), zeroed);
    // The first 60 bytes are left out because the repair has to make a new header; the records
    // must come through byte for byte.
    EXPECT_EQ(door_.ReadFile("Gibb.USR").substr(60), players);
    EXPECT_EQ(Setup({"players", "check"}).status, 0);
    StartAtMenu();
    Press("2", "Press RETURN:");
    door_.SendKeys(kConsole, "\r");
    AtMenu();
    Leave();
    EXPECT_EQ(door_.ReadFile("Gibb.USR").size(), 60u + 6 * 114u) << "SYSOP found, not added";
}

}  // namespace
