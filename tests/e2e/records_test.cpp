// The screens a caller reads between plays, through the local console of a
// /LOCAL call: statistics, score board, catalog, instructions, display modes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;

// The tests fill this by position, as in {"JULIET", 0, 3} for no solve and three failures, so the
// order of the fields matters. Fields left out keep the defaults below.
struct Player {
    std::string name;
    int solved = 0;
    int failed = 0;
    // A record with false is still written to the file but must not be ranked: KILO, with 8
    // solves, would otherwise stand between BRAVO and CHARLIE.
    bool active = true;
    std::string bestPuzzle = "None";
};

// Gibb.USR of this month with the holder "No One!" and these players.
std::string PlayerFile(const std::vector<Player>& players, int32_t lastMonthHigh = 0,
                       int32_t recordsOffset = 60) {
    // The offset only goes into the head; the records are appended straight after it whatever its
    // value. That lets a test name an offset far beyond the end of the file.
    std::string bytes = e2e::PlayerFileHead(lastMonthHigh, recordsOffset);
    for (const Player& p : players) {
        PlayerRecord r = fixtures::NewPlayer(p.name.c_str(), p.active ? 1 : 0);
        // Copies at most one byte less than the field holds, so a longer name is cut and the
        // field's last byte stays as NewPlayer left it.
        std::strncpy(r.bestPuzzle, p.bestPuzzle.c_str(), sizeof r.bestPuzzle - 1);
        r.solved = static_cast<uint16_t>(p.solved);
        r.failed = static_cast<uint16_t>(p.failed);
        // Last saved on Tuesday, December 22, 2026 at 13:07:05.
        const int16_t lastOn[9] = {5, 7, 13, 22, 11, 126, 2, 355, 0};
        std::memcpy(r.lastOn, lastOn, sizeof lastOn);
        bytes += fixtures::Bytes(r);
    }
    return bytes;
}

