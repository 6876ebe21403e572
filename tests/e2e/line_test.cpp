// The caller's line end to end: a BBS caller on a pseudo-terminal linked as
// COM1 (ANSI and plain text, 8N1 and 7E1), flow control and the skip keys,
// the carrier, the line on standard input, the FOSSIL driver, a missing port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using e2e::kCaller;
using e2e::kConsole;

std::string DoorSys(const std::string& graphics, const std::string& minutes = "30") {
    std::map<int, std::string> lines = {
        {1, "COM1:"}, {5, "38400"}, {10, "JOE CALLER"}, {19, minutes}, {20, graphics}};
    std::string text;
    for (int n = 1; n <= 52; ++n) text += (lines.count(n) ? lines[n] : "") + "\r\n";
    return text;
}

class Line : public ::testing::Test {
  protected:
    // A caller from DOOR.SYS (stored in lower case, configured in upper).
    void StartCaller(const std::string& graphics, const std::vector<std::string>& fields = {},
                     e2e::StartOptions options = e2e::StartOptions()) {
        std::vector<std::string> config = {"bbsType=4", "dropFilePath=DOOR.SYS"};
        config.insert(config.end(), fields.begin(), fields.end());
        door_.CreateConfig(config);
        door_.WriteFile("door.sys", DoorSys(graphics));
        options.callerLine = true;
        door_.Start({"gb53.cfg", "/TEST"}, options);
    }
    // The caller answers the title and statistics screens.
    void PassStartScreens(const std::string& statsMark = "User Name:") {
        ASSERT_TRUE(door_.PassStartScreens(kCaller, statsMark)) << CallerScreen();
    }
    std::string CallerScreen() {
        return door_.ScreenText(kCaller);
    }
    e2e::Door door_;
};

// Where `text` starts on a screen: row and column, or -1.
std::pair<int, int> Find(e2e::Door& door, e2e::Which which, const std::string& text) {
    for (int row = 0; row < 25; ++row) {
        size_t at = door.RowText(which, row).find(text);
        if (at != std::string::npos) return {row, static_cast<int>(at)};
    }
    return {-1, -1};
}

// Waits until the caller's raw bytes satisfy `pred`.
template <class Pred>
bool WaitRaw(e2e::Door& door, Pred pred, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (pred(door.RawOutput(kCaller))) return true;
        usleep(10000);
    }
    return false;
}

bool EvenParity(unsigned char c) {
    return __builtin_parity(c) == 0;
}

std::string Stripped(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) text += static_cast<char>(c & 0x7F);
    return text;
}

TEST_F(Line, AnsiCallerSeesTheMenuInColour) {
    StartCaller("GR");
    PassStartScreens();
    std::set<int> colours;
    for (const char* text : {"1) Instructions", "7) Return To BBS", "Enter Choice:", "Main Menu"}) {
        SCOPED_TRACE(text);
        auto [callerRow, callerColumn] = Find(door_, kCaller, text);
        auto [localRow, localColumn] = Find(door_, kConsole, text);
        ASSERT_GE(callerRow, 0) << CallerScreen();
        ASSERT_GE(localRow, 0);
        for (size_t i = 0; i < std::strlen(text); ++i) {
            e2e::Cell remote = door_.CellAt(kCaller, callerRow, callerColumn + static_cast<int>(i));
            e2e::Cell local = door_.CellAt(kConsole, localRow, localColumn + static_cast<int>(i));
            EXPECT_EQ(remote.fg, local.fg) << i;
            EXPECT_EQ(remote.bg, local.bg) << i;
            colours.insert(remote.fg);
        }
    }
    EXPECT_GE(colours.size(), 2u);
}

TEST_F(Line, PlainTextCallerChoosesColumnsAndGetsNoEscapes) {
    StartCaller("NG");
    const std::string question = "Choose (4)0, (8)0 columns or (A)nsi: ";
    ASSERT_TRUE(door_.WaitForText(kCaller, question)) << CallerScreen();
    door_.WaitIdle();
    std::string raw = door_.RawOutput(kCaller);
    // Centred on 80 columns with spaces: 40 - 31/2 rounded up, 40 - 37/2.
    EXPECT_NE(raw.find("\r\n" + std::string(24, ' ') + "Non ANSI Graphics mode engaged.\r\n"),
              std::string::npos);
    EXPECT_NE(raw.find("\r\n" + std::string(21, ' ') + question), std::string::npos);
    door_.SendKeys(kCaller, "x5");  // ignored
    door_.WaitIdle();
    EXPECT_EQ(door_.RawOutput(kCaller), raw);
    door_.SendKeys(kCaller, "8");
    PassStartScreens("Name: JOE CALLER");
    raw = door_.RawOutput(kCaller);
    EXPECT_NE(raw.find(question + "8"), std::string::npos);
    EXPECT_NE(raw.find('\x0c'), std::string::npos);  // ClearScreen's form feed
    EXPECT_EQ(raw.find('\x1b'), std::string::npos) << raw;
}

