// The door under today's BBS software: each package's drop file written as it
// writes it (line ends, case, port text, speed, quirks) and its caller handed
// over as it hands him (a pseudo-terminal on standard input, an inherited
// socket), a telnet line with /TELNET, local calls beside a COM1 link, and a
// headless node's start-up errors.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

using e2e::kCaller;
using e2e::kConsole;
using namespace std::string_literals;

// Numbered lines (from 1), the rest blank, each ended by `end`.
std::string Lines(int count, const std::map<int, std::string>& values, const std::string& end) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += (values.count(n) ? values.at(n) : "") + end;
    return text;
}

std::string DoorSys(const std::string& port, const std::string& speed, const std::string& name,
                    const std::string& minutes, const std::string& end) {
    return Lines(52, {{1, port}, {5, speed}, {10, name}, {19, minutes}, {20, "GR"}}, end);
}

// DOOR32.SYS from its lines joined by '|', as bbs-today writes them down.
std::string Door32(const std::string& joined, const std::string& end) {
    std::string text;
    size_t start = 0;
    for (size_t bar; (bar = joined.find('|', start)) != std::string::npos; start = bar + 1)
        text += joined.substr(start, bar - start) + end;
    return text + joined.substr(start) + end;
}

// How the BBS hands the door its caller.
enum class Handed {
    kStdinWithLink,  // a pseudo-terminal on stdin and stdout, COM1 -> /dev/fd/0
    kStdin,          // the same, no link (DOOR32.SYS says so itself)
    kSocket7,        // an inherited socket, descriptor 7
};

struct Recipe {
    const char* bbs;
    int bbsType;
    const char* stored;  // the file name as the BBS writes it
    std::string bytes;
    Handed handed;
    const char* shownName;  // on the statistics card
    int minutes;            // as the drop file gives them
    bool hangUpBySignal;    // the BBS signals a hang-up (SIGHUP) as well
};

const Recipe kRecipes[] = {
    {"Synchronet, standard I/O, DOOR.SYS", 4, "DOOR.SYS",
     DoorSys("COM1:", "38400", "Jane Caller", "60", "\n"), Handed::kStdinWithLink, "JANE CALLER",
     60, false},
    {"Synchronet, socket I/O, DOOR32.SYS", 8, "DOOR32.SYS",
     Door32("2|7|38400|Synchronet BBS for Linux Version 3.20a|2|Jane Caller|Jaybird|50|60|1|1",
            "\n"),
     Handed::kSocket7, "JAYBIRD", 60, false},
    // Comm type 0 is written for a standard-I/O door's remote caller too: the
    // terminal is that caller's line, never the sysop's console.
    {"Synchronet, standard I/O, DOOR32.SYS", 8, "DOOR32.SYS",
     Door32("0|-1|38400|Synchronet BBS for Linux Version 3.20a|2|Jane Caller|Jaybird|50|60|1|1",
            "\n"),
     Handed::kStdin, "JAYBIRD", 60, false},
    {"ENiGMA, stdio, DOOR.SYS", 4, "DOOR.SYS", DoorSys("COM1:", "57600", "Jaybird", "256", "\r\n"),
     Handed::kStdinWithLink, "JAYBIRD", 256, true},
    {"ENiGMA, stdio, DOOR32.SYS", 8, "door32.sys",
     Door32("2|-1|115200|My BBS|2|Jane Caller|Jaybird|30|546|1|1", "\r\n"), Handed::kStdin,
     "JAYBIRD", 546, true},
    {"Mystic, DOOR32.SYS", 8, "door32.sys",
     Door32("2|0|38400|Mystic 1.10 A38|2|Jane Caller|Jaybird|30|60|1|1", "\n"), Handed::kStdin,
     "JAYBIRD", 60, false},
    {"WWIV, CHAIN.TXT", 6, "chain.txt",
     Lines(30,
           {{1, "2"},
            {2, "JAYBIRD"},
            {3, "Jane Caller"},
            {14, "1"},
            {16, "3600.0"},
            {20, "38400"},
            {21, "1"},
            {30, "8N1"}},
           "\r\n"),
     Handed::kStdinWithLink, "JAYBIRD", 60, false},
    {"WWIV, DOOR.SYS", 4, "door.sys", DoorSys("COM1", "38400", "JAYBIRD", "60", "\r\n"),
     Handed::kStdinWithLink, "JAYBIRD", 60, false},
};