// Fills up with spaces on the right but never cuts: text of the full width or more comes back
// unchanged and would shift whatever is joined after it.
std::string Pad(const std::string& text, size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// The bytes of one champN file. The numbers are passed as text because that is how the file stores
// them; a time of "0" is shown as NONE in the catalog.
std::string SlotFile(const std::string& topic, const std::string& champion,
                     const std::string& timeAllowed, const std::string& timesFailed) {
    fixtures::SlotLines slot;
    slot.puzzle = "A PUZZLE";
    slot.champion = champion;
    slot.timesFailed = timesFailed;
    slot.topic = topic;
    slot.timeAllowed = timeAllowed;
    return slot.Bytes();
}

// Drives one door through its local console. Most tests go StartAtMenu, then Press for each
// screen, then AtMenu and Leave. The ASSERT macros in these helpers only leave the helper itself,
// so after a failed wait the test body still runs on and may report follow-up failures.
class Records : public ::testing::Test {
  protected:
    // 20 points a solve, 10 a failure, the caller SYSOP with his record.
    void StartAtMenu(const std::vector<Player>& players,
                     const std::vector<std::string>& config = {}) {
        std::vector<std::string> fields = {"puzzleCount=25", "solvePoints=20", "failPoints=10",
                                           "champPoints=5"};
        // A test's own fields come after the defaults, and a field given twice is expected to take
        // its later value: failPoints=7 from a test replaces the 10 above.
        fields.insert(fields.end(), config.begin(), config.end());
        door_.CreateConfig(fields);
        door_.WriteFile("Gibb.USR", PlayerFile(players));
        door_.Start({"gb53.cfg", "/LOCAL", "/TEST"});
        ASSERT_TRUE(door_.PassStartScreens(kConsole)) << door_.ScreenText(kConsole);
    }
    // Waits for the prompt and then for the output to settle, so that cells read next belong to a
    // finished screen and the next key is not sent into a half-drawn one.
    void AtMenu() {
        ASSERT_TRUE(door_.WaitForText(kConsole, "Enter Choice:")) << door_.ScreenText(kConsole);
        door_.WaitQuiet(kConsole);
    }
    // Menu choice 5, then the keys of the display-mode questions.
    void SwitchTo(const std::string& keys) {
        door_.SendKeys(kConsole, "5");
        ASSERT_TRUE(door_.WaitForText(kConsole, "Use (A)nsi or (T)ext"));
        door_.SendKeys(kConsole, keys);
        // The question has to go before AtMenu looks for the prompt; otherwise a menu prompt still
        // standing from before the switch could satisfy it too early.
        ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Use (A)nsi or (T)ext"));
        AtMenu();
    }
    // Sends the keys and waits for text of the screen they should open. The text must not be on
    // the screen already, or the wait ends before the keys have had any effect.
    void Press(const std::string& keys, const std::string& expected) {
        door_.SendKeys(kConsole, keys);
        ASSERT_TRUE(door_.WaitForText(kConsole, expected)) << door_.ScreenText(kConsole);
        door_.WaitQuiet(kConsole);
    }
    std::string Row(int row) {
        return door_.RowText(kConsole, row);
    }
    // The text at (row, column) of the console, counted from 0.
    std::string At(int row, int column, size_t length) {
        std::string line = Row(row);
        // substr throws when it starts beyond the end of the string, so a row that is too short
        // gives "" and the comparison fails with a readable message instead.
        return line.size() > static_cast<size_t>(column) ? line.substr(column, length) : "";
    }
    e2e::Cell Cell(int row, int column) {
        return door_.CellAt(kConsole, row, column);
    }
    bool RowStartsWith(int row, const std::string& text) {
        return Row(row).compare(0, text.size(), text) == 0;
    }
    // The first row from the top that holds the text, or -1. Tests use the -1 both as a guard
    // before counting rows from the result and as proof that a text is absent.
    int RowOf(const std::string& text) {
        for (int row = 0; row < 25; ++row)
            if (Row(row).find(text) != std::string::npos) return row;
        return -1;
    }
    // Meant for Out(), which keeps what earlier screens sent: a count of 0 shows that a text never
    // appeared, where RowOf only shows that it is not there now.
    static size_t Count(const std::string& haystack, const std::string& needle) {
        size_t n = 0;
        for (size_t at = haystack.find(needle); at != std::string::npos;
             at = haystack.find(needle, at + 1))
            ++n;
        return n;
    }
    // Ends the call from the menu. The exit status 8 also shows that the screens before it
    // returned control to the menu in working order.
    void Leave() {
        door_.SendKeys(kConsole, "7");
        ASSERT_TRUE(door_.WaitForText(kConsole, "Return To BBS"));
        door_.SendKeys(kConsole, "Y");
        EXPECT_EQ(door_.WaitExit(), 8);
    }

    e2e::Door door_;
};

// Eleven players: SYSOP in the middle, a negative score, a tie for the top.
std::vector<Player> ElevenPlayers() {
    return {{"ALPHA", 9}, {"BRAVO", 9}, {"CHARLIE", 7},   {"DELTA", 6},
            {"SYSOP", 5}, {"ECHO", 4},  {"FOXTROT", 3},   {"GOLF", 2},
            {"HOTEL", 1}, {"INDIA", 0}, {"JULIET", 0, 3}, {"KILO", 8, 0, false}};
}

TEST_F(Records, StatisticsCardInAnsi) {
    // A new player: his record is added with an all-zero last call.
    StartAtMenu({{"ALPHA", 3, 1, true, "THE BEST ONE"}});
    Press("2", "User Name:");
    // Frame in dark grey, labels in white, values in red.
    EXPECT_EQ(At(1, 6, 3), "\xC9\xCD\xCD");
    // Colours are the numbers of the 16-colour text palette: 8 is the dark grey of the frame, 7
    // the label and 4 the red of a value.
    EXPECT_EQ(Cell(1, 6).fg, 8);
    EXPECT_EQ(At(17, 4, 4), "\xDB\xDB\xC8\xCD");
    EXPECT_EQ(At(18, 4, 68), std::string(68, '\xDB'));
    EXPECT_EQ(At(2, 73, 1), "\xBA");
    EXPECT_EQ(At(3, 7, 13), "  User Name: ");
    EXPECT_EQ(Cell(3, 9).fg, 7);
    // The underscore after a value is part of the expectation: it pins where the value ends, so
    // "0_" further down would not match a longer number.
    EXPECT_EQ(At(3, 20, 6), "SYSOP_");
    EXPECT_EQ(Cell(3, 20).fg, 4);
    EXPECT_EQ(At(3, 58, 2), "0_");
    // Each part is a zero of the time fields put into words: weekday 0 is Sun, month 0 is Jan, day
    // 0 stays 00, year 0 is 1900 and hour 0 is 12 AM.
    EXPECT_EQ(At(5, 20, 28), "Sun; Jan 00, 1900  12:00 AM_");
    // ALPHA has 3 * 20 - 1 * 10 = 50 points and the new player 0, hence second place.
    EXPECT_EQ(At(5, 58, 4), "2nd_");
    EXPECT_EQ(At(7, 25, 2), "0_");
    EXPECT_EQ(At(11, 22, 5), "None_");
    // With nothing solved and nothing failed there is no total to divide by; both percentages must
    // come out as 00%.
    EXPECT_EQ(At(15, 25, 4), "00%_");
    EXPECT_EQ(At(15, 67, 4), "00%_");
    EXPECT_EQ(At(20, 33, 13), "Press RETURN:");
    EXPECT_EQ(Cell(20, 33).fg, 2);
    // Keys other than RETURN are ignored.
    door_.SendKeys(kConsole, "x ");
    // An ignored key leaves no mark to wait for, so the test lets the output settle and then
    // checks that the card still stands.
    door_.WaitQuiet(kConsole);
    EXPECT_EQ(RowOf("User Name:"), 3);
    door_.SendKeys(kConsole, "\r");
    AtMenu();
    Leave();
}

TEST_F(Records, StatisticsAsTextOnEightyAndFortyColumns) {
    StartAtMenu({{"SYSOP", 3, 1, true, "A VERY LONG PUZZLE OF THE SYSOP"}});
    for (const char* keys : {"T8", "T4"}) {
        SCOPED_TRACE(keys);
        bool narrow = keys[1] == '4';
        std::string indent(narrow ? 5 : 25, ' ');
        SwitchTo(keys);
        Press("2", "Press RETURN:");
        // The text screens are checked by distance from the name line, not by fixed rows, so lines
        // above it do not matter.
        int name = RowOf("Name: SYSOP");
        ASSERT_GE(name, 0);
        EXPECT_NE(Row(name + 1).find("Laston: Tue; Dec 22, 2026  01:07 PM"), std::string::npos);
        // The heading has 13 letters and is centred by taking half of that, rounded up to 7, from
        // the middle: 20 - 7 = 13 and 40 - 7 = 33.
        EXPECT_EQ(Row(name + 3).find("Current Stats"), narrow ? 13u : 33u);
        EXPECT_TRUE(RowStartsWith(name + 5, indent + "Puzzles Solved:      3 "));
        EXPECT_TRUE(RowStartsWith(name + 6, indent + "Puzzles Failed:      1 "));
        // 3 solves * 20 - 1 failure * 10 = 50.
        EXPECT_TRUE(RowStartsWith(name + 8, indent + "Score:               50 "));
        EXPECT_TRUE(RowStartsWith(name + 9, indent + "Rank: 1st "));
        // On 40 columns the indent of 5 and the label of 13 leave 22 places, too few for the 31
        // characters of the name, so it is expected only up to "OF".
        std::string best = narrow ? "A VERY LONG PUZZLE OF" : "A VERY LONG PUZZLE OF THE SYSOP";
        EXPECT_TRUE(RowStartsWith(name + 14, indent + "Best Puzzle: " + best + " "));
        door_.SendKeys(kConsole, "\r");
        AtMenu();
    }
    Leave();
}

TEST_F(Records, ScoreBoardOfElevenPagesInAnsi) {
    StartAtMenu(ElevenPlayers());
    Press("3", "-Press Any Key-");
    // The heading's own line feed, its line end and two more: the holders
    // start four rows down.
    int high = RowOf("Last Month's High (0) By:");
    ASSERT_GE(high, 0);
    EXPECT_EQ(RowOf("No One!"), high + 4);
    // OUT. has them as a caller gets them: the heading's own bare LF, then CR LFs.
    EXPECT_NE(door_.Out().find("Last Month's High (0) By:\n\r\n\r\n\r\n\x1b["), std::string::npos);
    Press(" ", "-Press Any Key - (Q) to quit-");
    EXPECT_EQ(RowOf("H I G H   S C O R E S"), 4);
    EXPECT_TRUE(Cell(4, 29).blink);
    EXPECT_EQ(At(6, 1, 6), " RANK ");
    EXPECT_EQ(Cell(6, 2).bg, 1);
    EXPECT_EQ(At(5, 1, 3), "\xCD\xCD\xCD");
    // Rows 9 to 18: ranks 1, 1, 2, ... with the caller's name on the blue bar.
    EXPECT_EQ(At(8, 0, 39), "  #1    " + Pad("ALPHA", 20) + " 12-22-2026");
    EXPECT_EQ(At(9, 0, 7), "  #1   ");
    EXPECT_EQ(At(10, 0, 7), "  #2   ");
    EXPECT_TRUE(Cell(8, 8).blink);
    EXPECT_TRUE(Cell(8, 68).blink);  // the points of rank 1
    EXPECT_FALSE(Cell(10, 8).blink);
    int sysop = RowOf("SYSOP");
    ASSERT_EQ(sysop, 12);
    EXPECT_EQ(Cell(sysop, 8).bg, 1);
    EXPECT_EQ(Cell(sysop, 27).bg, 1);  // the bar covers the padding
    EXPECT_EQ(Cell(sysop - 1, 8).bg, 0);
    EXPECT_EQ(Cell(sysop - 1, 8).fg, 13);
    EXPECT_EQ(At(sysop, 41, 30), Pad("5", 7) + Pad("0", 7) + Pad("0", 6) + "100% " + "  " + "100");
    EXPECT_EQ(Cell(sysop, 68).fg, 14);
    EXPECT_EQ(RowOf("-Press Any Key - (Q) to quit-"), 19);
    // The second page is drawn over the first: heads kept, the old rows blanked.
    Press(" ", "-Press Any Key-");
    EXPECT_EQ(RowOf("H I G H   S C O R E S"), 4);
    EXPECT_EQ(At(8, 0, 15), "  #10   JULIET ");
    EXPECT_EQ(Cell(8, 68).fg, 11);  // -30 in cyan
    EXPECT_EQ(At(8, 68, 3), "-30");
    for (int row = 9; row <= 18; ++row)
        EXPECT_EQ(Row(row).find_first_not_of(' '), std::string::npos) << row;
    EXPECT_EQ(At(19, 32, 15), "-Press Any Key-");
    door_.SendKeys(kConsole, " ");
    AtMenu();
    Leave();
}

TEST_F(Records, ScoreBoardOfExactlyTenHasNoPagingPrompt) {
    std::vector<Player> players = ElevenPlayers();
    // Ten active players remain. KILO is still in the file but inactive, and must not count as an
    // eleventh who would call for a second page.
    players.erase(players.begin() + 10);  // JULIET
    StartAtMenu(players);
    Press("3", "-Press Any Key-");
    Press(" ", "H I G H");
    // The tenth player fills the last row of the page: 8 + 9 = 17.
    EXPECT_EQ(RowOf("INDIA"), 17);
    EXPECT_EQ(At(19, 32, 15), "-Press Any Key-");
    // Looks through all the output, since a prompt shown briefly and then overwritten would no
    // longer be on the screen.
    EXPECT_EQ(Count(door_.Out(), "(Q) to quit"), 0u);
    door_.SendKeys(kConsole, " ");
    AtMenu();
    Leave();
}

// "Please Wait" is on the screen while the ranking waits for the player
// file (held here by another node), not only after it.
TEST_F(Records, ScoreBoardSaysPleaseWaitBeforeTheRankingPass) {
    StartAtMenu(ElevenPlayers());
    // Stands in for another node: the lock on this byte lasts as long as the descriptor is open.
    // It is taken only once the door is at its menu, so the start screens are not held up.
    int held = e2e::HoldLockByte(door_.PathOf("Gibb.LCK"), 0);
    ASSERT_GE(held, 0);
    door_.SendKeys(kConsole, "3");
    EXPECT_TRUE(door_.WaitForText(kConsole, "Please Wait", 3000)) << door_.ScreenText(kConsole);
    // The prompt must stay away while the lock is held; if it came, the ranking would have been
    // done without waiting for the other node.
    EXPECT_FALSE(door_.WaitForText(kConsole, "-Press Any Key-", 300));
    // Closing the descriptor gives up the lock and lets the ranking go on.
    close(held);
    Press(" ", "-Press Any Key-");
    door_.SendKeys(kConsole, "q");
    AtMenu();
    Leave();
}

TEST_F(Records, ScoreBoardQuitAtThePagingPrompt) {
    StartAtMenu(ElevenPlayers());
    Press("3", "-Press Any Key-");
    Press(" ", "(Q) to quit");
    door_.SendKeys(kConsole, "Q");
    AtMenu();
    // JULIET is the only player of the second page, so her absence shows that Q stopped the board
    // before that page was drawn.
    EXPECT_EQ(RowOf("JULIET"), -1);
    // Only the high page said "-Press Any Key-": no closing prompt.
    EXPECT_EQ(Count(door_.Out(), "-Press Any Key-"), 1u);
    Leave();
}

TEST_F(Records, ScoreBoardTextPagesEachWithTheirHeads) {
    StartAtMenu(ElevenPlayers());
    SwitchTo("T8");
    Press("3", "-Press Any Key-");
    Press(" ", "(Q) to quit");
    int head = RowOf(" RANK   NAME");
    ASSERT_GE(head, 0);
    EXPECT_EQ(Row(head - 1), " " + std::string(78, '-') + " ");
    EXPECT_EQ(Row(head + 2).substr(0, 12), "  #1    ALPH");
    // 9 solves * 20 = 180 points.
    EXPECT_EQ(Row(head + 2).substr(68, 4), "180 ");
    Press(" ", "-Press Any Key-");
    EXPECT_GE(RowOf("H I G H   S C O R E S"), 0);
    head = RowOf(" RANK   NAME");
    ASSERT_GE(head, 0);
    EXPECT_EQ(Row(head + 2).substr(0, 15), "  #10   JULIET ");
    // Unlike the ANSI board, which redraws rows in place, the text board's second page leaves
    // nothing of the first on the screen.
    EXPECT_EQ(RowOf("ALPHA"), -1);
    door_.SendKeys(kConsole, " ");
    AtMenu();
    // Forty columns: the short head and rows.
    SwitchTo("T4");
    Press("3", "-Press Any Key-");
    Press(" ", "(Q) to quit");
    head = RowOf("RANK NAME          DATE  #SOLVED  PTS ");
    ASSERT_GE(head, 0);
    // The narrow row gives the name 14 places instead of 20 and drops the year from the date.
    EXPECT_TRUE(
        RowStartsWith(head + 2, " 1    " + Pad("ALPHA", 14) + "12-22 " + Pad("9", 7) + "180 "));
    door_.SendKeys(kConsole, "q");
    AtMenu();
    Leave();
}

class Catalog : public Records {
  protected:
    void WriteSlots() {
        // Slot 25 has no file yet; slot 24's is empty.
        door_.WriteFile("champ24", "");
        // Each slot gets values that can be told apart on the screen. Slot 3 alone has a time
        // limit, and the failures are n % 7, so slot 3 shows 3.
        for (int n = 1; n <= 23; ++n) {
            std::string topic = "Topic " + std::to_string(n);
            if (n == 1) topic = "SIXTEEN LETTERS!";  // 16: cut to 14 on 40 columns
            if (n == 2) topic = "FIFTEEN LETTERS";   // 15: whole
            door_.WriteFile("champ" + std::to_string(n),
                            SlotFile(topic, "CHAMP" + std::to_string(n), n == 3 ? "90" : "0",
                                     std::to_string(n % 7)));
        }
    }
    void OpenCatalog() {
        Press("6", "Puzzle # to attempt");
        Press("C", "(Q) to quit");
    }
};

TEST_F(Catalog, TwentyFiveSlotsOnThreePages) {
    WriteSlots();
    StartAtMenu({{"SYSOP"}});
    OpenCatalog();
    // Number, topic and champion take 3 + 27 + 30 = 60 places from column 3, which puts the time
    // at column 63; slot 3 is checked there below.
    EXPECT_EQ(At(5, 3, 64), "1  " + Pad("SIXTEEN LETTERS!", 27) + Pad("CHAMP1", 30) + "NONE");
    EXPECT_EQ(Cell(5, 6).fg, 14);
    EXPECT_EQ(At(7, 63, 4), "90  ");
    EXPECT_EQ(At(7, 72, 1), "3");
    EXPECT_EQ(Cell(7, 72).fg, 4);
    // Ten slots fill a page from row 5 to row 14. Twenty-five slots thus make pages of 10, 10 and
    // 5, and slot 25 lands on row 9 of the third.
    EXPECT_EQ(At(14, 3, 12), "10 Topic 10 ");
    EXPECT_EQ(At(17, 25, 29), "-Press Any Key - (Q) to quit-");
    Press(" ", "Topic 20");
    EXPECT_EQ(At(5, 3, 12), "11 Topic 11 ");
    EXPECT_EQ(At(17, 25, 29), "-Press Any Key - (Q) to quit-");
    Press(" ", "Topic 23");
    EXPECT_EQ(At(7, 3, 12), "23 Topic 23 ");
    EXPECT_EQ(At(9, 3, 64), "25 " + Pad("General", 27) + Pad("No Body", 30) + "NONE");
    EXPECT_EQ(At(9, 72, 1), "0");
    const std::string created =
        "<none>\r\n00/00/00 at 00:00:00\r\n<none>\r\nNo "
        "Body\r\n0\r\nGeneral\r\n\r\n0\r\n1\r\n8\r\n25\r\n";
    // Showing the page is enough to create the files: the empty one and the missing one must both
    // end up with the same default contents.
    EXPECT_EQ(door_.ReadFile("champ24"), created);
    EXPECT_EQ(door_.ReadFile("champ25"), created);
    EXPECT_EQ(At(17, 32, 15), "-Press Any Key-");
    EXPECT_EQ(RowOf("(Q) to quit"), -1);
    door_.SendKeys(kConsole, " ");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Topic 23"));
}

TEST_F(Catalog, FortyColumnsCutLongTopics) {
    WriteSlots();
    StartAtMenu({{"SYSOP"}});
    SwitchTo("T4");
    OpenCatalog();
    EXPECT_GE(RowOf("#  Topic            Current Champ  "), 0);
    // A topic of more than 15 characters is cut to 14, not 15. With the spaces after it, 14 + 3 or
    // 15 + 2, each topic fills 17 places and the champions line up.
    EXPECT_GE(RowOf("1  SIXTEEN LETTER   CHAMP1"), 0);
    EXPECT_EQ(RowOf("SIXTEEN LETTERS"), -1);
    EXPECT_GE(RowOf("2  FIFTEEN LETTERS  CHAMP2"), 0);
    door_.SendKeys(kConsole, "q");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "(Q) to quit"));
    door_.WaitQuiet(kConsole);
    // Leaving with q at the paging prompt must skip the closing prompt, so it may not occur
    // anywhere in the output.
    EXPECT_EQ(Count(door_.Out(), "-Press Any Key-"), 0u);
}

