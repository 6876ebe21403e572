// gb53setup slot seed: a fresh folder gets real puzzles, played by the real
// door; slots holding a puzzle stay as they are unless named with --replace;
// each seeded puzzle keeps to its slot's letter limits and no two match.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;

int Letters(const std::string& puzzle) {
    int letters = 0;
    for (char c : puzzle)
        if (c >= 'A' && c <= 'Z') letters++;
    return letters;
}

class Seed : public ::testing::Test {
  protected:
    std::vector<std::string> SlotLines(int n) {
        return e2e::CrLfLines(door_.ReadFile("champ" + std::to_string(n)));
    }
    void Press(const std::string& keys, const std::string& expected) {
        if (HasFatalFailure()) return;
        door_.SendKeys(kConsole, keys);
        ASSERT_TRUE(door_.WaitForText(kConsole, expected)) << keys << "\n"
                                                           << door_.ScreenText(kConsole);
        door_.WaitQuiet(kConsole, 150);
    }
    e2e::Door door_;
};

// The sysop's first steps: create, seed, and a local call that plays slot 1
// and loses it to six misses.
TEST_F(Seed, AFreshFolderPlaysARealPuzzleInSlotOne) {
    door_.CreateConfig({});
    e2e::RunResult seeded = door_.Setup({"slot", "seed"});
    ASSERT_EQ(seeded.status, 0) << seeded.output;
    std::set<std::string> puzzles;
    for (int n = 1; n <= 25; n++) {
        std::vector<std::string> lines = SlotLines(n);
        ASSERT_EQ(lines.size(), 12u) << "champ" << n;
        EXPECT_NE(lines[2], "<none>");
        EXPECT_TRUE(puzzles.insert(lines[2]).second) << "seeded twice: " << lines[2];
        EXPECT_GE(Letters(lines[2]), 8) << lines[2];
        EXPECT_LE(lines[2].size(), 25u) << lines[2];
        EXPECT_NE(lines[3], "No Body");
        EXPECT_EQ(lines[4], "0");
        // The answer is not printed: the sysop may want to play it too.
        EXPECT_EQ(seeded.output.find(lines[2]), std::string::npos);
    }
    const std::string puzzle = SlotLines(1)[2];
    std::string misses;
    for (char c = 'A'; c <= 'Z' && misses.size() < 6; c++)
        if (puzzle.find(c) == std::string::npos) misses += c;
    ASSERT_EQ(misses.size(), 6u) << puzzle;

    door_.Start({"gb53.cfg", "/LOCAL", "/S"});
    ASSERT_TRUE(door_.PassStartScreens(kConsole)) << door_.ScreenText(kConsole);
    Press("6", "ENTER=Puzzle #1");
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Guess Letter:");
    for (size_t i = 0; i + 1 < misses.size(); i++) {
        door_.SendKeys(kConsole, misses.substr(i, 1));
        door_.WaitQuiet(kConsole, 100);
    }
    Press(misses.substr(5), "Sorry, you missed that one!");
    EXPECT_NE(door_.ScreenText(kConsole).find("You lost 10 and " + SlotLines(1)[3]),
              std::string::npos)
        << door_.ScreenText(kConsole);
    Press("\r", "ENTER=Puzzle #2");
    Press("Q", "Enter Choice:");
    Press("7", "Return To BBS");
    door_.SendKeys(kConsole, "Y");
    EXPECT_EQ(door_.WaitExit(), 8);
    EXPECT_EQ(SlotLines(1)[2], puzzle);
    EXPECT_EQ(SlotLines(1)[4], "1");
}

