// The local console of the real door on terminals of every kind: eight
// colours, none, smaller than 80 x 25, resized, or no terminal at all; the
// keys a raw console gives (Ctrl-C, typed UTF-8) and the signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;
using e2e::Key;

class Term : public ::testing::Test {
  protected:
    void StartAtMenu(const e2e::StartOptions& options = e2e::StartOptions()) {
        if (!door_.Exists("gb53.cfg")) door_.CreateConfig({"logPath=gb53.log"});
        door_.Start({"gb53.cfg", "/LOCAL", "/TEST"}, options);
        ASSERT_TRUE(door_.PassStartScreens(kConsole)) << Screen();
    }
    std::string Screen() {
        return door_.ScreenText(kConsole);
    }
    int MinutesShown() {
        return std::atoi(door_.RowText(kConsole, 23).substr(72, 7).c_str());
    }
    // Clear-screen sequences the door has sent so far.
    size_t ClearsSent() {
        std::string out = door_.Out();
        size_t count = 0;
        for (size_t at = 0; (at = out.find("\x1b[2J", at)) != std::string::npos; ++at) ++count;
        return count;
    }
    bool MinutesBecome(int expected) {
        for (int waited = 0; waited < 2000; waited += 10) {
            if (MinutesShown() == expected) return true;
            usleep(10000);
        }
        return false;
    }
    e2e::Door door_;
};

TEST_F(Term, EightColourTerminalShowsBrightColoursAndDecodesItsKeys) {
    e2e::StartOptions options;
    options.term = "xterm";  // 8 colours, 64 pairs: bright is bold
    StartAtMenu(options);
    e2e::Cell status = door_.CellAt(kConsole, 23, 2);
    EXPECT_EQ(status.ch, 'S');
    EXPECT_EQ(status.fg, 14);
    EXPECT_EQ(status.bg, 1);
    e2e::Cell credit = door_.CellAt(kConsole, 24, 78);
    EXPECT_EQ(credit.fg, 15);
    EXPECT_EQ(credit.bg, 1);
    // Ctrl-Left and Ctrl-Right from the terminfo names kLFT5 and kRIT5.
    int start = MinutesShown();
    door_.SendKey(kConsole, Key::CtrlLeft);
    EXPECT_TRUE(MinutesBecome(start - 10)) << door_.RowText(kConsole, 23);
    door_.SendKey(kConsole, Key::CtrlRight);
    EXPECT_TRUE(MinutesBecome(start)) << door_.RowText(kConsole, 23);
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

TEST_F(Term, TerminalWithoutColoursRunsAsMonochrome) {
    e2e::StartOptions options;
    options.term = "xterm-mono";
    StartAtMenu(options);
    // Yellow on blue collapses to bright on black.
    e2e::Cell status = door_.CellAt(kConsole, 23, 2);
    EXPECT_EQ(status.ch, 'S');
    EXPECT_TRUE(status.bold);
    EXPECT_EQ(status.bg, 0);
    EXPECT_EQ(door_.RowText(kConsole, 24).substr(58, 21), "F1 - SysOp Functions ");
    // The caller still gets colours: the local screen alone is monochrome.
    EXPECT_NE(door_.Out().find("\x1b[0;37;40m"), std::string::npos);
    // xterm-mono has no kLFT5: xterm's own Ctrl-Left sequence still works.
    int start = MinutesShown();
    door_.SendKey(kConsole, Key::CtrlLeft);
    EXPECT_TRUE(MinutesBecome(start - 10)) << door_.RowText(kConsole, 23);
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

TEST_F(Term, SmallTerminalShowsTheTopLeftAndResizingRepaints) {
    // The reference: the menu on a full-size console.
    StartAtMenu();
    std::string full[20];
    for (int row = 0; row < 20; ++row) full[row] = door_.RowText(kConsole, row).substr(0, 60);
    door_.SendKey(kConsole, Key::F8);
    ASSERT_EQ(door_.WaitExit(), 0);

    e2e::Door small;
    e2e::StartOptions options;
    options.rows = 20;
    options.cols = 60;
    small.CreateConfig({"logPath=gb53.log"});
    small.Start({"gb53.cfg", "/LOCAL"}, options);
    ASSERT_TRUE(small.WaitForText(kConsole, "Press RETUR")) << small.ScreenText(kConsole);
    small.SendKeys(kConsole, "\r");
    ASSERT_TRUE(small.WaitForText(kConsole, "User Name:")) << small.ScreenText(kConsole);
    small.WaitIdle();
    small.SendKeys(kConsole, "\r");
    ASSERT_TRUE(small.WaitForText(kConsole, "Enter Choice:")) << small.ScreenText(kConsole);
    small.WaitIdle();
    for (int row = 0; row < 20; ++row) EXPECT_EQ(small.RowText(kConsole, row), full[row]) << row;

    // Made smaller still, the door repaints what fits; the rest stays blank.
    std::string slave = "/proc/" + std::to_string(small.Pid()) + "/fd/0";
    int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    struct winsize size {};
    size.ws_row = 10;
    size.ws_col = 30;
    ASSERT_EQ(ioctl(fd, TIOCSWINSZ, &size), 0);
    close(fd);
    ASSERT_TRUE(small.WaitForTextGone(kConsole, "Enter Choice:")) << small.ScreenText(kConsole);
    small.WaitIdle();
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(small.RowText(kConsole, row), full[row].substr(0, 30) + std::string(30, ' '))
            << row;
    }
    for (int row = 10; row < 20; ++row) {
        EXPECT_EQ(small.RowText(kConsole, row), std::string(60, ' ')) << row;
    }
    small.SendKey(kConsole, Key::F8);
    EXPECT_EQ(small.WaitExit(), 0);
}

TEST_F(Term, CtrlCIsAKeyAndHangUpTermAndIntEndTheCallAsALostCarrier) {
    int calls = 0;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        StartAtMenu();
        // Enter behind it redraws the menu: the sign that Ctrl-C was read.
        size_t clears = ClearsSent();
        door_.SendKeys(kConsole, "\x03\r");
        for (int waited = 0; waited < 3000 && ClearsSent() == clears; waited += 10) usleep(10000);
        EXPECT_GT(ClearsSent(), clears) << "Ctrl-C ended or stopped the door";
        EXPECT_TRUE(door_.Running()) << "Ctrl-C is an ordinary key on the raw console";
        door_.Signal(signal);
        EXPECT_EQ(door_.WaitExit(), 1);
        std::string log = door_.ReadFile("gb53.log");
        size_t lost = 0;
        for (size_t at = log.find("\t\t\tCarrier Lost!\r\n"); at != std::string::npos;
             at = log.find("\t\t\tCarrier Lost!\r\n", at + 1))
            ++lost;
        EXPECT_EQ(lost, static_cast<size_t>(++calls)) << log;
    }
}