// A header whose records start beyond the end of the file: the call goes on
// without a record and writes nothing into the file; the rank and the score
// board show what they can (no one ranked) and return.
// A player file whose records offset lies outside it, found at the start:
// kept aside as it was, its players recovered, the screens read the new file.
TEST_F(Records, RecordsOffsetOutsideTheFileIsRepairedAndKeptAside) {
    door_.CreateConfig({"solvePoints=20", "logPath=gb53.log"});
    const std::string file = PlayerFile({{"ALPHA", 3}, {"SYSOP", 1}}, 77, 1000000);
    door_.WriteFile("Gibb.USR", file);
    door_.Start({"gb53.cfg", "/LOCAL", "/TEST"});
    ASSERT_TRUE(door_.WaitForText(kConsole, "Press RETURN:"));
    door_.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door_.WaitForText(kConsole, "User Name:"));
    door_.WaitQuiet(kConsole);
    door_.SendKeys(kConsole, "\r");
    AtMenu();
    Press("3", "-Press Any Key-");
    EXPECT_GE(RowOf("Last Month's High (77) By:"), 0);
    door_.SendKeys(kConsole, " ");
    ASSERT_TRUE(door_.WaitForTextAt(kConsole, 19, 32, "-Press Any Key-"))
        << door_.ScreenText(kConsole);
    door_.WaitQuiet(kConsole);
    EXPECT_GE(RowOf("ALPHA"), 0) << door_.ScreenText(kConsole);
    door_.SendKeys(kConsole, " ");
    AtMenu();
    Leave();
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(door_.Dir()))
        if (entry.path().filename().string().rfind("Gibb.USR.damaged-", 0) == 0)
            kept = entry.path().filename().string();
    ASSERT_NE(kept, "");
    EXPECT_EQ(door_.ReadFile(kept), file);
    std::string now = door_.ReadFile("Gibb.USR");
    EXPECT_EQ(now.size(), 60u + 2 * 114u);
    EXPECT_EQ(now.substr(60, 5), "ALPHA");
    EXPECT_NE(door_.ReadFile("gb53.log").find("2 players and 1 holders recovered"),
              std::string::npos);
}

