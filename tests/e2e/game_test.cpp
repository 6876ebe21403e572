// The game end to end through the local console of a /LOCAL call (the caller
// SYSOP): the slot prompt, the claim, plays won and lost, the winner's new
// puzzle with the editor's rules and the spell checker, in ANSI and text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;

struct Player {
    std::string name;
    int solved = 0;
    int failed = 0;
    int currentRun = 0;
    int mostInARow = 0;
};

std::string PlayerFile(const std::vector<Player>& players) {
    std::string bytes = e2e::PlayerFileHead();
    for (const Player& p : players) {
        PlayerRecord r = fixtures::NewPlayer(p.name.c_str());
        r.solved = static_cast<uint16_t>(p.solved);
        r.failed = static_cast<uint16_t>(p.failed);
        r.currentRun = static_cast<uint16_t>(p.currentRun);
        r.mostInARow = static_cast<uint16_t>(p.mostInARow);
        bytes += fixtures::Bytes(r);
    }
    return bytes;
}

using Slot = fixtures::SlotLines;

using e2e::FrozenClock;

using e2e::CpuSeconds;

class Game : public ::testing::TestWithParam<bool> {
  protected:
    bool Ansi() const {
        return GetParam();
    }
    void StartAtMenu(const std::vector<std::string>& config = {},
                     const e2e::StartOptions& options = e2e::StartOptions()) {
        std::vector<std::string> fields = {"puzzleCount=5", "solvePoints=20", "failPoints=10",
                                           "champPoints=5", "puzzleLogPath=puzzles.log"};
        fields.insert(fields.end(), config.begin(), config.end());
        door_.CreateConfig(fields);
        if (!door_.Exists("Gibb.USR"))
            door_.WriteFile("Gibb.USR", PlayerFile({{"ALPHA"}, {"SYSOP"}}));
        door_.Start({"gb53.cfg", "/LOCAL", "/TEST", "/S"}, options);
        ASSERT_TRUE(door_.PassStartScreens(kConsole)) << door_.ScreenText(kConsole);
        if (!Ansi()) {
            Press("5", "Use (A)nsi or (T)ext");
            door_.SendKeys(kConsole, "T8");
            AtMenu();
        }
    }
    void AtMenu() {
        ASSERT_TRUE(door_.WaitForText(kConsole, "Enter Choice:")) << Screen();
        door_.WaitIdle();
    }
    void Press(const std::string& keys, const std::string& expected, int timeoutMs = 5000) {
        if (HasFatalFailure()) return;  // the first miss says it all
        door_.SendKeys(kConsole, keys);
        ASSERT_TRUE(door_.WaitForText(kConsole, expected, timeoutMs)) << keys << "\n" << Screen();
        door_.WaitIdle();
    }
    // Menu choice 6: the slot prompt offering `next` for ENTER.
    void ToPrompt(int next) {
        Press("6", "ENTER=Puzzle #" + std::to_string(next));
    }
    void Guess(const std::string& letters, const std::string& expected) {
        if (HasFatalFailure()) return;
        for (size_t i = 0; i + 1 < letters.size(); i++) {
            door_.SendKeys(kConsole, letters.substr(i, 1));
            door_.WaitIdle();
        }
        Press(letters.substr(letters.size() - 1), expected);
    }
    void Leave() {
        Press("7", "Return To BBS");
        door_.SendKeys(kConsole, "Y");
        EXPECT_EQ(door_.WaitExit(), 8);
    }
    void WriteSlot(int n, const Slot& slot) {
        door_.WriteFile("champ" + std::to_string(n), slot.Bytes());
    }
    std::vector<std::string> SlotLines(int n) {
        return e2e::CrLfLines(door_.ReadFile("champ" + std::to_string(n)));
    }
    PlayerRecord Record(const std::string& name) {
        std::string bytes = door_.ReadFile("Gibb.USR");
        for (size_t at = 60; at + sizeof(PlayerRecord) <= bytes.size();
             at += sizeof(PlayerRecord)) {
            PlayerRecord r;
            std::memcpy(&r, &bytes[at], sizeof r);
            if (name == r.name) return r;
        }
        ADD_FAILURE() << "no record of " << name;
        return PlayerRecord{};
    }
    std::string Screen() {
        return door_.ScreenText(kConsole);
    }
    bool OnScreen(const std::string& text) {
        return Screen().find(text) != std::string::npos;
    }
    e2e::Door door_;
};

