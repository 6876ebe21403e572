// The caller's character set end to end: /UTF8 on a UTF-8 xterm shows what a
// BBS terminal shows for the CP437 stream, detection by the telnet terminal
// type and by the cursor report, a backspace that erases, and the time limit
// of a caller who no longer reads.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using e2e::kCaller;
using e2e::kConsole;
using namespace std::string_literals;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Well-formed UTF-8: shortest forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[i]);
        size_t n = c < 0x80                 ? 1
                   : c >= 0xC2 && c <= 0xDF ? 2
                   : c >= 0xE0 && c <= 0xEF ? 3
                   : c >= 0xF0 && c <= 0xF4 ? 4
                                            : 0;
        if (n == 0 || i + n > bytes.size()) return false;
        uint32_t code = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = code << 6 | (d & 0x3F);
        }
        static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += n;
    }
    return true;
}

// The caller's screens of two doors, cell for cell: character and colours.
void ExpectSameScreens(e2e::Door& utf8, e2e::Door& cp437, const std::string& what) {
    for (int row = 0; row < 25; ++row) {
        ASSERT_EQ(utf8.RowText(kCaller, row), cp437.RowText(kCaller, row))
            << what << ", row " << row << "\n"
            << utf8.ScreenText(kCaller);
        for (int column = 0; column < 80; ++column) {
            e2e::Cell a = utf8.CellAt(kCaller, row, column);
            e2e::Cell b = cp437.CellAt(kCaller, row, column);
            ASSERT_EQ(a.fg, b.fg) << what << " " << row << "," << column;
            ASSERT_EQ(a.bg, b.bg) << what << " " << row << "," << column;
        }
    }
}

// A puzzle in slot 1; slots 2 and 3 are empty.
const char kSlot[] =
    "<none>\r\n12/01/26 at 10:00:00\r\nSECRET PAPER\r\nALPHA\r\n0\r\nGeneral\r\n\r\n"
    "0\r\n9\r\n8\r\n25\r\nNONE\r\n";

void Configure(e2e::Door& door, bool ansi = true, int minutes = 60) {
    door.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF", "puzzleCount=3",
                       "bulletinPath=bull.txt", "logPath=gb53.log"});
    door.WriteFile("DORINFO1.DEF", e2e::Dorinfo(ansi, minutes));
    door.WriteFile("champ1", kSlot);
}

// One caller on a pty line with these switches.
void StartOnPty(e2e::Door& door, const std::vector<std::string>& switches, bool utf8Terminal,
                const std::string& faketime = "") {
    std::vector<std::string> args = {"gb53.cfg", "/TEST"};
    args.insert(args.end(), switches.begin(), switches.end());
    e2e::StartOptions options;
    options.callerLine = true;
    options.utf8Caller = utf8Terminal;
    options.faketime = faketime;
    door.Start(args, options);
}

// ---------------------------------------------------------------- /UTF8

TEST(LineCharset, Utf8CallerSeesWhatABbsTerminalShowsOfTheCp437Stream) {
    e2e::Door utf8, cp437;
    const std::string start = "@2026-12-22 10:00:00";
    for (e2e::Door* door : {&utf8, &cp437}) Configure(*door);
    StartOnPty(utf8, {"/UTF8"}, true, start);
    StartOnPty(cp437, {"/NOMUSIC"}, false, start);
    // The same keys to both, then the same screen on both.
    auto step = [&](const std::string& keys, const std::string& shown, const std::string& what) {
        if (::testing::Test::HasFatalFailure()) return;
        for (e2e::Door* door : {&utf8, &cp437}) {
            door->SendKeys(kCaller, keys);
            ASSERT_TRUE(door->WaitForText(kCaller, shown)) << what << "\n"
                                                           << door->ScreenText(kCaller);
            door->WaitIdle();
        }
        ExpectSameScreens(utf8, cp437, what);
    };
    step("", "Press RETURN:", "the title");
    step("\r", "User Name:", "the statistics card");
    step("\r", "Enter Choice:", "the main menu");
    step("3", "-Press Any Key-", "last month's high");
    step("\r", "H I G H   S C O R E S", "the score board");
    step("\r", "Enter Choice:", "the menu again");
    step("2", "User Name:", "the statistics card from the menu");
    step("\r", "Enter Choice:", "the menu after the card");
    step("6", "ENTER=Puzzle #1", "the slot prompt");
    step("\r", "Press RETURN - Q To Quit", "the puzzle's card");
    step("\r", "Guess Letter:", "the play");
    step("E", "\"-E--E- ---E-\"", "one letter used");
    step("R", "\"-E-RE- ---ER\"", "two letters used");

    std::string raw = utf8.RawOutput(kCaller);
    EXPECT_TRUE(ValidUtf8(raw));
    EXPECT_NE(raw.find("\xE2\x95\x90"), std::string::npos) << "a double line as U+2550";
    EXPECT_EQ(raw.find("\x1b[M"), std::string::npos) << "no music to a UTF-8 terminal";
    // The capture file stays CP437: the same bytes as the CP437 call's.
    EXPECT_TRUE(utf8.Out() == cp437.Out());
    for (e2e::Door* door : {&utf8, &cp437}) door->HangUp();
    EXPECT_EQ(utf8.WaitExit(), 1);
    EXPECT_EQ(cp437.WaitExit(), 1);
}