// Another node rewrites Gibb.USR in place, shorter, while the score board
// waits at its high page: the rows whose records are gone are left out, the
// screen ends as usual, and the next screens read the file as it is now.
TEST_F(Records, PlayerFileShrunkBetweenTwoReadsNeverCrashesAScreen) {
    StartAtMenu(ElevenPlayers());
    Press("3", "Last Month's High");
    // The board is already at its high page, so the ranking was made from eleven players while the
    // rows are drawn from a file that now holds three.
    door_.WriteFile("Gibb.USR", PlayerFile({{"ALPHA", 9}, {"BRAVO", 9}, {"CHARLIE", 7}}));
    door_.SendKeys(kConsole, " ");
    ASSERT_TRUE(door_.WaitForText(kConsole, "H I G H")) << door_.ScreenText(kConsole);
    ASSERT_TRUE(door_.WaitForText(kConsole, "-Press Any Key-"));
    door_.WaitQuiet(kConsole);
    EXPECT_EQ(At(8, 0, 13), "  #1    ALPHA");
    EXPECT_EQ(At(9, 0, 13), "  #1    BRAVO");
    EXPECT_EQ(At(10, 0, 15), "  #2    CHARLIE");
    for (const char* gone : {"DELTA", "ECHO", "JULIET"}) EXPECT_EQ(RowOf(gone), -1) << gone;
    // Eleven players had been ranked, but with only three rows left there is no second page to
    // offer.
    EXPECT_EQ(RowOf("(Q) to quit"), -1) << door_.ScreenText(kConsole);
    EXPECT_EQ(At(19, 32, 15), "-Press Any Key-");
    door_.SendKeys(kConsole, " ");
    AtMenu();
    // The caller's record was gone as well: it is written back, and ranked.
    Press("2", "Press RETURN:");
    // SYSOP comes back with his 5 solves, 100 points. ALPHA and BRAVO share first place with 180
    // and CHARLIE is second with 140, so he is third.
    EXPECT_EQ(At(5, 58, 4), "3rd_");
    door_.SendKeys(kConsole, "\r");
    AtMenu();
    Leave();
    EXPECT_NE(door_.ReadFile("Gibb.USR").find("SYSOP"), std::string::npos);
}