// ENTER steps through the slots; Q at each introduction leaves the slot as
// it was and uses no play of the day.
TEST_P(Game, EnterStepsThroughTheSlotsAndQLeavesThemAlone) {
    door_.WriteFile("record", "No Body\r\n<none>\r\n00/00/00 at 00:00:00\r\n0\r\n");
    Slot three;
    three.puzzle = "THREE";
    three.timesFailed = "4";
    WriteSlot(3, three);
    StartAtMenu({"puzzleCount=3"});
    for (int n : {1, 2, 3}) {
        ToPrompt(n);
        Press("\r", "Press RETURN - Q To Quit");
        EXPECT_TRUE(OnScreen(" Puzzle #" + std::to_string(n) + " ")) << Screen();
        Press("Q", "ENTER=Puzzle #" + std::to_string(n % 3 + 1));
        EXPECT_EQ(SlotLines(n)[6], "");
        Press("Q", "Enter Choice:");
    }
    EXPECT_EQ(SlotLines(3)[4], "4");
    EXPECT_EQ(door_.ReadFile("today.usr").find("SYSOP"), std::string::npos);
    EXPECT_EQ(int{Record("SYSOP").failed}, 0);
    Leave();
}

// "0", a slot above puzzleCount, a third digit, 'C' after a digit, backspace.
TEST_P(Game, SlotNumbersTyped) {
    StartAtMenu();
    ToPrompt(1);
    Press("0\r", "Enter Choice:");
    ToPrompt(1);
    Press("6\r", "Enter Choice:");
    ToPrompt(1);
    Press("025\r", "Press RETURN - Q To Quit");  // the 5 is ignored
    EXPECT_TRUE(OnScreen(" Puzzle #2 "));
    Press("Q", "ENTER=Puzzle #3");
    Press("3C\b4\r", "Press RETURN - Q To Quit");
    EXPECT_TRUE(OnScreen(" Puzzle #4 "));
    EXPECT_FALSE(OnScreen("Current Champ"));
    Press("Q", "ENTER=Puzzle #5");
    Press("C", "Current Champ");  // the catalog, before any digit
    Press("\r", "ENTER=Puzzle #5");
    Press("Q", "Enter Choice:");
    Leave();
}

// With three plays a day ENTER offers the same slot until its third play
// (today.usr holding today's date already, as after an earlier call).
TEST_P(Game, ThreePlaysADayOfferTheSameSlotAgain) {
    char today[16];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(today, sizeof today, "%m/%d/%y", &local);
    door_.WriteFile("today.usr", std::string(today) + "\r\n1\r\nALPHA\r\n");
    Slot two;
    two.puzzle = "SOMETHING";
    two.playsPerDay = "3";
    WriteSlot(2, two);
    StartAtMenu();
    ToPrompt(1);
    Press("2\r", "Press RETURN - Q To Quit");
    for (int play = 1; play <= 3; play++) {
        Press("\r", "Guess Letter:");
        Press("6", "Do you wish to quit [Y/N]?");
        Press("Y", "Sorry, you missed that one!");
        Press("\r", "ENTER=Puzzle #" + std::to_string(play < 3 ? 2 : 3));
        if (play < 3) Press("\r", "Press RETURN - Q To Quit");
    }
    Press("2\r", "Play again tomorrow.");
    Press("\r", "ENTER=Puzzle #3");
    Press("Q", "Enter Choice:");
    // Quitting counts against the caller and for the champion, not the slot.
    EXPECT_EQ(int{Record("SYSOP").failed}, 3);
    EXPECT_EQ(SlotLines(2)[4], "0");
    Leave();
}

// "LOCK" held by a live node refuses the slot; " LOCK" and "lock" do not.
TEST_P(Game, LockedSlots) {
    Slot locked;
    locked.lock = "LOCK";
    WriteSlot(1, locked);
    Slot spaced;
    spaced.lock = " LOCK";
    WriteSlot(2, spaced);
    Slot lower;
    lower.lock = "lock";
    WriteSlot(3, lower);
    door_.WriteFile("Gibb.LCK", "");
    // This test stands for the node playing slot 1.
    int fd = e2e::HoldLockByte(door_.PathOf("Gibb.LCK"), 101);
    ASSERT_GE(fd, 0);
    StartAtMenu();
    ToPrompt(1);
    Press("1\r", "Sorry, that puzzle is LOCKED");
    EXPECT_TRUE(OnScreen("and is being used by another node."));
    EXPECT_TRUE(OnScreen("Try again in a few minutes."));
    EXPECT_EQ(SlotLines(1)[6], "LOCK");
    Press("\r", "ENTER=Puzzle #2");
    Press("\r", "Press RETURN - Q To Quit");
    EXPECT_EQ(SlotLines(2)[6], "LOCK");  // now locked by the door itself
    Press("Q", "ENTER=Puzzle #3");
    EXPECT_EQ(SlotLines(2)[6], "");
    Press("\r", "Press RETURN - Q To Quit");
    Press("Q", "ENTER=Puzzle #4");
    Press("Q", "Enter Choice:");
    close(fd);
    Leave();
}