TEST_F(Line, SevenBitCallerGetsEvenParityAndIsUnderstood) {
    StartCaller("7E");
    const std::string question = "Choose (4)0, (8)0 columns or (A)nsi: ";
    ASSERT_TRUE(WaitRaw(door_, [&](const std::string& raw) {
        return Stripped(raw).find(question) != std::string::npos;
    }));
    door_.SendKeys(kCaller, "\xB8");  // '8' with its parity bit
    ASSERT_TRUE(WaitRaw(door_, [](const std::string& raw) {
        return Stripped(raw).find("Press RETURN:") != std::string::npos;
    }));
    door_.SendKeys(kCaller, "\x8D");  // CR with its parity bit
    ASSERT_TRUE(WaitRaw(door_, [](const std::string& raw) {
        return Stripped(raw).find("Name: JOE CALLER") != std::string::npos;
    }));
    std::string raw = door_.RawOutput(kCaller);
    size_t odd = 0;
    for (unsigned char c : raw) odd += !EvenParity(c);
    EXPECT_EQ(odd, 0u);
    EXPECT_NE(raw.find('\xB8'), std::string::npos);  // the echo of '8', framed
}

TEST_F(Line, CtrlSHoldsOutputUntilAnyOtherByteWhichIsNotKept) {
    StartCaller("GR");
    PassStartScreens();
    door_.SendKeys(kCaller, "\x13");
    // Nothing shows when the XOFF is taken: give a loaded machine time.
    door_.WaitIdle();
    door_.SendKey(kConsole, e2e::Key::F10);  // the sysop's chat writes to the caller
    EXPECT_FALSE(door_.WaitForText(kCaller, "Chat Mode Engaged", 600)) << CallerScreen();
    EXPECT_FALSE(door_.WaitForText(kConsole, "Chat Mode Engaged", 10));
    door_.SendKeys(kCaller, "q");
    ASSERT_TRUE(door_.WaitForText(kCaller, ">Chat Mode Engaged...")) << CallerScreen();
    door_.WaitIdle();
    auto [row, column] = Find(door_, kCaller, ">Chat Mode Engaged...");
    EXPECT_EQ(door_.RowText(kCaller, row + 1).find('q'), std::string::npos);
    door_.SendKeys(kCaller, "w");
    EXPECT_TRUE(door_.WaitForText(kConsole, "w")) << door_.ScreenText(kConsole);
    EXPECT_EQ(door_.ScreenText(kConsole).find("qw"), std::string::npos);
    (void)column;
}

TEST_F(Line, BadBytesFromTheCallerNeitherCrashNorWedgeTheDoor) {
    StartCaller("GR");
    PassStartScreens();
    // NULs, 255s, telnet negotiation, escape sequences and a flood of every
    // other byte the menu ignores, far more than the ring holds.
    std::string flood = std::string(50, '\0') + std::string(50, '\xff') +
                        "\xff\xfb\x01\xff\xfd\x03\xff\xfa\x18\x00\xff\xf0" +
                        "\x1b[A\x1b[B\x1bOP\x1b[0J\x1b[999;999H";
    uint32_t seed = 7;
    while (flood.size() < 40000) {
        seed = seed * 1103515245 + 12345;
        char c = static_cast<char>(seed >> 16);
        if (c == '\r' || (c >= '1' && c <= '7')) continue;
        flood += c;
    }
    flood += "x";  // whatever XOFF the flood held last is released
    for (size_t at = 0; at < flood.size(); at += 4000) {
        door_.SendKeys(kCaller, flood.substr(at, 4000));
    }
    door_.WaitIdle();
    door_.SendKeys(kCaller, "x7");
    ASSERT_TRUE(door_.WaitForText(kCaller, "Return To BBS [Y],N?", 10000))
        << CallerScreen() << door_.Running() << door_.ScreenText(kConsole);
    door_.SendKeys(kCaller, "Y");
    EXPECT_EQ(door_.WaitExit(), 8);
}

TEST_F(Line, HangUpAtTheMenuEndsWithCarrierLost) {
    StartCaller("GR", {"logPath=gb53.log"});
    PassStartScreens();
    door_.HangUp();
    EXPECT_EQ(door_.WaitExit(), 1);
    EXPECT_TRUE(door_.WaitForText(kConsole, " Error: Carrier Lost!"));
    EXPECT_TRUE(door_.WaitForText(kConsole, "  Returning To BBS"));
    EXPECT_NE(door_.ReadFile("gb53.log").find("\t\t\tCarrier Lost!\r\n"), std::string::npos);
}

TEST_F(Line, CallerHoldingXoffWhenTimeRunsOutEndsByTheTimeLimit) {
    door_.CreateConfig({"bbsType=4", "dropFilePath=DOOR.SYS", "logPath=gb53.log"});
    door_.WriteFile("door.sys", DoorSys("GR", "2"));
    e2e::StartOptions options;
    options.callerLine = true;
    options.faketime = "+0 x20";
    door_.Start({"gb53.cfg"}, options);
    PassStartScreens();
    door_.SendKeys(kCaller, "\x13");
    // Whatever was on its way before the XOFF arrived is let in first.
    door_.WaitIdle();
    std::string before = door_.RawOutput(kCaller);
    EXPECT_EQ(door_.WaitExit(15000), 0);
    EXPECT_NE(door_.ReadFile("gb53.log").find("User ran out of time"), std::string::npos);
    // Everything after the XOFF was held and finally dropped.
    EXPECT_EQ(door_.RawOutput(kCaller), before);
}