void PrintTo(const Recipe& r, std::ostream* os) {
    *os << r.bbs;
}

const char* kConfiguredName[] = {"", "", "", "", "DOOR.SYS", "", "CHAIN.TXT", "", "DOOR32.SYS"};

// A puzzle whose letters a leaked protocol byte would give away: E, R and T
// from "XTERM", P from the NAWS width 80.
const char kSlot[] =
    "<none>\r\n12/01/26 at 10:00:00\r\nSECRET PAPER\r\nALPHA\r\n0\r\nGeneral\r\n\r\n"
    "0\r\n9\r\n8\r\n25\r\nNONE\r\n";

class BbsToday : public ::testing::Test {
  protected:
    void SetUpFiles(int bbsType, const std::string& configured,
                    const std::string& fossil = "useFossil=0") {
        door_.CreateConfig({"bbsType=" + std::to_string(bbsType), "dropFilePath=" + configured,
                            "logPath=gb53.log", "puzzleCount=1", fossil});
        door_.WriteFile("Gibb.USR", e2e::PlayerFileHead());
        door_.WriteFile("champ1", kSlot);
    }
    void Start(const Recipe& r, const std::vector<std::string>& args = {"gb53.cfg", "/TEST"}) {
        SetUpFiles(r.bbsType, kConfiguredName[r.bbsType]);
        door_.WriteFile(r.stored, r.bytes);
        e2e::StartOptions options;
        options.console = false;  // BBS nodes run headless
        if (r.handed == Handed::kSocket7) {
            options.callerSocket = e2e::CallerSocket::kPair;
            options.callerFd = 7;
        } else {
            options.callerLine = true;
            options.callerOnStdin = true;
            options.comLink = r.handed == Handed::kStdinWithLink;
        }
        door_.Start(args, options);
    }
    // Title, statistics card (the name), the menu (the minutes left).
    void ReachMenu(const std::string& name, int minutes) {
        ASSERT_TRUE(door_.WaitForText(kCaller, "Press RETURN:")) << Screen();
        door_.SendKeys(kCaller, "\r");
        ASSERT_TRUE(door_.WaitForText(kCaller, "User Name:")) << Screen();
        EXPECT_TRUE(door_.WaitForText(kCaller, "User Name: " + name)) << Screen();
        door_.WaitQuiet(kCaller);
        door_.SendKeys(kCaller, "\r");
        ASSERT_TRUE(door_.WaitForText(kCaller, "Enter Choice:")) << Screen();
        // The minutes as given, or the one they have just begun to use.
        EXPECT_TRUE(door_.WaitForText(kCaller, "(" + std::to_string(minutes) + " Min Left)", 200) ||
                    door_.WaitForText(kCaller, "(" + std::to_string(minutes - 1) + " Min Left)"))
            << Screen();
        door_.WaitQuiet(kCaller);
    }
    void Press(const std::string& keys, const std::string& expected) {
        if (HasFatalFailure()) return;
        door_.SendKeys(kCaller, keys);
        ASSERT_TRUE(door_.WaitForText(kCaller, expected)) << keys << "\n" << Screen();
        door_.WaitQuiet(kCaller, 150);
    }
    void StartPlay() {
        Press("6", "ENTER=Puzzle #1");
        Press("\r", "Press RETURN - Q To Quit");
        Press("\r", "Guess Letter:");
    }
    // Six misses lose the play; back at the menu.
    void LosePlay() {
        StartPlay();
        for (char letter : std::string("BDFGHI")) {
            if (letter == 'I') {
                Press("I", "Sorry, you missed that one!");
            } else {
                door_.SendKeys(kCaller, std::string(1, letter));
                door_.WaitQuiet(kCaller, 100);
            }
        }
        Press("\r", "ENTER=Puzzle #");
        Press("Q", "Enter Choice:");
    }
    void ReturnToBbs() {
        Press("7", "Return To BBS [Y],N?");
        door_.SendKeys(kCaller, "Y");
        EXPECT_EQ(door_.WaitExit(), 8) << door_.Stdout();
    }
    int Failed(const std::string& name) {
        std::string bytes = door_.ReadFile("Gibb.USR");
        for (size_t at = 60; at + sizeof(PlayerRecord) <= bytes.size();
             at += sizeof(PlayerRecord)) {
            PlayerRecord r;
            std::memcpy(&r, &bytes[at], sizeof r);
            if (name == r.name) return r.failed;
        }
        return -1;
    }
    std::string Screen() {
        return door_.ScreenText(kCaller);
    }
    e2e::Door door_;
};