TEST_F(Records, InstructionsQuitOnTheFirstPageKeepsTheMenuPicture) {
    StartAtMenu({{"SYSOP"}});
    // A piece of the menu picture, taken before the instructions cover it, to compare with what
    // stands there afterwards.
    std::string beam = At(5, 13, 3);
    Press("1", "Instructions (Page 1 of 3)");
    EXPECT_EQ(At(9, 22, 39), "Gibbetron! * Instructions (Page 1 of 3)");
    EXPECT_TRUE(Cell(9, 22).blink);
    EXPECT_EQ(At(11, 25, 36), " The  rules are  simple!  You  guess");
    EXPECT_EQ(Cell(11, 26).fg, 12);
    door_.SendKeys(kConsole, "q");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Instructions (Page"));
    AtMenu();
    EXPECT_EQ(RowOf("rules are"), -1);
    EXPECT_EQ(At(5, 13, 3), beam);
    // Pins the piece itself; without this the comparison above would also pass if both readings
    // were blank.
    EXPECT_EQ(beam, "\xD5\xCD\xCD");
    EXPECT_GE(RowOf("Play Gibbetron"), 0);
    Leave();
}

TEST_F(Records, InstructionsShowTheConfiguredPoints) {
    StartAtMenu({{"SYSOP"}}, {"failPoints=7", "champPoints=12345"});
    Press("1", "(Page 1 of 3)");
    Press(" ", "MORE than 5 times");
    EXPECT_EQ(At(9, 22, 39), "Gibbetron! * Instructions (Page 2 of 3)");
    Press(" ", "solving a puzzle");
    // Each number is right-aligned to the same width, so a line stays 36 characters long: seven
    // spaces before 20, eight before 7 and four before 12345.
    EXPECT_EQ(At(14, 25, 36), "solving a puzzle, you gain       20.");
    EXPECT_EQ(At(15, 25, 36), "A failed attempt takes        7 from");
    EXPECT_EQ(At(16, 25, 36), "you and gives    12345 to the champ.");
    EXPECT_EQ(At(18, 34, 15), "-Press Any Key-");
    door_.SendKeys(kConsole, " ");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "solving a puzzle"));
    AtMenu();
    // On text, two pages, the points on the second.
    SwitchTo("T8");
    Press("1", "(Page 1 of 2)");
    Press(" ", "(Page 2 of 2)");
    EXPECT_GE(RowOf("solving a puzzle, you gain       20."), 0);
    door_.SendKeys(kConsole, " ");
    AtMenu();
    Leave();
}

