// The ends of a call end to end: the closing screen and its bulletins, every
// exit status, a call lost during a play, PCBoard's time credit, the sysop's
// chat and shell, and the title screens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

using e2e::Dorinfo;
using e2e::kCaller;
using e2e::kConsole;
using e2e::Key;

// A 128-byte PCBOARD.SYS of an ANSI caller on COM1 with this time credit.
std::string Pcboard(int16_t credit) {
    std::string bytes(128, ' ');
    bytes[11] = 'Y';
    bytes.replace(13, 5, "9600 ");
    bytes.replace(18, 5, "     ");
    bytes[78] = static_cast<char>(credit & 0xFF);
    bytes[79] = static_cast<char>((credit >> 8) & 0xFF);
    bytes.replace(84, 25, "BOB SMITH                ");
    bytes[109] = 60;  // minutes left
    bytes[110] = 0;
    bytes[125] = '1';
    return bytes;
}

int16_t CreditIn(const std::string& bytes) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[78]) | static_cast<uint8_t>(bytes[79])
                                                                      << 8);
}

// Gibb.USR of this month with the holder "No One!" and these records.
std::string PlayerFile(const std::vector<PlayerRecord>& records) {
    std::string bytes = e2e::PlayerFileHead();
    for (const PlayerRecord& r : records) bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    return bytes;
}

PlayerRecord MakeRecord(const char* name, uint16_t solved, uint16_t failed) {
    PlayerRecord r = fixtures::NewPlayer(name);
    r.solved = solved;
    r.failed = failed;
    return r;
}

// The record of `name` in a Gibb.USR; found is false when there is none.
PlayerRecord FindRecord(const std::string& file, const char* name, bool* found) {
    PlayerRecord r{};
    *found = false;
    if (file.size() < sizeof(PlayerFileHeader)) return r;
    PlayerFileHeader h;
    std::memcpy(&h, file.data(), sizeof h);
    for (size_t at = static_cast<size_t>(h.recordsOffset); at + sizeof r <= file.size();
         at += sizeof r) {
        std::memcpy(&r, file.data() + at, sizeof r);
        if (std::strcmp(r.name, name) == 0) {
            *found = true;
            return r;
        }
    }
    return r;
}

std::string SlotFile(const std::string& puzzle, const std::string& champion,
                     const std::string& timesFailed) {
    fixtures::SlotLines slot;
    slot.puzzle = puzzle;
    slot.champion = champion;
    slot.timesFailed = timesFailed;
    slot.playsPerDay = "9";
    slot.minLetters = "4";
    return slot.Bytes();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

using e2e::FrozenClock;

// Counts the files renamed into a folder (a bulletin replaced is one).
class RenameCounter {
  public:
    explicit RenameCounter(const std::string& folder) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~RenameCounter() {
        close(fd_);
    }
    int Count(const std::string& name) {
        alignas(struct inotify_event) char buffer[8192];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                auto* event = reinterpret_cast<struct inotify_event*>(at);
                if (event->len > 0) counts_[event->name]++;
                at += sizeof(struct inotify_event) + event->len;
            }
        }
        return counts_[name];
    }

  private:
    int fd_ = -1;
    std::map<std::string, int> counts_;
};

class Endings : public ::testing::Test {
  protected:
    void Configure(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> fields = {"bbsType=1",
                                           "dropFilePath=DORINFO1.DEF",
                                           "puzzleCount=3",
                                           "bulletinPath=bull.txt",
                                           "ansiBulletinPath=bull.ans",
                                           "logPath=gb53.log"};
        fields.insert(fields.end(), extra.begin(), extra.end());
        door_->CreateConfig(fields);
    }
    // A remote call through COM1, up to the main menu.
    void StartRemote(bool ansi = true, int minutes = 60,
                     e2e::StartOptions options = e2e::StartOptions()) {
        if (!door_->Exists("DORINFO1.DEF"))
            door_->WriteFile("DORINFO1.DEF", Dorinfo(ansi, minutes));
        options.callerLine = true;
        door_->Start({"gb53.cfg", "/TEST"}, options);
        if (!ansi) {
            ASSERT_TRUE(door_->WaitForText(kCaller, "(A)nsi:")) << CallerScreen();
            door_->SendKeys(kCaller, "8");
        }
        ASSERT_TRUE(door_->WaitForText(kCaller, "Press RETURN:")) << CallerScreen();
        door_->WaitIdle();
        door_->SendKeys(kCaller, "\r");
        ASSERT_TRUE(door_->WaitForText(kCaller, ansi ? "User Name:" : "Name: BOB SMITH"))
            << CallerScreen();
        door_->WaitIdle();
        door_->SendKeys(kCaller, "\r");
        AtMenu();
    }
    // COMSPEC names a shell that says "SHELL RUNNING" and ends when a line is
    // written to go.fifo.
    void HeldShell(e2e::StartOptions* options) {
        ASSERT_EQ(mkfifo(door_->PathOf("go.fifo").c_str(), 0600), 0);
        door_->WriteFile("shell.sh", "#!/bin/sh\necho SHELL RUNNING\nread x < go.fifo\n");
        chmod(door_->PathOf("shell.sh").c_str(), 0755);
        options->env["COMSPEC"] = door_->PathOf("shell.sh");
    }
    void AtMenu() {
        ASSERT_TRUE(door_->WaitForPrompt(kCaller, "Enter Choice:")) << CallerScreen();
    }
    void Press(const std::string& keys, const std::string& expected) {
        door_->SendKeys(kCaller, keys);
        ASSERT_TRUE(door_->WaitForText(kCaller, expected)) << CallerScreen();
        door_->WaitIdle();
    }
    std::string CallerScreen() {
        return door_->ScreenText(kCaller);
    }
    std::string ConsoleScreen() {
        return door_->ScreenText(kConsole);
    }
    PlayerRecord Record(const char* name) {
        bool found = false;
        PlayerRecord r = FindRecord(door_->ReadFile("Gibb.USR"), name, &found);
        EXPECT_TRUE(found) << name;
        return r;
    }
    // The caller's record was saved at the end of the call and both
    // bulletins were written with him in them.
    void ExpectRecordAndBulletinsSaved() {
        EXPECT_GT(Record("BOB SMITH").lastOn[5], 100) << "lastOn not set";
        EXPECT_NE(door_->ReadFile("bull.txt").find("BOB SMITH"), std::string::npos);
        EXPECT_NE(door_->ReadFile("bull.ans").find("BOB SMITH"), std::string::npos);
    }
    // A fresh working directory for another call.
    void NewDoor() {
        door_ = std::make_unique<e2e::Door>();
    }
    std::unique_ptr<e2e::Door> door_ = std::make_unique<e2e::Door>();
};