// What a UTF-8 terminal types: a character with a CP437 form is that byte,
// one without, or a broken sequence, is nothing, and no byte of a sequence
// is a menu key (B7 would be a "7" without its top bit).
TEST(LineCharset, Utf8InputIsReadAsCharacters) {
    e2e::Door door;
    Configure(door);
    StartOnPty(door, {"/UTF8"}, true);
    ASSERT_TRUE(door.PassStartScreens(kCaller)) << door.ScreenText(kCaller);
    const std::string menu = door.ScreenText(kCaller);
    door.SendKeys(kCaller, "\xB7\xE2\x97\xB7\xF0\x9F\x98\x80\xC0\xB7"s);
    door.WaitIdle();
    EXPECT_EQ(door.ScreenText(kCaller), menu);
    // A sequence broken off by a "7": the sequence is dropped, the "7" counts.
    door.SendKeys(kCaller,
                  "\xE2\x97"
                  "7"s);
    ASSERT_TRUE(door.WaitForText(kCaller, "Return To BBS [Y],N?")) << door.ScreenText(kCaller);
    // A full-width N has no CP437 form: no answer.
    door.SendKeys(kCaller, "\xEF\xBC\xAE"s);
    door.WaitIdle();
    EXPECT_TRUE(door.WaitForText(kCaller, "Return To BBS [Y],N?", 100));
    door.SendKeys(kCaller, "N");
    ASSERT_TRUE(door.WaitForTextGone(kCaller, "Return To BBS [Y],N?"));
    // In the chat an e acute typed is CP437's 82h on both screens.
    door.SendKey(kConsole, e2e::Key::F10);
    ASSERT_TRUE(door.WaitForText(kCaller, ">Chat Mode Engaged..."));
    door.SendKeys(kCaller, "caf\xC3\xA9"s);
    EXPECT_TRUE(door.WaitForText(kConsole, "caf\x82")) << door.ScreenText(kConsole);
    EXPECT_TRUE(door.WaitForText(kCaller, "caf\x82")) << door.ScreenText(kCaller);
    door.HangUp();
    EXPECT_EQ(door.WaitExit(), 1);
}

// ---------------------------------------------------------------- detection

// DOOR32.SYS of a plain telnet server's guest, the caller on standard input.
void StartTelnet(e2e::Door& door, bool utf8Terminal, bool answersReports) {
    door.CreateConfig({"bbsType=8", "dropFilePath=DOOR32.SYS", "logPath=gb53.log"});
    door.WriteFile("DOOR32.SYS", "2\n0\n38400\ninetd\n1\nGuest Caller\n\n10\n60\n1\n1\n");
    e2e::StartOptions options;
    options.console = false;
    options.callerSocket = e2e::CallerSocket::kTcp;
    options.callerFd = 0;
    options.telnetClient = true;
    options.utf8Caller = utf8Terminal;
    options.callerAnswers = answersReports;
    door.Start({"gb53.cfg", "/TELNET", "/TEST"}, options);
}