TEST_P(Game, TheReigningChampionCannotPlayHisOwnPuzzle) {
    Slot own;
    own.puzzle = "MY OWN PUZZLE";
    own.champion = "SYSOP";
    WriteSlot(1, own);
    StartAtMenu();
    ToPrompt(1);
    Press("\r", "CHAMPION");
    EXPECT_TRUE(OnScreen("\"MY OWN PUZZLE\"")) << Screen();
    EXPECT_TRUE(OnScreen("You are the reigning CHAMPION!!"));
    EXPECT_TRUE(OnScreen("Check back later!"));
    Press("\r", "ENTER=Puzzle #2");
    EXPECT_EQ(SlotLines(1)[6], "");
    EXPECT_EQ(door_.ReadFile("today.usr").find("SYSOP"), std::string::npos);
    Press("Q", "Enter Choice:");
    Leave();
}

// A won play: every place of a letter uncovered, lettersRight once a guess;
// the new puzzle saved; the slot file, the winner's record and the log.
TEST_P(Game, AWonPlayMakesTheCallerChampion) {
    door_.WriteFile("Gibb.USR", PlayerFile({{"ALPHA"}, {"SYSOP", 2, 0, 2, 2}}));
    Slot slot;
    slot.puzzle = "HELLO WORLD";
    slot.champion = "ALPHA";
    slot.timesFailed = "4";
    slot.topic = "Greetings";
    WriteSlot(1, slot);
    StartAtMenu();
    ToPrompt(1);
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Guess Letter:");
    EXPECT_TRUE(OnScreen("\"----- -----\"")) << Screen();
    Guess("L", "--LL- ---L-");
    Guess("ZHEOWR", "HELLO WORL-");
    EXPECT_TRUE(OnScreen(Ansi() ? "" : "1 of 6 misses used"));
    Guess("D", "Congratulations, you solved it!");
    Press("\r", "Enter an acceptable puzzle now");
    EXPECT_TRUE(OnScreen("Now just enter a puzzle and"));
    EXPECT_TRUE(OnScreen("you'll win 20 points!"));
    EXPECT_TRUE(OnScreen("Topic: Greetings"));
    EXPECT_TRUE(OnScreen("-<Spell checker is NOT in effect>-"));
    Press("a new puzzle\r", "Is this correct [Y,N]?");
    Press("Y", "Good Job!");
    std::vector<std::string> lines = SlotLines(1);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "HELLO WORLD");
    EXPECT_EQ(lines[1].size(), 20u);
    EXPECT_EQ(lines[1].substr(8, 4), " at ");
    EXPECT_EQ(lines[2], "A NEW PUZZLE");
    EXPECT_EQ(lines[3], "SYSOP");
    EXPECT_EQ(lines[4], "0");
    EXPECT_EQ(lines[5], "Greetings");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "0");
    EXPECT_EQ(lines[11], "NONE");
    std::string log = door_.ReadFile("puzzles.log");
    EXPECT_EQ(log,
              " Puzzles Entered                                 By Whom          Times Failed\r\n" +
                  std::string(78, '-') + "\r\n\"HELLO WORLD" + std::string(32, ' ') + "\" - ALPHA" +
                  std::string(20, ' ') + " - 4\r\n");
    Press("\r", "ENTER=Puzzle #2");
    Press("Q", "Enter Choice:");
    Leave();
    PlayerRecord me = Record("SYSOP");
    EXPECT_EQ(int{me.solved}, 3);
    EXPECT_EQ(int{me.currentRun}, 3);
    EXPECT_EQ(int{me.mostInARow}, 3);
    EXPECT_EQ(int{me.lettersRight}, 7);  // L, H, E, O, W, R, D
    EXPECT_EQ(int{me.lettersWrong}, 1);
    EXPECT_EQ(int{Record("ALPHA").champScores}, 0);
}