// ---------------------------------------------------------------- closing screen

TEST_F(Endings, ReturnToBbsShowsTheClosingScreenAndEndsWithEight) {
    Configure({"bbsName=ABC", "sysopName=Jane Doe"});
    RenameCounter renames(door_->Dir());
    StartRemote();
    Press("7", "Return To BBS [Y],N?");
    door_->SendKeys(kCaller, "Y");
    EXPECT_EQ(door_->WaitExit(), 8);
    // Written once, by the closing screen, and not again on the way out.
    EXPECT_EQ(renames.Count("bull.txt"), 1);
    EXPECT_EQ(renames.Count("bull.ans"), 1);
    std::string raw = door_->RawOutput(kCaller);
    EXPECT_NE(raw.find("...Generating Bulletin..."), std::string::npos);
    // The name uncovered on two lines from row 7, centred.
    EXPECT_EQ(door_->RowText(kCaller, 6).substr(35, 7), "  AB-  ");
    EXPECT_EQ(door_->RowText(kCaller, 7).substr(35, 7), "  ABC  ");
    EXPECT_EQ(door_->CellAt(kCaller, 6, 39).fg, 10);  // "-" light green
    EXPECT_EQ(door_->CellAt(kCaller, 6, 37).fg, 15);  // letters bright white
    std::string screen = CallerScreen();
    EXPECT_NE(screen.find("Gibbetron v5.3!"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Thank Your SysOp: Jane Doe"), std::string::npos) << screen;
    EXPECT_NE(screen.find("               Returning To BBS. Wait While I Untie Your Noose!"),
              std::string::npos)
        << screen;
    ExpectRecordAndBulletinsSaved();
    EXPECT_EQ(Lines(door_->ReadFile("gb53.log")).back().substr(0, 21), "Gibbetron Exited: -- ");
}

TEST_F(Endings, ClosingScreenVariants) {
    struct Case {
        std::string bbsName;
        std::string sysop;
        bool bulletins;
        std::vector<std::string> lines;  // on rows 7 and 8, at column 38
    };
    const Case cases[] = {
        {"AB", "Not Shown In Door", true, {"AB", ""}},
        {"Cab-1 b", "Jane", false, {"-ab-1 b", "Cab-1 b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bbsName);
        NewDoor();
        std::vector<std::string> fields = {"bbsName=" + c.bbsName, "sysopName=" + c.sysop};
        if (!c.bulletins) {
            fields.push_back("bulletinPath=NONE");
            fields.push_back("ansiBulletinPath=NONE");
        }
        Configure(fields);
        StartRemote();
        Press("7", "Return To BBS [Y],N?");
        door_->SendKeys(kCaller, "Y");
        EXPECT_EQ(door_->WaitExit(), 8);
        int column = 40 - static_cast<int>(c.bbsName.size() + 1) / 2 - 1;
        for (size_t i = 0; i < c.lines.size(); i++) {
            std::string expected =
                c.lines[i].empty() ? std::string(c.bbsName.size(), ' ') : c.lines[i];
            EXPECT_EQ(
                door_->RowText(kCaller, 6 + static_cast<int>(i)).substr(column, expected.size()),
                expected);
        }
        std::string screen = CallerScreen();
        std::string raw = door_->RawOutput(kCaller);
        EXPECT_EQ(screen.find("Thank Your SysOp") != std::string::npos,
                  c.sysop != "Not Shown In Door")
            << screen;
        EXPECT_EQ(raw.find("...Generating Bulletin...") != std::string::npos, c.bulletins);
        EXPECT_EQ(door_->Exists("bull.txt"), c.bulletins);
        EXPECT_EQ(door_->Exists("bull.ans"), c.bulletins);
    }
}

// The bulletins the real door writes from twelve active players, the
// caller the last of them.
TEST_F(Endings, BulletinsOfTwelvePlayersAsTheBbsGetsThem) {
    Configure({"solvePoints=10", "failPoints=5", "champPoints=2"});
    struct Player {
        const char* name;
        uint16_t solved, failed, champ;
    };
    const Player players[] = {
        {"KEN", 0, 20, 0},  {"EVE", 10, 3, 0},       {"ALICE LIDDELL", 30, 0, 0},
        {"IVAN", 0, 3, 0},  {"BOB SMITH", 0, 40, 0}, {"CAROL", 20, 1, 0},
        {"JUDY", 0, 12, 1}, {"GRACE", 1, 2, 0},      {"MAXIMILIAN VAN DER BERG", 26, 2, 5},
        {"FRANK", 5, 1, 0}, {"HEIDI", 1, 12, 0},     {"DAVE", 15, 5, 10},
    };
    std::vector<PlayerRecord> records;
    for (const Player& p : players) {
        PlayerRecord r = MakeRecord(p.name, p.solved, p.failed);
        r.champScores = p.champ;
        r.lastOn[3] = 5;  // March 5th, 2026
        r.lastOn[4] = 2;
        r.lastOn[5] = 126;
        records.push_back(r);
    }
    door_->WriteFile("Gibb.USR", PlayerFile(records));
    door_->WriteFile("record", "IVAN\r\nSECRET WORD\r\n03/01/26 at 10:00:00\r\n7\r\n");
    door_->WriteFile("champ1", SlotFile("OTHER PUZZLE", "EVE", "0"));
    door_->WriteFile("champ2", SlotFile("SECRET WORD", "IVAN", "7"));
    const time_t before = time(nullptr);
    StartRemote();
    Press("7", "Return To BBS [Y],N?");
    door_->SendKeys(kCaller, "Y");
    EXPECT_EQ(door_->WaitExit(), 8);
    std::vector<std::string> dates;
    for (time_t t = before; t <= time(nullptr); t++) {
        struct tm local;
        localtime_r(&t, &local);
        char d[64];
        strftime(d, sizeof d, "%A; %B %d, %Y at %I:%M %p", &local);
        dates.push_back(d);
    }
    auto pad = [](int n) { return std::string(n, ' '); };

    std::vector<std::string> plain = Lines(door_->ReadFile("bull.txt"));
    const std::string rule = "+" + std::string(77, '-') + "+";
    const std::vector<std::string> expected = {
        "",
        "                   G I B B E T R O N   M A N   T O P   T E N",
        "",
        "",  // the date, below
        rule,
        "I RANK   NAME                 LAST ON   SOLVED FAILED CHAMP  RATIO  POINTS    I",
        rule,
        "  #1    ALICE LIDDELL       03-05-2026   30     0      0     100%    300",
        "  #2    MAXIMILIAN VAN DER B03-05-2026   26     2      5      92%    260",
        "  #3    CAROL               03-05-2026   20     1      0      95%    195",
        "  #4    DAVE                03-05-2026   15     5      10     75%    145",
        "  #5    EVE                 03-05-2026   10     3      0      76%    85",
        "  #6    FRANK               03-05-2026   5      1      0      83%    45",
        "  #7    GRACE               03-05-2026   1      2      0      33%    0",
        "  #8    IVAN                03-05-2026   0      3      0      00%   -15",
        "  #9    HEIDI               03-05-2026   1      12     0      07%   -50",
        "  #10   JUDY                03-05-2026   0      12     1      00%   -58",
        "",
        pad(27) + "Last Month's High (0) By:",
        pad(36) + "No One!",
        "",
        pad(23) + "Record Puzzle Was Failed 7 Times:",
        pad(32) + "Entered By: IVAN",
        pad(26) + "<It is currently puzzle #2>",
        "",
    };
    ASSERT_EQ(plain.size(), expected.size()) << door_->ReadFile("bull.txt");
    bool dated = false;
    for (const std::string& d : dates) {
        dated = dated || plain[3] == pad(36 - static_cast<int>(d.size()) / 2) + "As of: " + d;
    }
    EXPECT_TRUE(dated) << plain[3];
    plain[3] = "";
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(plain[i], expected[i]) << "line " << i;

    // The ANSI file: rank 1 blinks its name and points, negative points are
    // cyan and the others yellow.
    std::vector<std::string> ansi = Lines(door_->ReadFile("bull.ans"));
    ASSERT_EQ(ansi.size(), expected.size() + 1) << door_->ReadFile("bull.ans");
    EXPECT_EQ(ansi[8],
              "  #1    \x1b[35;1m\x1b[5mALICE LIDDELL\x1b[0m\x1b[32;1m       03-05-2026   "
              "\x1b[34m30     0      0     \x1b[35;1m100\x1b[0m\x1b[35m%    "
              "\x1b[33;1m\x1b[5m300\x1b[0m");
    EXPECT_EQ(ansi[9],
              "  #2    \x1b[35;1mMAXIMILIAN VAN DER B\x1b[0m\x1b[32;1m03-05-2026   \x1b[34m26     "
              "2      5      \x1b[35;1m92\x1b[0m\x1b[35m%    \x1b[33;1m260\x1b[0m");
    EXPECT_EQ(ansi[17],
              "  #10   \x1b[35;1mJUDY\x1b[0m\x1b[32;1m                03-05-2026   \x1b[34m0      "
              "12     1      \x1b[35;1m0\x1b[35;1m0\x1b[0m\x1b[35m%   \x1b[36;1m-58\x1b[0m");
    EXPECT_EQ(ansi[24], pad(26) + "\x1b[34;40;1m<It is currently puzzle #2>");
}

// A 40-column plain-text caller: the name uncovered at an indent, and the
// goodbye broken over two lines.
TEST_F(Endings, ClosingScreenOnFortyColumns) {
    Configure({"bbsName=ABC", "sysopName=Jane Doe"});
    door_->WriteFile("DORINFO1.DEF", Dorinfo(false, 60));
    e2e::StartOptions options;
    options.callerLine = true;
    door_->Start({"gb53.cfg", "/TEST"}, options);
    ASSERT_TRUE(door_->WaitForText(kCaller, "(A)nsi:")) << CallerScreen();
    door_->SendKeys(kCaller, "4");
    Press("", "Press RETURN:");
    Press("\r", "Name: BOB SMITH");
    door_->SendKeys(kCaller, "\r");
    AtMenu();
    Press("7", "Return To BBS [Y],N?");
    door_->SendKeys(kCaller, "Y");
    EXPECT_EQ(door_->WaitExit(), 8);
    std::vector<std::string> rows;
    for (int row = 0; row < 14; row++) {
        std::string text = door_->RowText(kCaller, row);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    const std::vector<std::string> expected = {
        "",
        "",
        std::string(12, ' ') + "Gibbetron v5.3!",
        "",
        "",
        std::string(18, ' ') + "AB-",
        std::string(18, ' ') + "ABC",
        "",
        "",
        std::string(7, ' ') + "Thank Your SysOp: Jane Doe",
        "",
        "",
        std::string(10, ' ') + "Returning To BBS.",
        "    Wait While I Untie Your Noose!",
    };
    EXPECT_EQ(rows, expected) << CallerScreen();
}

// ---------------------------------------------------------------- exit statuses

TEST_F(Endings, SysopAndTimeEndingsExitWithZeroAfterSaving) {
    struct Case {
        const char* name;
        int minutes;
        const char* faketime;
        std::vector<Key> keys;  // on the console
        const char* farewell;   // on the caller's screen
    };
    const Case cases[] = {
        {"F8", 60, "", {Key::F8}, "Sorry, SysOp is returning you to BBS."},
        {"F8 in chat", 60, "", {Key::F10, Key::F8}, "Sorry, SysOp is returning you to BBS."},
        {"time limit", 2, "+0 x60", {}, "Sorry, but your time for today is up."},
        {"idle", 60, "+0 x100", {}, "No input for 5 minutes...Sleep Timeout!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDoor();
        Configure();
        RenameCounter renames(door_->Dir());
        e2e::StartOptions options;
        options.faketime = c.faketime;
        StartRemote(true, c.minutes, options);
        for (Key key : c.keys) {
            door_->SendKey(kConsole, key);
            if (key == Key::F10) {
                ASSERT_TRUE(door_->WaitForText(kCaller, ">Chat Mode Engaged...")) << CallerScreen();
            }
        }
        EXPECT_EQ(door_->WaitExit(20000), 0);
        EXPECT_NE(CallerScreen().find(c.farewell), std::string::npos) << CallerScreen();
        const std::string raw = door_->RawOutput(kCaller);
        EXPECT_EQ(raw.substr(raw.size() - 4), "\x1b[0m") << "the caller's colours reset last";
        ExpectRecordAndBulletinsSaved();
        EXPECT_EQ(renames.Count("bull.txt"), 1);
    }
}

TEST_F(Endings, CarrierLostAtTheMenuExitsWithOne) {
    Configure();
    StartRemote();
    const std::string sent = door_->Out();
    door_->HangUp();
    EXPECT_EQ(door_->WaitExit(), 1);
    // Nothing more went to the line: the capture gets only its colour reset.
    EXPECT_EQ(door_->Out(), sent + "\x1b[0m");
    std::string console = ConsoleScreen();
    EXPECT_NE(console.find("Error: Carrier Lost!"), std::string::npos) << console;
    EXPECT_NE(console.find("Returning To BBS"), std::string::npos) << console;
    ExpectRecordAndBulletinsSaved();
    std::string log = door_->ReadFile("gb53.log");
    EXPECT_NE(log.find("\t\t\tCarrier Lost!\r\n"), std::string::npos) << log;
}

// ---------------------------------------------------------------- a play abandoned

TEST_F(Endings, CarrierLostDuringAPlaySettlesItAsFailed) {
    struct Case {
        const char* stage;
        std::vector<std::pair<std::string, std::string>> steps;  // keys, then text to wait for
    };
    const Case cases[] = {
        {"introduction", {{"6", "Puzzle # to attempt"}, {"\r", "Press RETURN - Q To Quit"}}},
        {"play",
         {{"6", "Puzzle # to attempt"},
          {"\r", "Press RETURN - Q To Quit"},
          {"\r", "Guess Letter"},
          {"Z", "Guess Letter"}}},
        {"new puzzle",
         {{"6", "Puzzle # to attempt"},
          {"\r", "Press RETURN - Q To Quit"},
          {"\r", "Guess Letter"},
          {"A", "Guess Letter"},
          {"B", "Congratulations"},
          {"\r", "Enter an acceptable puzzle now"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        NewDoor();
        Configure();
        door_->WriteFile("Gibb.USR", PlayerFile({MakeRecord("ALICE", 3, 1)}));
        door_->WriteFile("champ1", SlotFile("ABBA", "ALICE", "3"));
        StartRemote();
        for (const auto& [keys, text] : c.steps) Press(keys, text);
        door_->HangUp();
        EXPECT_EQ(door_->WaitExit(), 1);

        std::vector<std::string> slot = Lines(door_->ReadFile("champ1"));
        ASSERT_EQ(slot.size(), 12u);
        EXPECT_EQ(slot[2], "ABBA");
        EXPECT_EQ(slot[3], "ALICE");
        EXPECT_EQ(slot[4], "4");  // one more failure
        EXPECT_EQ(slot[6], "");   // unlocked
        PlayerRecord alice = Record("ALICE");
        EXPECT_EQ(alice.champScores, 1);
        EXPECT_EQ(alice.bestPuzzleFails, 4);
        EXPECT_STREQ(alice.bestPuzzle, "ABBA");
        EXPECT_EQ(Record("BOB SMITH").failed, 1);
        EXPECT_EQ(Record("BOB SMITH").solved, 0);
        std::vector<std::string> record = Lines(door_->ReadFile("record"));
        ASSERT_EQ(record.size(), 4u);
        EXPECT_EQ(record[1], "ABBA");
        EXPECT_EQ(record[3], "4");
        EXPECT_NE(ConsoleScreen().find("Carrier Lost!"), std::string::npos);
    }
}

// ---------------------------------------------------------------- PCBoard's credit

TEST_F(Endings, PcboardGetsTheChatMinutesBackAtOffset78) {
    struct Case {
        const char* name;
        int chatSeconds;  // -1: no chat
        long cutTo;       // the BBS's file cut to this length during the call; -1 kept, 0 removed
        int minutesLogged;
        int16_t credit;  // at offset 78 afterwards
    };
    const Case cases[] = {
        {"150 s of chat", 150, -1, 2, 7},
        {"no chat", -1, -1, 0, 5},
        {"short file holding the field", 150, 80, 2, 7},
        {"short file without the field", 150, 79, 2, 5},
        {"file gone", 150, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDoor();
        Configure({"bbsType=2", "dropFilePath=PCBOARD.SYS"});
        const std::string original = Pcboard(5);
        door_->WriteFile("PCBOARD.SYS", original);
        door_->WriteFile("DORINFO1.DEF", "");  // StartRemote writes none
        FrozenClock clock(door_->PathOf("clock"));
        e2e::StartOptions options;
        clock.Options(&options);
        StartRemote(true, 60, options);
        if (c.chatSeconds >= 0) {
            door_->SendKey(kConsole, Key::F10);
            ASSERT_TRUE(door_->WaitForText(kCaller, ">Chat Mode Engaged...")) << CallerScreen();
            clock.Advance(c.chatSeconds);
            door_->SendKey(kConsole, Key::Esc);
            ASSERT_TRUE(door_->WaitForText(kCaller, "2 Minutes, 30 Seconds.")) << CallerScreen();
            // Keys pressed before the menu is back are flushed with the redraw.
            AtMenu();
        }
        if (c.cutTo == 0) {
            unlink(door_->PathOf("PCBOARD.SYS").c_str());
        } else if (c.cutTo > 0) {
            ASSERT_EQ(truncate(door_->PathOf("PCBOARD.SYS").c_str(), c.cutTo), 0);
        }
        door_->SendKey(kConsole, Key::F8);
        EXPECT_EQ(door_->WaitExit(), 0) << ConsoleScreen() << CallerScreen();

        std::string log = door_->ReadFile("gb53.log");
        std::string logged =
            "\t\t\tPCBoard time credit: " + std::to_string(c.minutesLogged) + " minutes\r\n";
        EXPECT_EQ(log.find(logged) != std::string::npos, c.cutTo != 0) << log;
        if (c.cutTo == 0) {
            EXPECT_FALSE(door_->Exists("PCBOARD.SYS"));
            continue;
        }
        std::string after = door_->ReadFile("PCBOARD.SYS");
        size_t length = c.cutTo > 0 ? static_cast<size_t>(c.cutTo) : original.size();
        ASSERT_EQ(after.size(), length);
        if (length >= 80) {
            EXPECT_EQ(CreditIn(after), c.credit);
        }
        // Nothing but the credit changes.
        std::string expected = original.substr(0, length);
        after.replace(78, std::min<size_t>(2, length - 78), expected.substr(78, 2));
        EXPECT_EQ(after, expected);
    }
}

// ---------------------------------------------------------------- chat and shell

TEST_F(Endings, ChatCostsTheCallerNoTimeAndOnlyEscOnTheConsoleEndsIt) {
    Configure();
    FrozenClock clock(door_->PathOf("clock"));
    e2e::StartOptions options;
    clock.Options(&options);
    StartRemote(true, 60, options);
    const std::string timeBefore = door_->RowText(kConsole, 23).substr(60);

    door_->SendKey(kConsole, Key::F10);
    ASSERT_TRUE(door_->WaitForText(kCaller, ">Chat Mode Engaged...")) << CallerScreen();
    door_->SendKeys(kCaller, "\x1b");  // the caller cannot leave the chat
    door_->SendKeys(kCaller, "hello sysop");
    // Typing starts on a ">" line below the engaged line, not on it.
    ASSERT_TRUE(door_->WaitForText(kConsole, ">hello sysop")) << ConsoleScreen();
    EXPECT_EQ(ConsoleScreen().find(">Chat Mode Engaged...h"), std::string::npos);
    // The caller types past column 75: the word he was typing moves down.
    std::string words;
    for (int i = 0; i < 14; i++) words += "aaaa ";
    door_->SendKeys(kCaller, "\r" + words + "wrapme");
    ASSERT_TRUE(door_->WaitForText(kConsole, ">wrapme")) << ConsoleScreen();
    ASSERT_TRUE(door_->WaitForText(kCaller, ">wrapme")) << CallerScreen();
    bool wiped = false;
    for (int row = 1; row < 23; row++) {
        if (door_->RowText(kConsole, row).rfind(">wrapme", 0) == 0) {
            std::string above = door_->RowText(kConsole, row - 1);
            wiped = above.substr(66) == "aaaa" + std::string(10, ' ');
        }
    }
    EXPECT_TRUE(wiped) << ConsoleScreen();

    clock.Advance(75);
    door_->SendKey(kConsole, Key::Esc);
    ASSERT_TRUE(door_->WaitForText(kCaller, ">...Chat Mode Was Active 1 Minutes, 15 Seconds."))
        << CallerScreen();
    AtMenu();
    door_->WaitIdle();
    EXPECT_EQ(door_->RowText(kConsole, 23).substr(60), timeBefore);
    Press("7", "Return To BBS [Y],N?");
    door_->SendKeys(kCaller, "Y");
    EXPECT_EQ(door_->WaitExit(), 8);
    EXPECT_NE(door_->ReadFile("gb53.log").find("\t\t\tSysOp Chatted With User (F10)\r\n"),
              std::string::npos);
}

TEST_F(Endings, ShellGivesTheScreenAndTheTimeBackAndDropsKeysTypedMeanwhile) {
    Configure();
    FrozenClock clock(door_->PathOf("clock"));
    e2e::StartOptions options;
    clock.Options(&options);
    HeldShell(&options);
    StartRemote(true, 60, options);
    door_->WaitIdle();
    std::vector<std::vector<e2e::Cell>> before(25);
    for (int row = 0; row < 25; row++) {
        for (int column = 0; column < 80; column++) {
            before[row].push_back(door_->CellAt(kConsole, row, column));
        }
    }

    door_->SendKey(kConsole, Key::F5);
    ASSERT_TRUE(door_->WaitForText(kConsole, "SHELL RUNNING")) << ConsoleScreen();
    ASSERT_TRUE(door_->WaitForText(kCaller, "SysOp Using System, Please Wait")) << CallerScreen();
    door_->SendKeys(kCaller, "3");  // the score board, were it not dropped
    door_->SendKeys(kConsole, "3");
    clock.Advance(40);
    int fifo = open(door_->PathOf("go.fifo").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(write(fifo, "\n", 1), 1);
    close(fifo);
    ASSERT_TRUE(door_->WaitForTextGone(kConsole, "SHELL RUNNING")) << ConsoleScreen();
    ASSERT_TRUE(door_->WaitForTextGone(kCaller, "SysOp Using System, Please Wait"))
        << CallerScreen();
    // The screen is back once the waiting message is wiped from row 22.
    ASSERT_TRUE(door_->WaitForTextAt(kConsole, 22, 24, std::string(31, ' '))) << ConsoleScreen();
    door_->WaitIdle();

    // What the sysop sees: the character and its colours (a blank has no
    // visible foreground).
    auto same = [](const e2e::Cell& a, const e2e::Cell& b) {
        return a.ch == b.ch && a.bg == b.bg &&
               (a.ch == ' ' || (a.fg == b.fg && a.blink == b.blink));
    };
    for (int row = 0; row < 25; row++) {
        for (int column = 0; column < 80; column++) {
            e2e::Cell cell = door_->CellAt(kConsole, row, column);
            // The waiting message on row 22 is wiped with blanks afterwards.
            if (row == 22 && column >= 24 && column < 55) {
                EXPECT_EQ(cell.ch, ' ') << row << "," << column;
                continue;
            }
            EXPECT_TRUE(same(cell, before[row][column]))
                << row << "," << column << ": '" << cell.ch << "' " << cell.fg << "/" << cell.bg
                << " was '" << before[row][column].ch << "' " << before[row][column].fg << "/"
                << before[row][column].bg << "\n"
                << ConsoleScreen();
        }
    }
    EXPECT_EQ(CallerScreen().find("Last Month's High"), std::string::npos) << CallerScreen();
    Press("7", "Return To BBS [Y],N?");
    door_->SendKeys(kCaller, "Y");
    EXPECT_EQ(door_->WaitExit(), 8);
    // Logged with the sysop's other keys (F8, F10).
    EXPECT_NE(door_->ReadFile("gb53.log").find("\t\t\tSysOp Shelled Out (F5)\r\n"),
              std::string::npos)
        << door_->ReadFile("gb53.log");
}

// A shell that cannot be started shows nothing of its own; the call goes on.
TEST_F(Endings, ShellThatCannotStartShowsNothing) {
    Configure();
    e2e::StartOptions options;
    options.env["COMSPEC"] = door_->PathOf("no-such-shell");
    StartRemote(true, 60, options);
    door_->SendKey(kConsole, Key::F5);
    ASSERT_TRUE(door_->WaitForBytes(kCaller, "SysOp Using System, Please Wait")) << CallerScreen();
    ASSERT_TRUE(door_->WaitForTextGone(kCaller, "SysOp Using System, Please Wait"))
        << CallerScreen();
    door_->WaitIdle();
    EXPECT_EQ(door_->RawOutput(kCaller).find("Not enough memory"), std::string::npos);
    EXPECT_EQ(ConsoleScreen().find("Not enough memory"), std::string::npos) << ConsoleScreen();
    Press("7", "Return To BBS [Y],N?");
    door_->SendKeys(kCaller, "Y");
    EXPECT_EQ(door_->WaitExit(), 8);
}

// However many lines the chat takes, the console shows the caller's screen
// (rows 1 to 23) line for line: the caller's screen scrolls only as far down
// as the local window does.
TEST_F(Endings, ChatKeepsTheConsoleTheCallersScreen) {
    Configure();
    StartRemote(true, 60);
    door_->WaitIdle();
    auto expectMirror = [&](const char* when) {
        SCOPED_TRACE(when);
        door_->WaitIdle();
        door_->WaitIdle();
        for (int row = 0; row < 23; row++)
            ASSERT_EQ(door_->RowText(kConsole, row), door_->RowText(kCaller, row))
                << "row " << row << "\n"
                << ConsoleScreen() << CallerScreen();
    };
    door_->SendKey(kConsole, Key::F10);
    ASSERT_TRUE(door_->WaitForText(kCaller, ">Chat Mode Engaged...")) << CallerScreen();
    expectMirror("engaged");
    door_->SendKeys(kConsole, "first words");
    ASSERT_TRUE(door_->WaitForText(kCaller, ">first words")) << CallerScreen();
    expectMirror("first words");
    // More lines than the screen has: both scroll alike.
    for (int i = 0; i < 26; i++) {
        std::string line = "line " + std::to_string(i);
        door_->SendKeys(i % 2 ? kCaller : kConsole, "\r" + line);
        ASSERT_TRUE(door_->WaitForText(kCaller, ">" + line)) << CallerScreen();
    }
    expectMirror("scrolled");
    door_->SendKey(kConsole, Key::Esc);
    ASSERT_TRUE(door_->WaitForText(kCaller, "Chat Mode Was Active")) << CallerScreen();
    // The caller's whole screen scrolls again afterwards.
    AtMenu();
    expectMirror("menu again");
    std::string out = door_->RawOutput(kCaller);
    ASSERT_NE(out.rfind("\x1b[1;23r"), std::string::npos);
    EXPECT_NE(out.find("\x1b[r", out.rfind("\x1b[1;23r")), std::string::npos);
    Press("7", "Return To BBS [Y],N?");
    door_->SendKeys(kCaller, "Y");
    EXPECT_EQ(door_->WaitExit(), 8);
}

// The shell run from within the chat is timed with the chat: the caller
// gets the time back once, and PCBoard's credit counts it once.
TEST_F(Endings, ShellFromTheChatIsCountedOnceWithTheChat) {
    Configure({"bbsType=2", "dropFilePath=PCBOARD.SYS"});
    door_->WriteFile("PCBOARD.SYS", Pcboard(5));
    door_->WriteFile("DORINFO1.DEF", "");  // StartRemote writes none
    FrozenClock clock(door_->PathOf("clock"));
    e2e::StartOptions options;
    clock.Options(&options);
    HeldShell(&options);
    StartRemote(true, 60, options);
    door_->WaitIdle();
    const std::string timeBefore = door_->RowText(kConsole, 23).substr(60);

    door_->SendKey(kConsole, Key::F10);
    ASSERT_TRUE(door_->WaitForText(kCaller, ">Chat Mode Engaged...")) << CallerScreen();
    door_->SendKey(kConsole, Key::F5);
    ASSERT_TRUE(door_->WaitForText(kConsole, "SHELL RUNNING")) << ConsoleScreen();
    clock.Advance(120);
    int fifo = open(door_->PathOf("go.fifo").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(write(fifo, "\n", 1), 1);
    close(fifo);
    ASSERT_TRUE(door_->WaitForTextGone(kConsole, "SHELL RUNNING")) << ConsoleScreen();
    clock.Advance(30);
    // Keys typed before the door flushes its input after the shell are
    // dropped, and nothing on the screen tells when that was: Esc again
    // until the chat ends (at the menu Esc is no key).
    const std::string ended = ">...Chat Mode Was Active 2 Minutes, 30 Seconds.";
    for (int i = 0; i < 20; ++i) {
        door_->SendKey(kConsole, Key::Esc);
        if (door_->WaitForText(kCaller, ended, 250)) break;
    }
    ASSERT_TRUE(door_->WaitForText(kCaller, ended)) << CallerScreen();
    AtMenu();
    door_->WaitIdle();
    EXPECT_EQ(door_->RowText(kConsole, 23).substr(60), timeBefore);

    door_->SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_->WaitExit(), 0);
    EXPECT_NE(door_->ReadFile("gb53.log").find("\t\t\tPCBoard time credit: 2 minutes\r\n"),
              std::string::npos)
        << door_->ReadFile("gb53.log");
    EXPECT_EQ(CreditIn(door_->ReadFile("PCBOARD.SYS")), 7);
}

// ---------------------------------------------------------------- title screens

TEST_F(Endings, TextTitleWaitsForEnterAlone) {
    Configure();
    door_->WriteFile("DORINFO1.DEF", Dorinfo(false, 60));
    e2e::StartOptions options;
    options.callerLine = true;
    door_->Start({"gb53.cfg", "/TEST"}, options);
    ASSERT_TRUE(door_->WaitForText(kCaller, "(A)nsi:")) << CallerScreen();
    door_->SendKeys(kCaller, "8");
    ASSERT_TRUE(door_->WaitForText(kCaller, "Press RETURN:")) << CallerScreen();
    std::string screen = CallerScreen();
    EXPECT_NE(screen.find("BBS Door Game  Version 5.3!"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find(std::string(35, '-')), std::string::npos) << screen;
    // Other keys, then Enter: the statistics that Enter brings are the sign
    // that the keys before it were read, and nothing came before them.
    const size_t before = door_->RawOutput(kCaller).size();
    door_->SendKeys(kCaller, "x 3q\x1b\x08\r");
    EXPECT_TRUE(door_->WaitForText(kCaller, "Name: BOB SMITH")) << CallerScreen();
    EXPECT_EQ(door_->RawOutput(kCaller).substr(before, 1), "\x0c") << "the keys drew nothing";
    // A plain-text caller's terminal gets the colour reset on leaving too.
    door_->SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_->WaitExit(), 0);
    const std::string raw = door_->RawOutput(kCaller);
    EXPECT_EQ(raw.substr(raw.size() - 4), "\x1b[0m");
}

TEST_F(Endings, AnsiTitleTunePutsTheCursorBackAndSendsTheColoursAgain) {
    Configure();
    StartRemote();
    std::string raw = door_->RawOutput(kCaller);
    // The title tune on the bottom row, black on black, that row wiped after
    // it and the cursor back after the noose; then the picture's first piece
    // sends every colour again: the dark grey shading is black, bright.
    size_t tune = raw.find("\x1b[255;1H\x1b[0;30;40m\x1b[MS");
    ASSERT_NE(tune, std::string::npos);
    const std::string next = "\x0e\x0f\x1b[0m\r\x1b[K\x1b[13;58H\x1b[3;8H\x1b[30;40;1m\xB0";
    EXPECT_NE(raw.find(next, tune), std::string::npos);
    EXPECT_EQ(raw.find(next, tune), raw.find('\x0e', tune));
    EXPECT_NE(raw.find("\x1b[22;8H"), std::string::npos);  // the picture's last row
}

// The caller's line on a terminal of the test's own, whose buffer is first
// filled so that the door's output gets through only as fast as the test
// reads it, as on a slow modem.
class SlowLine {
  public:
    ~SlowLine() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    bool Open(const std::string& link) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
        std::string path = ptsname(master_);
        slave_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        struct termios raw;
        if (slave_ < 0 || tcgetattr(slave_, &raw) != 0) return false;
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        unlink(link.c_str());
        if (symlink(path.c_str(), link.c_str()) != 0) return false;
        // Filler ahead of everything the door sends, until the buffer is full.
        // The terminal moves what it holds on to its reader in the background:
        // fill again until nothing more goes in.
        const std::string block(128, '.');
        for (int quiet = 0; quiet < 5; quiet++) {
            for (ssize_t n; (n = write(slave_, block.data(), block.size())) > 0;) {
                filler_ += static_cast<size_t>(n);
                quiet = 0;
            }
            usleep(20000);
        }
        return filler_ > 0;
    }
    // Reads up to `limit` bytes, keeping what comes after the filler.
    size_t Read(size_t limit) {
        char buffer[4096];
        size_t got = 0;
        while (got < limit) {
            ssize_t n = read(master_, buffer, std::min(sizeof buffer, limit - got));
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            size_t skip = std::min(filler_, static_cast<size_t>(n));
            filler_ -= skip;
            received_.append(buffer + skip, static_cast<size_t>(n) - skip);
        }
        return got;
    }
    void Drain() {
        while (Read(1 << 16) > 0) {
        }
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Waits (up to two seconds) until the door has read what was sent since
    // it had read `before` bytes; the byte reaches its end a moment after the
    // write, so its queue alone may be empty too soon.
    bool Taken(pid_t door, int64_t before) {
        for (int waited = 0; waited < 2000; waited++) {
            int queued = -1;
            if (e2e::BytesRead(door) > before && ioctl(slave_, FIONREAD, &queued) == 0 &&
                queued == 0)
                return true;
            usleep(1000);
        }
        return false;
    }
    const std::string& Received() const {
        return received_;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    size_t filler_ = 0;
    std::string received_;
};

// A caller's space while the picture is being sent ends it there; the
// credits and the prompt follow.
TEST_F(Endings, AnsiTitleSpaceFromTheCallerSkipsTheRestOfThePicture) {
    Configure();
    door_->WriteFile("DORINFO1.DEF", Dorinfo(true, 60));
    SlowLine line;
    ASSERT_TRUE(line.Open(door_->PathOf("COM1")));
    door_->Start({"gb53.cfg", "/TEST"});
    // The capture file once the door sleeps on its full line. Only the room
    // just read can still let a row or two out before the space is seen.
    auto capture = [&] {
        EXPECT_TRUE(e2e::WaitAsleep(door_->Pid()));
        return door_->Out();
    };
    // Room for a little more output at a time, until the picture has begun.
    std::string out;
    for (int step = 0; step < 2000 && out.find("\x1b[3;8H") == std::string::npos; step++) {
        line.Read(128);
        out = capture();
    }
    ASSERT_NE(out.find("\x1b[3;8H"), std::string::npos) << out;
    ASSERT_EQ(out.find("\x1b[22;8H"), std::string::npos) << "the picture is out already";
    // The line stays full until the reader thread has handed the space on
    // and gone back to its wait.
    int64_t before = e2e::BytesRead(door_->Pid());
    line.Send(" ");
    ASSERT_TRUE(line.Taken(door_->Pid(), before));
    ASSERT_TRUE(e2e::WaitAsleep(door_->Pid()));
    for (int i = 0; i < 250 && door_->Out().find("\x1b[19;50H") == std::string::npos; i++) {
        line.Drain();
        usleep(20000);
    }
    line.Drain();
    const std::string received = line.Received();
    EXPECT_NE(received.find("\x1b[3;8H"), std::string::npos);
    EXPECT_EQ(received.find("\x1b[22;8H"), std::string::npos) << "the picture went on";
    EXPECT_EQ(door_->Out().find("\x1b[22;8H"), std::string::npos);
    size_t credits = received.find("\x1b[15;41H");
    ASSERT_NE(credits, std::string::npos) << received;
    EXPECT_NE(received.find("Guess Letters Before The Trap Drops!", credits), std::string::npos);
    EXPECT_NE(received.find("\x1b[19;50H", credits), std::string::npos);
    EXPECT_NE(received.find("Press RETURN: ", credits), std::string::npos);
    // Enter goes on to the statistics; the space was no key.
    line.Send("\r");
    for (int i = 0; i < 250 && door_->Out().find("User Name:") == std::string::npos; i++) {
        line.Drain();
        usleep(20000);
    }
    EXPECT_NE(door_->Out().find("User Name:"), std::string::npos);
    door_->SendKey(kConsole, Key::F8);
    for (int i = 0; i < 500 && door_->Running(); i++) {
        line.Drain();
        usleep(20000);
    }
    EXPECT_EQ(door_->WaitExit(), 0);
}

}  // namespace