TEST(LineCharset, TelnetTerminalTypeChoosesTheCharacterSet) {
    const std::string doType = "\xFF\xFD\x18"s;
    const std::string send = "\xFF\xFA\x18\x01\xFF\xF0"s;
    const struct {
        const char* type;  // nullptr: the client never answers
        bool utf8;
    } cases[] = {{"XTERM-256COLOR", true}, {"SYNCTERM", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "no answer");
        e2e::Door door;
        // The terminal shows what it is said to be; none answers the cursor
        // report, so the telnet answer alone decides.
        StartTelnet(door, c.utf8, false);
        ASSERT_TRUE(door.WaitForBytes(kCaller, doType));
        int64_t asked = NowMs();
        if (c.type != nullptr) {
            door.SendKeys(kCaller, "\xFF\xFB\x18"s);
            ASSERT_TRUE(door.WaitForBytes(kCaller, send));
            door.SendKeys(kCaller, "\xFF\xFA\x18\x00"s + c.type + "\xFF\xF0"s);
        }
        if (c.type == nullptr) {
            // Asked the terminal too; the probe erased when the second is up.
            ASSERT_TRUE(door.WaitForBytes(kCaller, "\x1b[6n"));
            ASSERT_TRUE(door.WaitForBytes(kCaller, "\x1b[6n\r  \r"));
            int64_t waited = NowMs() - asked;
            EXPECT_GT(waited, 800) << "it waited for an answer";
            EXPECT_LT(waited, 1400) << "at most a second's wait";
        }
        ASSERT_TRUE(door.WaitForText(kCaller, "Press RETURN:")) << door.ScreenText(kCaller);
        std::string raw = door.RawOutput(kCaller);
        size_t clear = raw.find("\x1b[2J", raw.find(doType));
        ASSERT_NE(clear, std::string::npos);
        if (c.type != nullptr) {
            EXPECT_EQ(raw.find("\x1b[6n"), std::string::npos) << "the type was enough";
        }
        std::string title = raw.substr(clear);
        EXPECT_EQ(ValidUtf8(title), c.utf8);
        EXPECT_EQ(title.find("\xE2\x96\x88") != std::string::npos, c.utf8) << "U+2588";
        EXPECT_EQ(title.find('\xDB') != std::string::npos, !c.utf8) << "CP437's full block";
        EXPECT_EQ(title.find("\x1b[M") != std::string::npos, !c.utf8) << "the title's tune";
        // Either way the screen shows the title's box drawn right.
        EXPECT_NE(door.ScreenText(kCaller).find("\xDB\xDB"), std::string::npos)
            << door.ScreenText(kCaller);
        door.HangUp();
        EXPECT_EQ(door.WaitExit(), 1);
    }
}

// /DETECT on a pseudo-terminal: where one two-byte character leaves the
// cursor tells a UTF-8 terminal from a CP437 one; the probe is erased.
TEST(LineCharset, CursorReportTellsTheTerminalsCharacterSet) {
    for (bool utf8Terminal : {true, false}) {
        SCOPED_TRACE(utf8Terminal ? "UTF-8 terminal" : "CP437 terminal");
        e2e::Door door;
        Configure(door, false);
        StartOnPty(door, {"/DETECT"}, utf8Terminal);
        ASSERT_TRUE(door.WaitForText(kCaller, "(A)nsi:")) << door.ScreenText(kCaller);
        std::string screen = door.ScreenText(kCaller);
        // A plain-text caller's screen is not cleared: the probe was erased.
        EXPECT_EQ(screen.find('\x82'), std::string::npos) << "e acute left\n" << screen;
        EXPECT_EQ(screen.find("\xC3\xA9"), std::string::npos) << "its bytes left\n" << screen;
        door.SendKeys(kCaller, "A");
        ASSERT_TRUE(door.WaitForText(kCaller, "Press RETURN:")) << door.ScreenText(kCaller);
        std::string raw = door.RawOutput(kCaller);
        std::string after = raw.substr(raw.find("(A)nsi:"));
        EXPECT_EQ(after.find("\xE2\x96\x88") != std::string::npos, utf8Terminal);
        EXPECT_EQ(after.find("\x1b[M") != std::string::npos, !utf8Terminal);
        EXPECT_NE(door.ScreenText(kCaller).find("\xDB\xDB"), std::string::npos)
            << door.ScreenText(kCaller);
        door.HangUp();
        EXPECT_EQ(door.WaitExit(), 1);
    }
}

// ---------------------------------------------------------------- backspace