TEST_P(Game, ClaimingAnEmptySlotScoresNothing) {
    StartAtMenu();
    ToPrompt(1);
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Congratulations, you solved it!");  // "<none>" hides no letter
    Press("\r", "Enter an acceptable puzzle now");
    EXPECT_TRUE(OnScreen("Please enter a new puzzle,"));
    EXPECT_TRUE(OnScreen("but it is for no points."));
    Press("FIRST OF ALL\r", "Is this correct [Y,N]?");
    Press("Y", "Good Job!");
    Press("\r", "ENTER=Puzzle #2");
    EXPECT_EQ(SlotLines(1)[2], "FIRST OF ALL");
    EXPECT_NE(
        door_.ReadFile("puzzles.log").find("\"<none>" + std::string(37, ' ') + "\" - No Body"),
        std::string::npos);
    Press("Q", "Enter Choice:");
    Leave();
    EXPECT_EQ(int{Record("SYSOP").solved}, 0);
}

// Six misses: the caller's failure, the champion's credit, the slot's count
// and the record; the answer is not shown.
TEST_P(Game, SixMissesLoseAndSetTheRecord) {
    door_.WriteFile("record", "ALPHA\r\nOLD ONE\r\n11/01/26 at 10:00:00\r\n4\r\n");
    Slot slot;
    slot.puzzle = "SECRET WORD";
    slot.champion = "ALPHA";
    slot.timesFailed = "4";
    WriteSlot(1, slot);
    StartAtMenu();
    ToPrompt(1);
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Guess Letter:");
    Guess("E", "-E--E- ----");
    Guess("ABFGHI", "Sorry, you missed that one!");
    EXPECT_TRUE(OnScreen("You lost 10 and ALPHA"));
    EXPECT_TRUE(OnScreen("just gained 5 points."));
    EXPECT_TRUE(OnScreen(" This puzzle holds the record "));
    EXPECT_TRUE(OnScreen("  for most failed attempts!!  "));
    if (Ansi()) {  // the letters line moved up to row 14, freeing row 15
        EXPECT_EQ(door_.RowText(kConsole, 13).substr(27, 9), "Letters: ");
    }
    EXPECT_FALSE(OnScreen("SECRET")) << Screen();
    Press("\r", "ENTER=Puzzle #2");
    EXPECT_FALSE(OnScreen("SECRET"));
    EXPECT_EQ(SlotLines(1)[4], "5");
    EXPECT_EQ(SlotLines(1)[6], "");
    EXPECT_EQ(e2e::CrLfLines(door_.ReadFile("record"))[1], "SECRET WORD");
    EXPECT_EQ(e2e::CrLfLines(door_.ReadFile("record"))[3], "5");
    Press("Q", "Enter Choice:");
    Leave();
    EXPECT_EQ(int{Record("SYSOP").failed}, 1);
    EXPECT_EQ(int{Record("SYSOP").lettersWrong}, 6);
    EXPECT_EQ(int{Record("ALPHA").champScores}, 1);
    EXPECT_EQ(door_.Out().find("SECRET"), std::string::npos);
}