class BbsRecipe : public BbsToday, public ::testing::WithParamInterface<Recipe> {};

TEST_P(BbsRecipe, CallerPlaysAndReturns) {
    const Recipe& r = GetParam();
    Start(r);
    ReachMenu(r.shownName, r.minutes);
    EXPECT_NE(door_.RawOutput(kCaller).find("\x1b[0;"), std::string::npos) << "ANSI";
    // The BBS negotiated at login: on its socket the door opens nothing (and
    // none of its own texts holds a 255).
    EXPECT_EQ(door_.RawOutput(kCaller).find('\xFF'), std::string::npos);
    LosePlay();
    ReturnToBbs();
    EXPECT_EQ(Failed(r.shownName), 1);
    EXPECT_NE(door_.ReadFile("gb53.log").find("(Com1:"), std::string::npos);
    EXPECT_EQ(door_.Stdout(), "") << "nothing on standard error in a good call";
}

TEST_P(BbsRecipe, CallerHangsUpDuringAPlay) {
    const Recipe& r = GetParam();
    Start(r);
    ReachMenu(r.shownName, r.minutes);
    StartPlay();
    if (r.hangUpBySignal) door_.Signal(SIGHUP);
    door_.HangUp();
    EXPECT_EQ(door_.WaitExit(), 1);
    EXPECT_EQ(Failed(r.shownName), 1) << "the play settled and the record saved";
}