TEST_F(Line, CallerOnStandardInput) {
    door_.CreateConfig({"bbsType=4", "dropFilePath=DOOR.SYS"});
    door_.WriteFile("door.sys", DoorSys("GR"));
    e2e::StartOptions options;
    options.callerLine = true;
    options.callerOnStdin = true;
    options.console = false;
    door_.Start({"gb53.cfg"}, options);
    PassStartScreens();
    door_.SendKeys(kCaller, "7");
    ASSERT_TRUE(door_.WaitForText(kCaller, "Return To BBS [Y],N?")) << CallerScreen();
    door_.SendKeys(kCaller, "Y");
    EXPECT_EQ(door_.WaitExit(), 8) << door_.Stdout();
    // The local console stayed off the caller's line.
    EXPECT_EQ(door_.RawOutput(kCaller).find("\x1b[?1049h"), std::string::npos);
}

TEST_F(Line, FossilDriverCarriesTheSameCall) {
    StartCaller("GR", {"useFossil=1"});
    PassStartScreens();
    door_.SendKeys(kCaller, "7");
    ASSERT_TRUE(door_.WaitForText(kCaller, "Return To BBS [Y],N?")) << CallerScreen();
    door_.SendKeys(kCaller, "Y");
    EXPECT_EQ(door_.WaitExit(), 8);
}

// The FOSSIL driver leaves XON/XOFF to the kernel: a caller who holds XOFF
// makes every transmit wait its 30 seconds, and the third ends the call.
TEST_F(Line, FossilTransmitTimeOutsEndWithStatusFive) {
    e2e::StartOptions options;
    options.faketime = "+0 x100";
    StartCaller("GR", {"useFossil=1", "logPath=gb53.log"}, options);
    PassStartScreens();
    door_.SendKeys(kCaller, "\x13");
    // Menus to send: the menu flushes input before its prompt, so each Enter
    // goes once the prompt behind that flush is out.
    auto prompts = [&] {
        std::string out = door_.Out();
        size_t count = 0;
        for (size_t at = 0; (at = out.find("Enter Choice:", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    for (size_t i = 1; i <= 6 && door_.Running(); ++i) {
        for (int waited = 0; waited < 5000 && prompts() < i && door_.Running(); waited += 5)
            usleep(5000);
        door_.SendKeys(kCaller, "\r");
    }
    EXPECT_EQ(door_.WaitExit(20000), 5) << door_.ReadFile("gb53.log") << door_.ScreenText(kConsole);
    EXPECT_TRUE(door_.WaitForText(kConsole, " Error: Error Sending (90 Second Timeout)!"))
        << door_.ScreenText(kConsole);
}

TEST_F(Line, PortThatCannotBeOpenedEndsWithStatusThree) {
    for (const char* fossil : {"useFossil=0", "useFossil=1"}) {
        SCOPED_TRACE(fossil);
        e2e::Door door;
        door.CreateConfig({"bbsType=4", "dropFilePath=DOOR.SYS", fossil});
        door.WriteFile("door.sys", DoorSys("GR"));
        ASSERT_EQ(symlink("/nonexistent/ttyS9", door.PathOf("COM1").c_str()), 0);
        door.Start({"gb53.cfg"});
        EXPECT_EQ(door.WaitExit(), 3);
        EXPECT_TRUE(door.WaitForText(kConsole, " Error: No Fossil Loaded or Port Unavailable!"))
            << door.ScreenText(kConsole);
    }
}

// A drop file that is missing or names a bad port stops the door at start-up:
// the two-line error on the local screen, exit status 1, and not a byte to
// the caller's line.
TEST_F(Line, DropFileErrorsSendNothingToTheCaller) {
    struct {
        const char* what;
        const char* dropFile;  // nullptr: none
        const char* message;
        const char* hint;
    } cases[] = {
        {"missing", nullptr, "Unable To Find Door Info File!", "Please Check Setup"},
        {"bad port", "COM7:\r\n", "Error In DOOR.SYS!", "Only Com Ports 1,2,3,4 Supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Door door;
        door.CreateConfig({"bbsType=4", "dropFilePath=DOOR.SYS"});
        if (c.dropFile) door.WriteFile("DOOR.SYS", c.dropFile);
        e2e::StartOptions options;
        options.callerLine = true;
        door.Start({"gb53.cfg"}, options);
        EXPECT_EQ(door.WaitExit(), 1);
        EXPECT_TRUE(door.WaitForText(kConsole, c.message)) << door.ScreenText(kConsole);
        EXPECT_TRUE(door.WaitForText(kConsole, c.hint)) << door.ScreenText(kConsole);
        EXPECT_EQ(door.RawOutput(kCaller), "");
    }
}

}  // namespace