TEST_F(Records, DisplayModesSwitchAtOnce) {
    StartAtMenu({{"SYSOP"}});
    door_.SendKeys(kConsole, "5");
    ASSERT_TRUE(door_.WaitForText(kConsole, "Use (A)nsi or (T)ext? "));
    door_.SendKeys(kConsole, "xT");  // 'x' is ignored
    ASSERT_TRUE(door_.WaitForText(kConsole, "Do you need (4)0 or (8)0 columns? "));
    // Neither 4 nor 8, so the question must stay open until the next key answers it.
    door_.SendKeys(kConsole, "9");
    door_.SendKeys(kConsole, "4");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Do you need"));
    AtMenu();
    // The text menu, centred on 40 columns: 20 - 17/2 rounded up = 11.
    int item = RowOf("1) Instructions");
    ASSERT_GE(item, 0);
    EXPECT_EQ(Row(item).find("1) Instructions"), 11u);
    // Marks the end of the output so far; only what the switch back to ANSI sends is searched for
    // the coloured message.
    size_t before = door_.Out().size();
    // ANSI needs no second answer: the question about columns belongs to text only.
    SwitchTo("A");
    EXPECT_GE(RowOf("Play Gibbetron"), 0);
    EXPECT_EQ(At(5, 13, 1), "\xD5");
    std::string after = door_.Out().substr(before);
    EXPECT_NE(after.find("\x1b[31;40;1mColor Graphics Engaged"), std::string::npos);
    Leave();
}

}  // namespace