TEST_F(Seed, KeepsRealPuzzlesAndEachSlotsLimits) {
    door_.CreateConfig();
    fixtures::SlotLines real;
    real.puzzle = "SECRET WORD";
    real.champion = "ANN";
    door_.WriteFile("champ2", real.Bytes());
    ASSERT_EQ(door_.Setup({"slot", "set", "3", "puzzleMinLetters=3", "puzzleMaxLetters=6"}).status,
              0);
    ASSERT_EQ(
        door_.Setup({"slot", "set", "4", "puzzleMinLetters=26", "puzzleMaxLetters=43"}).status, 0);

    // Every empty slot: slot 2 is left alone, slot 3 gets a short puzzle.
    e2e::RunResult all = door_.Setup({"slot", "seed", "1", "3"});
    ASSERT_EQ(all.status, 0) << all.output;
    all = door_.Setup({"slot", "seed"});
    EXPECT_EQ(all.status, 0) << all.output;
    EXPECT_NE(all.output.find("slot 2 keeps its puzzle"), std::string::npos) << all.output;
    EXPECT_EQ(door_.ReadFile("champ2"), real.Bytes());
    EXPECT_LE(SlotLines(3)[2].size(), 6u) << SlotLines(3)[2];
    EXPECT_GE(Letters(SlotLines(3)[2]), 3) << SlotLines(3)[2];
    EXPECT_GE(Letters(SlotLines(4)[2]), 26) << SlotLines(4)[2];

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"slot", "seed", "2"}, 1, "slot 2 holds a puzzle; give --replace"},
        {{"slot", "seed", "--replace"}, 1, "--replace needs the numbers"},
        {{"slot", "seed", "26"}, 1, "expected a slot number from 1 to 25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        e2e::RunResult r = door_.Setup(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(door_.ReadFile("champ2"), real.Bytes());
    }
    // No built-in puzzle has 38 letters.
    ASSERT_EQ(
        door_.Setup({"slot", "set", "5", "puzzleMinLetters=38", "puzzleMaxLetters=43"}).status, 0);
    e2e::RunResult none = door_.Setup({"slot", "seed", "--replace", "5"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("no built-in puzzle"), std::string::npos) << none.output;

    // Asked by name: the old puzzle becomes the last one, the new one
    // matches no other slot.
    e2e::RunResult replaced = door_.Setup({"slot", "seed", "--replace", "2"});
    ASSERT_EQ(replaced.status, 0) << replaced.output;
    std::vector<std::string> lines = SlotLines(2);
    EXPECT_EQ(lines[0], "SECRET WORD");
    EXPECT_NE(lines[2], "SECRET WORD");
    for (int n = 1; n <= 25; n++) {
        if (n == 2) continue;
        EXPECT_NE(SlotLines(n)[2], lines[2]) << "champ" << n;
    }
}

// The commands that write refuse a folder with no door configuration (a
// command typed in the wrong folder), naming it and making nothing there,
// unless the sysop says it is the door's.
TEST_F(Seed, AFolderWithNoConfigurationIsRefusedUnlessSaidToBeTheDoors) {
    const std::vector<std::vector<std::string>> writers = {
        {"slot", "seed"},
        {"slot", "set", "3", "topic=Films"},
        {"slot", "unlock", "3"},
        {"players", "repair"},
        {"league", "join", "league=GBL", "address=99:1/2", "hub=99:1/1", "board=B", "outbound=out",
         "inbound=in"},
        {"league", "export"},
    };
    for (const auto& args : writers) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        e2e::RunResult refused = door_.Setup(args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.output.find(door_.Dir() + " holds no door configuration"),
                  std::string::npos)
            << refused.output;
        EXPECT_TRUE(std::filesystem::is_empty(door_.Dir()));
    }
    std::vector<std::string> told = {"--door-folder", "slot", "seed"};
    EXPECT_EQ(door_.Setup(told).status, 0);
    EXPECT_TRUE(door_.Exists("champ1"));
    std::filesystem::remove_all(door_.Dir());
    std::filesystem::create_directory(door_.Dir());
    door_.CreateConfig({}, "node1.cfg");  // any name the sysop gave it
    EXPECT_EQ(door_.Setup({"slot", "seed"}).status, 0);
}

}  // namespace