// The editor: the letter minimum, the maximum counting every character, the
// full field's bell, 'N' to the quit question, the record's puzzle refused.
TEST_P(Game, TheEditorsRules) {
    door_.WriteFile("record", "ALPHA\r\nTAKEN PUZZLE\r\n11/01/26 at 10:00:00\r\n9\r\n");
    Slot slot;
    slot.puzzle = "AB";
    slot.minLetters = "8";
    slot.maxLetters = "14";
    WriteSlot(1, slot);
    StartAtMenu();
    ToPrompt(1);
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Guess Letter:");
    Guess("AB", "Congratulations, you solved it!");
    Press("\r", "Enter an acceptable puzzle now");
    if (Ansi()) {
        EXPECT_TRUE(OnScreen("<Minimum of 8 letters>"));
    }
    // A blank first is dropped; seven letters are too few for RETURN.
    // 8, 9, 0, "#", "-", a control key and an accented letter are no puzzle
    // characters.
    Press(" AB8C,# 9DE0-F\x01\xC3\xA9G", "ABC, DEFG");
    if (Ansi()) {
        EXPECT_TRUE(OnScreen("(ABC, DEFG\xF9"));
    }
    if (Ansi()) {
        door_.SendKeys(kConsole, "\r");
        door_.WaitIdle();
        EXPECT_FALSE(OnScreen("Is this correct"));
    } else {
        Press("\r", "Puzzle must be at least: 8 characters");
        Press("\r", "Enter an acceptable puzzle now");
    }
    // A command's screen comes and goes; the entry stays as it was.
    Press("4", "The puzzle failed most was:");
    Press("\r", "Enter an acceptable puzzle now");
    EXPECT_TRUE(OnScreen("ABC, DEFG")) << Screen();
    size_t mark = door_.Out().size();
    // Fourteen characters fill the field: the last one rings, so does the next.
    Press("HI!JK", "ABC, DEFGHI!JK");
    if (Ansi()) {
        EXPECT_FALSE(OnScreen("<Minimum of 8 letters>"));
    }
    Press("L6", "Do you wish to quit [Y/N]?");
    std::string typed = door_.Out().substr(mark);
    EXPECT_EQ(std::count(typed.begin(), typed.end(), '\a'), 2);
    EXPECT_EQ(typed.find("L"), std::string::npos);
    door_.SendKeys(kConsole, "N");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Do you wish to quit"));
    ASSERT_TRUE(door_.WaitForText(kConsole, "Enter an acceptable puzzle now"));
    door_.WaitIdle();
    EXPECT_TRUE(OnScreen("ABC, DEFGHI!JK")) << Screen();
    for (int i = 0; i < 14; i++) door_.SendKeys(kConsole, "\b");
    door_.WaitIdle();
    Press("TAKEN PUZZLE\r", "Please pick another puzzle.");
    door_.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Please pick another puzzle."));
    ASSERT_TRUE(door_.WaitForText(kConsole, "Enter an acceptable puzzle now"));
    door_.WaitIdle();
    EXPECT_FALSE(OnScreen("TAKEN")) << Screen();
    Press("6", "Do you wish to quit [Y/N]?");
    Press("Y", "ENTER=Puzzle #2");
    // Quitting the entry forfeits the win: the slot stays as it was.
    EXPECT_EQ(SlotLines(1)[2], "AB");
    EXPECT_EQ(SlotLines(1)[4], "0");
    EXPECT_EQ(SlotLines(1)[6], "");
    Press("Q", "Enter Choice:");
    Leave();
    EXPECT_EQ(int{Record("SYSOP").solved}, 0);
    EXPECT_EQ(int{Record("SYSOP").failed}, 0);
}

// The spell checker refuses unknown words with its report, then accepts.
TEST_P(Game, TheSpellCheckerOnScreen) {
    door_.WriteFile("list.txt", "the\nhangman\nrope\nswings\nI\n");
    ASSERT_EQ(door_.Setup({"dictionary", "build", "words.dic", "list.txt"}).status, 0);
    door_.WriteFile("slot.lst", "GALLOWS\r\n");
    Slot slot;
    slot.puzzle = "AB";
    slot.wordList = "slot.lst";
    WriteSlot(1, slot);
    StartAtMenu({"dictionaryPath=words.dic", "spellCheckSlots=1000000000000000000000000",
                 "failedWordsPath=failed.txt"});
    ToPrompt(1);
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Guess Letter:");
    Guess("AB", "Congratulations, you solved it!");
    Press("\r", "-<Spell checker IS in effect>-");
    Press("ONE TWO THREE FOUR FIVE\r", "(And More)");
    EXPECT_TRUE(OnScreen("Unknown Word(s):"));
    EXPECT_TRUE(OnScreen("'ONE'"));
    EXPECT_TRUE(OnScreen("'THREE'"));
    EXPECT_FALSE(OnScreen("'FOUR'"));
    EXPECT_EQ(door_.ReadFile("failed.txt"),
              "These Words Failed The Spell Checker\r\n-\r\n'ONE'\r\n'TWO'\r\n'THREE'\r\n");
    Press("\r", "Enter an acceptable puzzle now");
    // Back in the editor with the entry kept: correct it.
    for (int i = 0; i < 23; i++) door_.SendKeys(kConsole, "\b");
    door_.WaitIdle();
    Press("I SWINGS THE GALLOWS\r", "Is this correct [Y,N]?");
    EXPECT_FALSE(OnScreen("Unknown"));
    Press("Y", "Good Job!");
    EXPECT_EQ(SlotLines(1)[2], "I SWINGS THE GALLOWS");
    std::string out = door_.Out();
    EXPECT_NE(out.find("Please wait.."), std::string::npos);
    Press("\r", "ENTER=Puzzle #2");
    Press("Q", "Enter Choice:");
    Leave();
}