// "1 2 DEL DEL 3" leaves "3" on the screen (a bare BS would leave "32"):
// at the slot prompt, in the text editor of a new puzzle, in the chat.
TEST(LineCharset, BackspaceErasesOnTheCallersScreen) {
    auto after = [](e2e::Door& door, const std::string& mark, size_t width) {
        std::string screen = door.ScreenText(kCaller);
        size_t at = screen.find(mark);
        return at == std::string::npos ? "<" + mark + " not shown>"
                                       : screen.substr(at + mark.size(), width);
    };
    {
        SCOPED_TRACE("the slot prompt");
        e2e::Door door;
        Configure(door);
        StartOnPty(door, {}, false);
        ASSERT_TRUE(door.PassStartScreens(kCaller));
        door.SendKeys(kCaller, "6");
        ASSERT_TRUE(door.WaitForText(kCaller, "[1 to 3]: "));
        door.SendKeys(kCaller,
                      "12\x7f\x7f"
                      "3");
        door.WaitIdle();
        EXPECT_EQ(after(door, "[1 to 3]: ", 2), "3 ");
        door.HangUp();
        door.WaitExit();
    }
    {
        SCOPED_TRACE("the text editor");
        e2e::Door door;
        Configure(door, false);
        StartOnPty(door, {}, false);
        ASSERT_TRUE(door.WaitForText(kCaller, "(A)nsi:"));
        door.SendKeys(kCaller, "8");
        ASSERT_TRUE(door.PassStartScreens(kCaller, "Name: BOB SMITH")) << door.ScreenText(kCaller);
        door.SendKeys(kCaller, "6");
        ASSERT_TRUE(door.WaitForText(kCaller, "[1 to 3]: ")) << door.ScreenText(kCaller);
        door.SendKeys(kCaller, "2\r");
        ASSERT_TRUE(door.WaitForText(kCaller, "Press RETURN - Q To Quit"))
            << door.ScreenText(kCaller);
        door.SendKeys(kCaller, "\r");
        ASSERT_TRUE(door.WaitForText(kCaller, "Congratulations")) << door.ScreenText(kCaller);
        door.SendKeys(kCaller, "\r");
        ASSERT_TRUE(door.WaitForText(kCaller, "acceptable puzzle")) << door.ScreenText(kCaller);
        door.WaitIdle();
        door.SendKeys(kCaller, "FIRST OF ALLXY\x7f\x7f");
        ASSERT_TRUE(door.WaitForText(kCaller, "FIRST OF ALL")) << door.ScreenText(kCaller);
        door.WaitIdle();
        EXPECT_EQ(after(door, "FIRST OF ALL", 2), "  ") << door.ScreenText(kCaller);
        door.HangUp();
        door.WaitExit();
    }
    {
        SCOPED_TRACE("the sysop's chat");
        e2e::Door door;
        Configure(door);
        StartOnPty(door, {}, false);
        ASSERT_TRUE(door.PassStartScreens(kCaller));
        door.SendKey(kConsole, e2e::Key::F10);
        ASSERT_TRUE(door.WaitForText(kCaller, ">Chat Mode Engaged..."));
        door.WaitIdle();
        door.SendKeys(kCaller,
                      "12\x7f\x7f"
                      "3");
        ASSERT_TRUE(door.WaitForBytes(kCaller, "3"));
        door.WaitIdle();
        int row, column;
        door.CursorAt(kCaller, &row, &column);
        std::string line = door.RowText(kCaller, row);
        EXPECT_NE(line.find('3'), std::string::npos) << line;
        EXPECT_EQ(line.find('2'), std::string::npos) << line;
        door.HangUp();
        door.WaitExit();
    }
}

// ---------------------------------------------------------------- time limit

// A caller with one minute who stops reading, his output blocked, and keeps
// pressing RETURN is ended by his time limit, as at any key wait, on either
// back end of the line. The clock runs ten times fast: 90 seconds of the
// door's are 9 of the test's.
class BlockedOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(BlockedOutput, KeepsTheTimeLimit) {
    e2e::Door door;
    Configure(door, true, 1);
    door.SetConfig({GetParam()});
    StartOnPty(door, {}, false, "+0 x10");
    ASSERT_TRUE(door.PassStartScreens(kCaller)) << door.ScreenText(kCaller);
    int64_t start = NowMs();
    door.HoldOutput(kCaller, true);
    int exit = -1;
    while (NowMs() - start < 20000 && (exit = door.WaitExit(100)) < 0) door.SendKeys(kCaller, "\r");
    int64_t elapsed = NowMs() - start;
    door.HoldOutput(kCaller, false);
    EXPECT_EQ(exit, 0);
    // The minute, then at most the close's 30 s wait for the line to drain
    // (FOSSIL), are 9 s of the test's; the fault this guards against took
    // hundreds. A second and a half more for a busy machine.
    EXPECT_LT(elapsed, 10500) << "the door's minute and its close";
    std::string log = door.ReadFile("gb53.log");
    EXPECT_NE(log.find("User ran out of time"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(BackEnds, BlockedOutput, ::testing::Values("useFossil=0", "useFossil=1"));

}  // namespace