TEST_F(Term, TypedUtf8ArrivesAsCodePage437) {
    StartAtMenu();
    door_.SendKey(kConsole, Key::F10);
    ASSERT_TRUE(door_.WaitForText(kConsole, ">Chat Mode Engaged..."));
    door_.WaitIdle();
    // é, ½ and ░ typed by the sysop; a character with no CP437 glyph is dropped.
    door_.SendKeys(kConsole, "\xC3\xA9\xC2\xBD\xE2\x96\x91\xE2\x82\xAC!");
    ASSERT_TRUE(door_.WaitForText(kConsole, "\x82\xAB\xB0!")) << Screen();
    EXPECT_NE(door_.Out().find("\x82\xAB\xB0!"), std::string::npos);
    door_.SendKey(kConsole, Key::Esc);
    ASSERT_TRUE(door_.WaitForText(kConsole, "Chat Mode Was Active"));
    ASSERT_TRUE(door_.WaitForPrompt(kConsole, "Enter Choice:"));  // the menu is drawn again
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

TEST_F(Term, WithoutATerminalNothingIsDrawnAndTheLimitsStillHold) {
    e2e::StartOptions options;
    options.console = false;
    options.faketime = "+0 x100";
    door_.CreateConfig({"logPath=gb53.log"});
    door_.Start({"gb53.cfg", "/LOCAL", "/TEST"}, options);
    // No keys ever come: the title's wait times out after five idle minutes.
    EXPECT_EQ(door_.WaitExit(20000), 0);
    EXPECT_EQ(door_.Stdout().find('\x1b'), std::string::npos) << "no screen drawing at all";
    EXPECT_NE(door_.Out().find("No input for 5 minutes...Sleep Timeout!"), std::string::npos);
    EXPECT_NE(door_.ReadFile("gb53.log").find("\t\t\tKeyboard idle timeout\r\n"),
              std::string::npos);
}

}  // namespace
