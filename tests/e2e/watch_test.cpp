// The sysop at a node from any terminal: the node's socket, `gb53setup nodes`
// and `gb53setup watch` (the node's screen and keys), who may connect, and
// that no watcher ever slows the node or changes what the caller gets.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using e2e::kCaller;
using e2e::kConsole;
using e2e::Key;
using e2e::Terminal;

class Watch : public ::testing::Test {
  protected:
    // BOB SMITH on the door's standard input, no console: a headless node.
    void StartHeadless(e2e::StartOptions options = e2e::StartOptions()) {
        door_.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF", "logPath=gb53.log"});
        door_.WriteFile("DORINFO1.DEF", e2e::Dorinfo(true, 60));
        options.callerLine = true;
        options.callerOnStdin = true;
        options.console = false;
        door_.Start({"gb53.cfg", "/TEST"}, options);
        ASSERT_TRUE(door_.PassStartScreens(kCaller)) << door_.ScreenText(kCaller);
    }
    std::string SocketName() {
        return "nodes/" + std::to_string(door_.Pid()) + ".sock";
    }
    std::unique_ptr<Terminal> Watcher(int rows = 25, int cols = 80,
                                      const std::string& term = "xterm-256color") {
        return std::make_unique<Terminal>(
            door_.Dir(),
            std::vector<std::string>{GB53SETUP_PATH, "watch", std::to_string(door_.Pid())}, rows,
            cols, term);
    }
    std::string Keys(Key key) {
        return door_.KeySequence(key);
    }
    e2e::Door door_;
};

// Every cell of two screens, character and colours.
void ExpectSameScreen(const std::function<e2e::Cell(int, int)>& a,
                      const std::function<e2e::Cell(int, int)>& b) {
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            e2e::Cell x = a(row, column);
            e2e::Cell y = b(row, column);
            ASSERT_TRUE(x.ch == y.ch && x.fg == y.fg && x.bg == y.bg && x.blink == y.blink)
                << "row " << row << " column " << column << ": '" << x.ch << "' " << x.fg << "/"
                << x.bg << " against '" << y.ch << "' " << y.fg << "/" << y.bg;
        }
    }
}

TEST_F(Watch, HeadlessNodeIsListedWatchedChattedWithAndSentBack) {
    StartHeadless();
    ASSERT_TRUE(door_.Exists(SocketName()));
    struct stat st {};
    ASSERT_EQ(stat(door_.PathOf(SocketName()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    e2e::RunResult list = door_.Setup({"nodes"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.output.find("BOB SMITH"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("menu"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find(std::to_string(door_.Pid())), std::string::npos) << list.output;

    std::string callerBefore = door_.RawOutput(kCaller);
    auto first = Watcher();
    ASSERT_TRUE(first->WaitForText("Enter Choice:")) << first->ScreenText();
    ASSERT_TRUE(first->WaitForTextAt(23, 2, "BOB SMITH")) << first->ScreenText();
    ASSERT_TRUE(first->WaitForText("F1 - SysOp Functions")) << first->ScreenText();
    // Attaching sent the caller nothing.
    EXPECT_EQ(door_.RawOutput(kCaller), callerBefore);

    // F1 shows the sysop's key summary on the node's screen.
    first->SendKeys(Keys(Key::F1));
    ASSERT_TRUE(first->WaitForText("F10-Chat Mode")) << first->ScreenText();

    // A second watcher sees the same screen.
    auto second = Watcher();
    ASSERT_TRUE(second->WaitForText("Enter Choice:")) << second->ScreenText();
    ASSERT_TRUE(first->WaitForTextGone("F10-Chat Mode", 8000));
    ASSERT_TRUE(second->WaitForTextGone("F10-Chat Mode", 8000));
    first->WaitQuiet(300);
    second->WaitQuiet(300);
    ExpectSameScreen([&](int r, int c) { return first->CellAt(r, c); },
                     [&](int r, int c) { return second->CellAt(r, c); });

    // A time key: the caller's next prompt has more minutes.
    first->SendKeys(Keys(Key::CtrlRight));
    first->SendKeys(Keys(Key::CtrlRight));
    ASSERT_TRUE(first->WaitForTextAt(23, 72, "79:")) << first->RowText(23);
    door_.SendKeys(kCaller, "\r");
    EXPECT_TRUE(door_.WaitForText(kCaller, "(79 Min Left)")) << door_.ScreenText(kCaller);

    // F10: chat both ways; Esc ends it.
    first->SendKeys(Keys(Key::F10));
    ASSERT_TRUE(door_.WaitForText(kCaller, ">Chat Mode Engaged...")) << door_.ScreenText(kCaller);
    ASSERT_TRUE(first->WaitForText(">Chat Mode Engaged...")) << first->ScreenText();
    EXPECT_NE(door_.Setup({"nodes"}).output.find("chat"), std::string::npos);
    first->SendKeys("hello bob");
    ASSERT_TRUE(door_.WaitForText(kCaller, "hello bob")) << door_.ScreenText(kCaller);
    door_.SendKeys(kCaller, "hi sysop");
    ASSERT_TRUE(first->WaitForText("hi sysop")) << first->ScreenText();
    ASSERT_TRUE(second->WaitForText("hi sysop")) << second->ScreenText();
    // F5 is refused from a watch: no shell, the chat goes on.
    first->SendKeys(Keys(Key::F5));
    second->SendKeys(Keys(Key::Esc));
    ASSERT_TRUE(door_.WaitForText(kCaller, "Chat Mode Was Active")) << door_.ScreenText(kCaller);
    EXPECT_EQ(door_.ScreenText(kCaller).find("SysOp Using System"), std::string::npos);

    // Detaching leaves the call going.
    first->SendKeys("\x1d");
    EXPECT_EQ(first->WaitExit(), 0);
    ASSERT_TRUE(door_.WaitForText(kCaller, "Enter Choice:"));
    door_.WaitQuiet(kCaller);
    EXPECT_TRUE(door_.Running());
    door_.SendKeys(kCaller, "\r");
    ASSERT_TRUE(second->WaitForText("Enter Choice:"));

    // F8 from the watch sends the caller back.
    second->SendKeys(Keys(Key::F8));
    ASSERT_TRUE(door_.WaitForText(kCaller, "Sorry, SysOp is returning you to BBS."));
    EXPECT_EQ(door_.WaitExit(), 0);
    EXPECT_EQ(second->WaitExit(), 0);
    EXPECT_FALSE(door_.Exists(SocketName()));
    std::string log = door_.ReadFile("gb53.log");
    EXPECT_NE(log.find("SysOp Returned Caller To BBS (F8)!"), std::string::npos) << log;
}

}  // namespace