INSTANTIATE_TEST_SUITE_P(Packages, BbsRecipe, ::testing::ValuesIn(kRecipes),
                         [](const ::testing::TestParamInfo<Recipe>& info) {
                             std::string name;
                             for (const char* c = info.param.bbs; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// The telnet commands in what the door sent (its data's IAC IAC skipped).
std::string Commands(const std::string& raw) {
    std::string commands;
    for (size_t i = 0; i + 1 < raw.size(); ++i) {
        if (raw[i] != '\xFF') continue;
        if (raw[i + 1] == '\xFF') {
            ++i;
            continue;
        }
        commands += raw.substr(i, 3);
        i += 2;
    }
    return commands;
}

// A plain telnet server hands the door a TCP connection on standard input
// and output; /TELNET makes the door ask for character mode itself. Either
// back end of the line (the door's own driver, FOSSIL) reads it decoded.
class TelnetLine : public BbsToday, public ::testing::WithParamInterface<const char*> {};

TEST_P(TelnetLine, BehindATcpSocket) {
    SetUpFiles(8, "DOOR32.SYS", GetParam());
    door_.WriteFile("DOOR32.SYS", Door32("2|0|38400|inetd|1|Guest Caller||10|60|1|1", "\n"));
    e2e::StartOptions options;
    options.console = false;
    options.callerSocket = e2e::CallerSocket::kTcp;
    options.callerFd = 0;
    options.telnetClient = true;
    door_.Start({"gb53.cfg", "/TELNET", "/TEST"}, options);
    ASSERT_TRUE(door_.WaitForText(kCaller, "Press RETURN:")) << Screen();
    const std::string opening = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"s;
    EXPECT_EQ(door_.RawOutput(kCaller).substr(0, opening.size()), opening);
    // Then it asks for the terminal type; this client answers only later.
    const std::string doType = "\xFF\xFD\x18"s;
    EXPECT_EQ(door_.RawOutput(kCaller).substr(opening.size(), doType.size()), doType);
    // The client agrees, offers its window size and terminal type (twice).
    door_.SendKeys(kCaller, "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFD\x00\xFF\xFB\x00"s);
    door_.SendKeys(kCaller, "\xFF\xFB\x1F\xFF\xFB\x18\xFF\xFB\x1F\xFF\xFB\x18"s);
    door_.SendKeys(kCaller, "\r\0"s);
    ASSERT_TRUE(door_.WaitForText(kCaller, "User Name: GUEST CALLER")) << Screen();
    door_.WaitQuiet(kCaller);
    door_.SendKeys(kCaller, "\r\n");
    ASSERT_TRUE(door_.WaitForText(kCaller, "Enter Choice:")) << Screen();
    door_.WaitQuiet(kCaller);
    // The window size refused once however often offered, the terminal type
    // asked for once; the agreements not answered.
    std::string later = door_.RawOutput(kCaller).substr(opening.size() + doType.size());
    const std::string send = "\xFF\xFA\x18\x01\xFF\xF0"s;
    size_t sent = later.find(send);
    ASSERT_NE(sent, std::string::npos) << "SB TERMINAL-TYPE SEND SE";
    later.erase(sent, send.size());
    EXPECT_EQ(Commands(later), "\xFF\xFE\x1F"s);

    // At the menu: protocol changes nothing; CR NUL and CR LF redraw it once each.
    const std::string naws = "\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"s;
    const std::string ttype = "\xFF\xFA\x18\x00XTERM\xFF\xF0"s;
    // How often the caller has been sent `text` so far.
    auto timesSent = [&](const char* text) {
        std::string raw = door_.RawOutput(kCaller);
        size_t count = 0;
        for (size_t at = 0; (at = raw.find(text, at)) != std::string::npos; ++at) ++count;
        return count;
    };
    auto menus = [&] { return timesSent("Enter Choice:"); };
    // The protocol goes just before the first Enter: read in order, any
    // redraw of its own would come before Enter's.
    std::string protocol = naws + ttype + "\xFF\xF1\xFF\xF6"s;
    for (const std::string& enter : {"\r\0"s, "\r\n"s}) {
        size_t before = menus();
        door_.SendKeys(kCaller, protocol + enter);
        for (int waited = 0; waited < 3000 && menus() == before; waited += 10) usleep(10000);
        door_.WaitQuiet(kCaller, 500);
        EXPECT_EQ(menus(), before + 1) << "one Enter, one redraw; protocol alone redrew nothing";
        protocol.clear();
    }
    // During a play: no letter of the window size or terminal type is a guess.
    StartPlay();
    // Enter behind them redraws the play: once it has, they were read.
    auto guessPrompts = [&] { return timesSent("Guess Letter:"); };
    size_t prompts = guessPrompts();
    door_.SendKeys(kCaller, naws + ttype + "\r");
    for (int waited = 0; waited < 3000 && guessPrompts() == prompts; waited += 10) usleep(10000);
    ASSERT_GT(guessPrompts(), prompts) << Screen();
    door_.WaitQuiet(kCaller);  // the board follows the prompt
    EXPECT_TRUE(door_.WaitForText(kCaller, "\"------ -----\"")) << Screen();
    // A literal 255 from the caller is IAC IAC; it is no letter either.
    Press(
        "\xFF\xFF"s
        "E",
        "\"-E--E- ---E-\"");
    door_.HangUp();
    EXPECT_EQ(door_.WaitExit(), 1);
    EXPECT_EQ(Failed("GUEST CALLER"), 1);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, TelnetLine, ::testing::Values("useFossil=0", "useFossil=1"));

// Synchronet's socket door: the BBS has decoded telnet already and escapes
// 255 itself, so without /TELNET the socket's bytes are keys as they are: the
// "7" after a caller's 255 still opens the leave question, and 255 250 does
// not make the door deaf. /TELNET decodes the same socket.
struct SocketCase {
    bool telnet;
    std::string before;  // sent ahead of the "7"
    bool heard;          // the "7" opens the question
};

void PrintTo(const SocketCase& c, std::ostream* os) {
    *os << (c.telnet ? "/TELNET" : "raw");
    for (unsigned char b : c.before) *os << " " << static_cast<int>(b);
}

class Door32Socket : public BbsToday, public ::testing::WithParamInterface<SocketCase> {};

TEST_P(Door32Socket, IsDecodedOnlyWithTelnet) {
    const SocketCase& c = GetParam();
    const Recipe& socket = kRecipes[1];
    std::vector<std::string> args = {"gb53.cfg", "/TEST"};
    if (c.telnet) args.push_back("/TELNET");
    Start(socket, args);
    ReachMenu(socket.shownName, socket.minutes);
    door_.SendKeys(kCaller, c.before + "7");
    EXPECT_EQ(door_.WaitForText(kCaller, "Return To BBS [Y],N?", c.heard ? 5000 : 500), c.heard)
        << Screen();
    // The decoded line hears a "7" once the subnegotiation is closed.
    if (!c.heard)
        Press(
            "\xFF\xF0"
            "7"s,
            "Return To BBS [Y],N?");
    door_.SendKeys(kCaller, "Y");
    EXPECT_EQ(door_.WaitExit(), 8) << door_.Stdout();
}

INSTANTIATE_TEST_SUITE_P(Bytes, Door32Socket,
                         ::testing::Values(SocketCase{false, "\xFF"s, true},
                                           SocketCase{false, "\xFF\xFA"s, true},
                                           SocketCase{true, "\xFF\xFA"s, false}));

// A local call with the COM1 link a BBS node keeps in the working directory:
// standard input and output are the sysop's console all the same.
TEST_F(BbsToday, LocalCallBesideACom1LinkHasTheConsole) {
    struct Local {
        const char* what;
        int bbsType;
        const char* stored;
        std::string bytes;
    } cases[] = {
        {"/LOCAL", 0, "", ""},
        {"DOOR.SYS COM0:", 4, "DOOR.SYS", DoorSys("COM0:", "38400", "SYSOP", "60", "\n")},
        {"CHAIN.TXT KB", 6, "chain.txt",
         Lines(30, {{2, "SYSOP"}, {14, "1"}, {16, "3600"}, {20, "KB"}, {21, "0"}, {30, "8N1"}},
               "\r\n")},
    };
    for (const Local& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Door door;
        door.CreateConfig(
            {"bbsType=" + std::to_string(c.bbsType ? c.bbsType : 4),
             "dropFilePath=" + std::string(c.bbsType ? kConfiguredName[c.bbsType] : "DOOR.SYS")});
        if (c.bbsType) door.WriteFile(c.stored, c.bytes);
        ASSERT_EQ(symlink("/dev/fd/0", door.PathOf("COM1").c_str()), 0);
        door.Start({"gb53.cfg", c.bbsType ? "/S" : "/LOCAL"});
        ASSERT_TRUE(door.PassStartScreens(kConsole)) << door.ScreenText(kConsole);
        door.SendKeys(kConsole, "7");
        ASSERT_TRUE(door.WaitForText(kConsole, "Return To BBS [Y],N?"));
        door.SendKeys(kConsole, "Y");
        EXPECT_EQ(door.WaitExit(), 8);
    }
}

// A drop file saying port 0 while standard input is a socket: no console, so
// whoever is on that socket gets nothing of the sysop's (no screen, no F5).
TEST_F(BbsToday, PortZeroOnASocketIsNoConsole) {
    SetUpFiles(4, "DOOR.SYS");
    door_.WriteFile("DOOR.SYS", DoorSys("COM0:", "38400", "SOMEONE", "60", "\n"));
    e2e::StartOptions options;
    options.callerSocket = e2e::CallerSocket::kPair;
    options.callerFd = 0;
    options.faketime = "+0 x100";
    door_.Start({"gb53.cfg"}, options);
    door_.SendKeys(kCaller, "\r\r\x1b[15~\x1bOT");  // RETURNs and F5 as terminals send it
    EXPECT_EQ(door_.WaitExit(20000), 0) << "the idle time-out ends it";
    EXPECT_EQ(door_.RawOutput(kCaller), "");
}

// A node without a console: the start-up error's two lines go to standard
// error and (once the configuration is read) to the log; exit 1; not a byte
// on the caller's line, even where standard error is that line too.
TEST_F(BbsToday, HeadlessStartUpErrorsGoToStandardErrorAndTheLog) {
    struct Case {
        const char* what;
        int bbsType;
        const char* dropFile;  // nullptr: none
        const char* message;
        const char* hint;
        const char* detail;  // the third line, with the file and the reason; "" none
    } cases[] = {
        {"missing DOOR.SYS", 4, nullptr, "Unable To Find Door Info File!", "Please Check Setup",
         "dropFilePath DOOR.SYS: No such file or directory"},
        {"bad port", 4, "COM7:\r\n", "Error In DOOR.SYS!", "Only Com Ports 1,2,3,4 Supported", ""},
        {"DOOR32.SYS handle not open", 8, "2\n99999\n38400\nB\n1\nJ\nJ\n1\n60\n1\n1\n",
         "Error In DOOR32.SYS!", "Comm Type 0, 1 Or 2 With An Open Handle", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool stderrOnLine : {false, true}) {
            e2e::Door door;
            door.CreateConfig({"bbsType=" + std::to_string(c.bbsType),
                               "dropFilePath=" + std::string(kConfiguredName[c.bbsType]),
                               "logPath=gb53.log"});
            if (c.dropFile) door.WriteFile(kConfiguredName[c.bbsType], c.dropFile);
            e2e::StartOptions options;
            options.console = false;
            options.callerLine = true;
            options.callerOnStdin = true;
            options.stderrToCaller = stderrOnLine;
            door.Start({"gb53.cfg"}, options);
            EXPECT_EQ(door.WaitExit(), 1);
            std::string detail = *c.detail ? "  "s + c.detail + "\n" : "";
            std::string expected = "Error: "s + c.message + "\n  " + c.hint + "\n" + detail;
            EXPECT_EQ(door.Stdout(), stderrOnLine ? "" : expected);
            EXPECT_EQ(door.RawOutput(kCaller), "");
            std::string log = door.ReadFile("gb53.log");
            EXPECT_NE(log.find("Gibbetron Not Started: "), std::string::npos) << log;
            std::string logged = *c.detail ? "\t\t\t"s + c.detail + "\r\n" : "";
            EXPECT_NE(log.find("\t\t\t"s + c.message + "\r\n\t\t\t" + c.hint + "\r\n" + logged),
                      std::string::npos)
                << log;
        }
    }
    // A command-line error comes before the configuration: standard error only.
    e2e::Door door;
    door.CreateConfig({"logPath=gb53.log"});
    e2e::StartOptions options;
    options.console = false;
    door.Start({"gb53.cfg", "/NOSUCH"}, options);
    EXPECT_EQ(door.WaitExit(), 1);
    EXPECT_NE(door.Stdout().find("Error: Command Line Error\n  ══SYNTAX══»> GB53"),
              std::string::npos)
        << door.Stdout();
    EXPECT_FALSE(door.Exists("gb53.log"));
}

}  // namespace