// While the door waits for a guess it sleeps between its passes, and every
// key that is no new letter and no command is dropped without a sound.
TEST_P(Game, TheWaitForAGuessIdlesAndDropsOtherKeys) {
    Slot slot;
    slot.puzzle = "HELLO WORLD";
    slot.champion = "ALPHA";
    WriteSlot(1, slot);
    StartAtMenu();
    ToPrompt(1);
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Guess Letter:");
    Guess("L", "--LL- ---L-");

    double cpuBefore = CpuSeconds(door_.Pid());
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double cpu = CpuSeconds(door_.Pid()) - cpuBefore;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(cpu / wall, 0.05) << "CPU share while waiting for a guess";

    size_t mark = door_.Out().size();
    door_.SendKeys(kConsole, "Ll890 -.!?&*,'\x01\x1b");
    door_.WaitIdle();
    Guess("Z", Ansi() ? "--LL- ---L-" : "1 of 6 misses used");
    std::string after = door_.Out().substr(mark);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 0);
    EXPECT_TRUE(OnScreen("\"--LL- ---L-\"")) << Screen();
    Press("6", "Do you wish to quit [Y/N]?");
    Press("Y", "Sorry, you missed that one!");
    Press("\r", "ENTER=Puzzle #2");
    Press("Q", "Enter Choice:");
    Leave();
    EXPECT_EQ(int{Record("SYSOP").lettersRight}, 1);
    EXPECT_EQ(int{Record("SYSOP").lettersWrong}, 1);
}

// The play's clock, moved by the test: the figure in minutes, then seconds;
// the platform shrinking after 16, 31 and 46 of 60 seconds with a bell each;
// the play lost when 61 whole seconds have passed, not 60.
TEST_P(Game, TheClockOfAPlay) {
    Slot slot;
    slot.puzzle = "TIME WILL TELL";
    slot.champion = "ALPHA";
    slot.timeAllowed = "60";
    WriteSlot(1, slot);
    FrozenClock clock(door_.PathOf("clock"));
    e2e::StartOptions options;
    clock.Options(&options);
    StartAtMenu({}, options);
    ToPrompt(1);
    Press("\r", "Time Allowed: 60 Seconds");
    size_t mark = door_.Out().size();
    Press("\r", "(1   Min Left) Guess Letter:");
    const std::string full = "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xB2\xB2\xB1\xB1\xB0\xB0";
    struct Step {
        int at;  // whole seconds since the play screen
        const char* timer;
        const char* platform;
    } steps[] = {
        {1, "(59  Sec Left)", full.c_str()},
        {15, "(45  Sec Left)", full.c_str()},
        {16, "(44  Sec Left)", "  \xB1\xB1\xB2\xB2\xDB\xB2\xB2\xB1\xB1  "},
        {30, "(30  Sec Left)", "  \xB1\xB1\xB2\xB2\xDB\xB2\xB2\xB1\xB1  "},
        {31, "(29  Sec Left)", "    \xB2\xB2\xDB\xB2\xB2    "},
        {46, "(14  Sec Left)", "    \xB2\xB2 \xB2\xB2    "},
        {60, "(0   Sec Left)", "    \xB2\xB2 \xB2\xB2    "},
    };
    int now = 0;
    for (const Step& step : steps) {
        if (HasFatalFailure()) return;
        clock.Advance(step.at - now);
        now = step.at;
        ASSERT_TRUE(door_.WaitForText(kConsole, step.timer)) << step.at << "\n" << Screen();
        door_.WaitIdle();
        if (Ansi()) {
            EXPECT_EQ(door_.RowText(kConsole, 10).substr(7, 13), step.platform) << step.at;
        }
        EXPECT_FALSE(OnScreen("your time is up")) << step.at;
    }
    clock.Advance(1);
    ASSERT_TRUE(door_.WaitForText(kConsole, "Sorry, but your time is up!")) << Screen();
    door_.WaitIdle();
    std::string play = door_.Out().substr(mark);
    EXPECT_EQ(std::count(play.begin(), play.end(), '\a'), Ansi() ? 3 : 0);
    EXPECT_TRUE(OnScreen("You lost 10 and ALPHA"));
    EXPECT_TRUE(OnScreen("just gained 5 points."));
    EXPECT_EQ(door_.Out().find("TIME WILL TELL"), std::string::npos);
    Press("\r", "ENTER=Puzzle #2");
    EXPECT_EQ(SlotLines(1)[4], "1");
    Press("Q", "Enter Choice:");
    Leave();
    EXPECT_EQ(int{Record("SYSOP").failed}, 1);
    EXPECT_EQ(int{Record("ALPHA").champScores}, 1);
}

