// The web score pages after real calls with webFolder set: a caller named
// "<script>" on the line fails a puzzle, the sysop solves one at the local
// console; then scores.json is read by a JSON parser against gb53setup's
// player list and the pages are opened in headless Chromium (web_visit.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using e2e::kCaller;
using e2e::kConsole;

class WebPages : public ::testing::Test {
  protected:
    void Press(e2e::Which which, const std::string& keys, const std::string& expected) {
        if (HasFatalFailure()) return;
        door_.SendKeys(which, keys);
        ASSERT_TRUE(door_.WaitForText(which, expected)) << expected << "\n"
                                                        << door_.ScreenText(which);
        door_.WaitQuiet(which, 150);
    }
    // From the menu to the first guess of the slot `slotKeys` choose.
    void StartPlay(e2e::Which which, const std::string& slotKeys) {
        Press(which, "6", "ENTER=Puzzle #1");
        Press(which, slotKeys, "Press RETURN - Q To Quit");
        Press(which, "\r", "Guess Letter:");
    }
    void Leave(e2e::Which which) {
        Press(which, "7", "Return To BBS [Y],N?");
        door_.SendKeys(which, "Y");
        EXPECT_EQ(door_.WaitExit(), 8);
    }
    e2e::Door door_;
};

TEST_F(WebPages, AfterCallsThePagesShowThePlayerFileToProgramsAndBrowsers) {
    // The "outside" the sysop's header points at, which the visit watches.
    const int outside = e2e::FreePort();
    ASSERT_GT(outside, 0);
    std::filesystem::create_directory(door_.PathOf("www"));
    const std::string header = "<header id=\"sysop\">THE SYSOP'S OWN HEADER</header>";
    door_.WriteFile("www/header.html", header + "\n<img src=\"http://127.0.0.1:" +
                                           std::to_string(outside) + "/logo.png\" alt=\"\">\n");
    door_.WriteFile("www/footer.html",
                    "<script>document.body.setAttribute('data-ran','yes')</script>\n");
    door_.WriteFile("www/style.css", "h1{border-bottom:1px solid #55f}\n");
    door_.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF", "puzzleCount=3", "solvePoints=20",
                        "failPoints=10", "champPoints=5", "logPath=gb53.log", "webFolder=www"});
    std::string players = e2e::PlayerFileHead(90);
    for (auto [name, solved, failed] :
         {std::tuple{"ALPHA", 4, 1}, {"BETA", 1, 0}, {"GAMMA", 2, 0}, {"DELTA", 0, 3}}) {
        PlayerRecord r = fixtures::NewPlayer(name);
        r.solved = static_cast<uint16_t>(solved);
        r.failed = static_cast<uint16_t>(failed);
        players += fixtures::Bytes(r);
    }
    door_.WriteFile("Gibb.USR", players);
    fixtures::SlotLines slot;
    slot.puzzle = "HELLO WORLD";
    slot.champion = "ALPHA";
    door_.WriteFile("champ1", slot.Bytes());
    door_.WriteFile("champ2", slot.Bytes());

    // The hostile caller on the line gives up slot 1: failed once, -10.
    std::string drop = e2e::Dorinfo(true);
    drop.replace(drop.find("BOB\r\nSMITH"), 10, "<script>\r\n");
    door_.WriteFile("DORINFO1.DEF", drop);
    e2e::StartOptions line;
    line.callerLine = true;
    door_.Start({"gb53.cfg", "/TEST", "/S"}, line);
    ASSERT_TRUE(door_.PassStartScreens(kCaller)) << door_.ScreenText(kCaller);
    StartPlay(kCaller, "\r");
    // Each outcome's prompt comes once its tune has played.
    Press(kCaller, "6", "Do you wish to quit [Y/N]?");
    Press(kCaller, "Y", "Press RETURN:");
    Press(kCaller, "\r", "ENTER=Puzzle #2");
    Press(kCaller, "Q", "Enter Choice:");
    Leave(kCaller);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(door_.ReadFile("www/index.html").find("&lt;SCRIPT&gt;"), std::string::npos);

    // The sysop solves slot 2 and leaves a puzzle of his own.
    door_.Start({"gb53.cfg", "/LOCAL", "/TEST", "/S"});
    ASSERT_TRUE(door_.PassStartScreens(kConsole)) << door_.ScreenText(kConsole);
    StartPlay(kConsole, "2\r");
    for (char c : std::string("HELOWR")) Press(kConsole, std::string(1, c), "Guess Letter:");
    Press(kConsole, "D", "Press RETURN:");
    Press(kConsole, "\r", "Enter an acceptable puzzle now");
    Press(kConsole, "a new puzzle\r", "Is this correct [Y,N]?");
    Press(kConsole, "Y", "Good Job!");
    Press(kConsole, "\r", "ENTER=Puzzle #3");
    Press(kConsole, "Q", "Enter Choice:");
    Leave(kConsole);
    ASSERT_FALSE(HasFatalFailure());

    for (const char* name : {"index.html", "scores.json", "league.html", "league.json"})
        EXPECT_TRUE(door_.Exists(std::string("www/") + name)) << name;
    EXPECT_EQ(door_.ReadFile("www/header.html").find(header), 0u);

    e2e::RunResult visit = e2e::RunProgram(
        door_.Dir(), {"/usr/bin/env", "python3", "-B", WEB_VISIT_PATH, GB53SETUP_PATH, door_.Dir(),
                      door_.PathOf("www"), header, std::to_string(outside)});
    if (visit.status == 77) GTEST_SKIP() << visit.output;
    EXPECT_EQ(visit.status, 0) << visit.output;
}

}  // namespace
