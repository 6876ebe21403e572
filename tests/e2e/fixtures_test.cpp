// The files every release wrote (tests/fixtures/<release>/, made by
// make-fixtures.sh with that release's door and gb53setup) open and play in
// this build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::kConsole;

// Only the directories directly under the fixtures directory count as releases, so loose files
// beside them are skipped. The iterator promises no order, which is why the tests trace each
// release by name.
std::vector<fs::path> Releases() {
    std::vector<fs::path> releases;
    for (const auto& entry : fs::directory_iterator(GB53_FIXTURES_DIR))
        if (entry.is_directory()) releases.push_back(entry.path());
    return releases;
}

// Copies what the release directory holds, not the directory itself, straight into dir. Without
// overwrite_existing, a file already there under the same name would make the copy throw.
void CopyInto(const fs::path& release, const std::string& dir) {
    fs::copy(release, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TEST(Fixtures, EveryReleasesFilesAreReadByGb53setup) {
    // With no release found the loop below would pass without checking a thing.
    ASSERT_FALSE(Releases().empty());
    for (const fs::path& release : Releases()) {
        SCOPED_TRACE(release.filename().string());
        e2e::Door door;
        CopyInto(release, door.Dir());
        struct Read {
            std::vector<std::string> args;
            std::vector<std::string> shows;
        };
        // Each row is one gb53setup call and the texts its output must hold. The closing \n pins
        // the end of a value: "solvePoints=25\n" does not match solvePoints=250.
        const Read reads[] = {
            {{"config", "show", "gb53.cfg"}, {"bbsName=Fixture BBS\n", "solvePoints=25\n"}},
            {{"players", "list"}, {"ALICE ADAMS", "BOB BAKER", "# 2 players"}},
            {{"slot", "show", "1"}, {"puzzle=THE NEXT PUZZLE\n", "champion=ALICE ADAMS\n"}},
            {{"slot", "show", "2"}, {"puzzle=ANOTHER PUZZLE\n", "lastPuzzle=GOOD MORNING\n"}},
            {{"slot", "show", "5"}, {"puzzle=OPEN SESAME\n", "topic=Fixture 5\n"}},
            {{"league", "show"}, {"League GBL", "ALICE ADAMS", "BOB BAKER", "Fixture Board"}},
        };
        for (const Read& read : reads) {
            e2e::RunResult run = door.Setup(read.args);
            EXPECT_EQ(run.status, 0) << read.args[0] << "\n" << run.output;
            for (const std::string& text : read.shows)
                EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
        }
    }
}

TEST(Fixtures, EveryReleasesFilesPlayInTheDoor) {
    for (const fs::path& release : Releases()) {
        SCOPED_TRACE(release.filename().string());
        e2e::Door door;
        // The configuration too comes from the release, so the copy must be done before the door
        // starts on gb53.cfg.
        CopyInto(release, door.Dir());
        door.Start({"gb53.cfg", "/LOCAL", "/S"});
        ASSERT_TRUE(door.PassStartScreens(kConsole)) << door.ScreenText(kConsole);
        for (auto [keys, expected] : std::vector<std::pair<std::string, std::string>>{
                 {"3", "-Press Any Key-"},  // the score board, from Gibb.USR
                 {" ", "ALICE ADAMS"},
                 {" ", "Enter Choice:"},
                 {"6", "ENTER=Puzzle #"},
                 {"2\r", "Press RETURN - Q To Quit"},  // champ2 and today.usr
                 {"\r", "Guess Letter:"},
                 {"QANOTHERPUZL", "Congratulations, you solved it!"},  // ANOTHER PUZZLE
                 {"\r", "Enter an acceptable puzzle now"},
                 {"A LATER PUZZLE\r", "Is this correct [Y,N]?"},
                 {"Y", "Good Job!"},
                 {"\r", "ENTER=Puzzle #"},
                 {"Q", "Enter Choice:"},
                 {"7", "Return To BBS"}}) {
            // The rows form one call, each typed at the screen the row before waited for, so their
            // order matters. Keys go singly, letting the door settle after each: in "QANOTHERPUZL"
            // the Q is a miss, and the other eleven letters uncover ANOTHER PUZZLE, the L last.
            for (char key : keys) {
                door.SendKeys(kConsole, std::string(1, key));
                door.WaitQuiet(kConsole, 60);
            }
            ASSERT_TRUE(door.WaitForText(kConsole, expected)) << keys << "\n"
                                                              << door.ScreenText(kConsole);
            // The awaited text can show before the rest of its screen is drawn.
            door.WaitQuiet(kConsole, 150);
        }
        door.SendKeys(kConsole, "Y");
        EXPECT_EQ(door.WaitExit(), 8);
        // Read back after the door has exited, so this checks the puzzle saved in the slot's file.
        EXPECT_NE(door.Setup({"slot", "show", "2"}).output.find("puzzle=A LATER PUZZLE\n"),
                  std::string::npos);
    }
}

}  // namespace
