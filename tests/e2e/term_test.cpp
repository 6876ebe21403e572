// The local console of the real door on terminals of every kind: eight
// colours, none, smaller than 80 x 25, resized, or no terminal at all; the
// keys a raw console gives (Ctrl-C, typed UTF-8) and the signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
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
    small.WaitQuiet(kConsole);
    small.SendKeys(kConsole, "\r");
    ASSERT_TRUE(small.WaitForText(kConsole, "Enter Choice:")) << small.ScreenText(kConsole);
    small.WaitQuiet(kConsole);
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
    small.WaitQuiet(kConsole, 300);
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
    door_.WaitQuiet(kConsole);
    // é, ½ and ░ typed by the sysop; a character with no CP437 glyph is dropped.
    door_.SendKeys(kConsole, "\xC3\xA9\xC2\xBD\xE2\x96\x91\xE2\x82\xAC!");
    ASSERT_TRUE(door_.WaitForText(kConsole, "\x82\xAB\xB0!")) << Screen();
    EXPECT_NE(door_.Out().find("\x82\xAB\xB0!"), std::string::npos);
    door_.SendKey(kConsole, Key::Esc);
    ASSERT_TRUE(door_.WaitForText(kConsole, "Chat Mode Was Active"));
    door_.WaitQuiet(kConsole, 500);  // the menu is drawn again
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

// A local call (DOOR.SYS COM0:, the caller at the console) whose terminal
// stops reading: the console's writes wait as the line's do, so the time
// limit ends the call, and SIGHUP and SIGTERM end it within a second.
class StoppedConsole : public Term {
  protected:
    void StartLocal(int minutes, const char* faketime) {
        if (!door_.Exists("gb53.cfg"))
            door_.CreateConfig({"bbsType=4", "dropFilePath=DOOR.SYS", "logPath=gb53.log"});
        std::string doorSys;
        for (int line = 1; line <= 52; ++line) {
            const char* field = line == 1    ? "COM0:"
                                : line == 5  ? "38400"
                                : line == 10 ? "SOMEONE"
                                : line == 20 ? "GR"
                                             : "";
            doorSys += line == 19 ? std::to_string(minutes) : field;
            doorSys += "\n";
        }
        door_.WriteFile("DOOR.SYS", doorSys);
        e2e::StartOptions options;
        options.faketime = faketime;
        door_.Start({"gb53.cfg"}, options);
        ASSERT_TRUE(door_.PassStartScreens(kConsole)) << Screen();
    }
    // Stops reading the console and has the door draw screen after screen
    // (the personal statistics and the menu again) until its writes block.
    void StopReading() {
        door_.HoldOutput(kConsole, true);
        for (int i = 0; i < 40; ++i) {
            door_.SendKeys(kConsole, i % 2 == 0 ? "2" : "\r");
            usleep(50000);
        }
    }
    // Milliseconds until the door has ended (the pump holds its output, so
    // WaitExit would wait for that as well).
    int64_t MillisToEnd(int limitMs) {
        auto start = std::chrono::steady_clock::now();
        auto since = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start)
                .count();
        };
        while (door_.Running() && since() < limitMs) usleep(5000);
        return since();
    }
};

TEST_F(StoppedConsole, TheTimeLimitStillEndsTheCall) {
    // Ten times fast: the three minutes are eighteen seconds of the test's,
    // room for a slow start under the sanitizers on a busy machine.
    StartLocal(3, "+0 x10");
    auto start = std::chrono::steady_clock::now();
    StopReading();
    ASSERT_TRUE(door_.Running()) << "ended before its writes blocked";
    MillisToEnd(45000);
    auto took = std::chrono::steady_clock::now() - start;
    door_.HoldOutput(kConsole, false);
    EXPECT_EQ(door_.WaitExit(), 0);
    EXPECT_LT(took, std::chrono::seconds(30)) << "the door's hundred seconds";
    std::string log = door_.ReadFile("gb53.log");
    EXPECT_NE(log.find("User ran out of time"), std::string::npos) << log;
}

TEST_F(StoppedConsole, HangUpAndTermEndItWithinASecond) {
    for (int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        StartLocal(60, "");
        StopReading();
        usleep(500000);
        ASSERT_TRUE(door_.Running()) << "the door ended by itself";
        door_.Signal(signal);
        int64_t took = MillisToEnd(5000);
        door_.HoldOutput(kConsole, false);
        ASSERT_EQ(door_.WaitExit(), 1);
        EXPECT_LT(took, 1000);
        std::string log = door_.ReadFile("gb53.log");
        EXPECT_NE(log.rfind("\t\t\tCarrier Lost!\r\n"), std::string::npos) << log;
    }
}

}  // namespace