// Quitting a play is a loss for the caller and a credit for the champion and
// may set the record with the count plus one, while the slot keeps its count.
// The loss is counted once: a call ending at its "Press RETURN:" adds nothing.
TEST_P(Game, AQuitPlayCountsOnceAndLeavesTheSlotsCount) {
    door_.WriteFile("record", "ALPHA\r\nOLD ONE\r\n11/01/26 at 10:00:00\r\n4\r\n");
    Slot slot;
    slot.puzzle = "QUIT WHILE AHEAD";
    slot.champion = "ALPHA";
    slot.timesFailed = "4";
    WriteSlot(1, slot);
    StartAtMenu();
    ToPrompt(1);
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Guess Letter:");
    Press("7", "Do you wish to quit [Y/N]?");
    EXPECT_TRUE(OnScreen("count as a failed attempt!"));
    Press("Y", "Sorry, you missed that one!");
    EXPECT_TRUE(OnScreen("You lost 10 and ALPHA"));
    EXPECT_TRUE(OnScreen(" This puzzle holds the record "));
    if (Ansi()) {
        EXPECT_TRUE(OnScreen(" Failed: 5 Times"));
    }
    EXPECT_FALSE(OnScreen("QUIT WHILE AHEAD"));
    EXPECT_EQ(e2e::CrLfLines(door_.ReadFile("record"))[3], "5");
    door_.SendKey(kConsole, e2e::Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
    EXPECT_EQ(SlotLines(1)[4], "4");
    EXPECT_EQ(SlotLines(1)[6], "");
    EXPECT_EQ(int{Record("SYSOP").failed}, 1);
    EXPECT_EQ(int{Record("ALPHA").champScores}, 1);
}

// A slot whose numbers are garbage: no time limit, at least 5 letters (the
// minimum read as 0) and at most 10 characters (200 is -56 as a byte).
TEST_P(Game, GarbageSlotNumbersAreClamped) {
    Slot slot;
    slot.puzzle = "AB";
    slot.timeAllowed = "soon";
    slot.minLetters = "junk";
    slot.maxLetters = "200";
    WriteSlot(1, slot);
    StartAtMenu();
    ToPrompt(1);
    Press("\r", "No Time Limit");
    Press("\r", "Guess Letter:");
    Guess("AB", "Congratulations, you solved it!");
    Press("\r", "Enter an acceptable puzzle now");
    EXPECT_TRUE(OnScreen(Ansi() ? "(" + std::string(10, '\xF9') + ")" : "(----------)"))
        << Screen();
    Press("ABCD\r", Ansi() ? "ABCD" : "Puzzle must be at least: 5 characters");
    if (!Ansi()) Press("\r", "Enter an acceptable puzzle now");
    EXPECT_FALSE(OnScreen("Is this correct"));
    Press("EFGHIJKL\r", "Is this correct [Y,N]?");
    Press("Y", "Good Job!");
    EXPECT_EQ(SlotLines(1)[2], "ABCDEFGHIJ");
    Press("\r", "ENTER=Puzzle #2");
    Press("Q", "Enter Choice:");
    Leave();
}

INSTANTIATE_TEST_SUITE_P(Modes, Game, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Ansi" : "Text";
                         });

// The sysop's chat ending at the confirmation counts as 'N' and brings the
// entry screen back over the main menu the chat's end has drawn.
TEST(GameChat, ChatAtTheConfirmationBringsTheEntryBack) {
    e2e::Door door;
    door.CreateConfig({"puzzleCount=5"});
    Slot slot;
    slot.puzzle = "AB";
    door.WriteFile("champ1", slot.Bytes());
    door.WriteFile("Gibb.USR", PlayerFile({{"ALPHA"}, {"SYSOP"}}));
    door.Start({"gb53.cfg", "/LOCAL", "/TEST", "/S"});
    auto press = [&](const std::string& keys, const std::string& expected) {
        door.SendKeys(kConsole, keys);
        ASSERT_TRUE(door.WaitForText(kConsole, expected)) << keys << "\n"
                                                          << door.ScreenText(kConsole);
        door.WaitIdle();
    };
    ASSERT_TRUE(door.WaitForText(kConsole, "Press RETURN:"));
    press("\r", "User Name:");
    press("\r", "Enter Choice:");
    press("6", "ENTER=Puzzle #1");
    press("\r", "Press RETURN - Q To Quit");
    press("\r", "Guess Letter:");
    press("A", "Guess Letter:");
    press("B", "Congratulations, you solved it!");
    press("\r", "Enter an acceptable puzzle now");
    press("A GOOD PUZZLE\r", "Is this correct [Y,N]?");
    door.SendKey(kConsole, e2e::Key::F10);
    ASSERT_TRUE(door.WaitForText(kConsole, ">Chat Mode Engaged...")) << door.ScreenText(kConsole);
    door.WaitIdle();
    door.SendKey(kConsole, e2e::Key::Esc);
    // The chat's end clears the screen for the main menu.
    ASSERT_TRUE(door.WaitForTextGone(kConsole, "Chat Mode")) << door.ScreenText(kConsole);
    door.WaitIdle();
    EXPECT_NE(door.ScreenText(kConsole).find("Enter an acceptable puzzle now"), std::string::npos)
        << door.ScreenText(kConsole);
    EXPECT_NE(door.ScreenText(kConsole).find("(A GOOD PUZZLE\xF9"), std::string::npos)
        << door.ScreenText(kConsole);
    press("\r", "Is this correct [Y,N]?");
    press("Y", "Good Job!");
    EXPECT_EQ(e2e::CrLfLines(door.ReadFile("champ1"))[2], "A GOOD PUZZLE");
    door.SendKey(kConsole, e2e::Key::F8);
    EXPECT_EQ(door.WaitExit(), 0);
}

// The clock sped up five times: the platform shrinks at the quarter, half and
// three-quarter marks with a bell each, and the play is lost by time.
TEST(GameClock, TimeRunsOut) {
    e2e::Door door;
    door.CreateConfig({"puzzleCount=5"});
    Slot slot;
    slot.puzzle = "TIME WILL TELL";
    slot.champion = "ALPHA";
    slot.timeAllowed = "20";
    door.WriteFile("champ1", slot.Bytes());
    door.WriteFile("Gibb.USR", PlayerFile({{"ALPHA"}, {"SYSOP"}}));
    e2e::StartOptions options;
    options.faketime = "+0 x5";
    door.Start({"gb53.cfg", "/LOCAL", "/TEST", "/S"}, options);
    ASSERT_TRUE(door.WaitForText(kConsole, "Press RETURN:"));
    door.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door.WaitForText(kConsole, "User Name:"));
    door.WaitIdle();
    door.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door.WaitForText(kConsole, "Enter Choice:"));
    door.WaitIdle();
    door.SendKeys(kConsole, "6");
    ASSERT_TRUE(door.WaitForText(kConsole, "ENTER=Puzzle #1"));
    door.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door.WaitForText(kConsole, "Time Allowed: 20 Seconds"));
    door.WaitIdle();
    door.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door.WaitForText(kConsole, "Sec Left"));
    ASSERT_TRUE(door.WaitForText(kConsole, "Sorry, but your time is up!", 15000));
    std::string out = door.Out();
    size_t quarter = out.find("  \xB1\xB1\xB2\xB2\xDB\xB2\xB2\xB1\xB1  ");
    size_t half = out.find("    \xB2\xB2\xDB\xB2\xB2    ");
    size_t threeQuarters = out.find("    \xB2\xB2 \xB2\xB2    ");
    size_t lost = out.find("Sorry, but your time is up!");
    ASSERT_NE(quarter, std::string::npos);
    EXPECT_LT(quarter, half);
    EXPECT_LT(half, threeQuarters);
    EXPECT_LT(threeQuarters, lost);
    // One bell for each mark: the bell characters reach the capture file.
    size_t intro = out.find("Time Allowed: 20 Seconds");
    std::string play = out.substr(intro, lost - intro);
    EXPECT_EQ(std::count(play.begin(), play.end(), '\a'), 3);
    // The last second is shown as 0 before the play is lost.
    EXPECT_NE(out.rfind("0  ", lost), std::string::npos);
    EXPECT_EQ(out.find("TIME WILL TELL"), std::string::npos);
    door.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door.WaitForText(kConsole, "ENTER=Puzzle #2"));
    EXPECT_EQ(e2e::CrLfLines(door.ReadFile("champ1"))[4], "1");
}

}  // namespace
