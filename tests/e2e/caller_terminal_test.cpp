// The caller's terminal of today end to end: what a BBS terminal shows, a
// VT-style terminal (an xterm, PuTTY) shows too. Clears home the cursor, DEL
// is a backspace, a tune leaves the screen as it was, and /NOMUSIC sends none.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using e2e::kCaller;

// A CSI sequence (ESC [ parameters final) starting at `at`; its length, or 0.
size_t CsiLength(const std::string& bytes, size_t at) {
    if (at + 1 >= bytes.size() || bytes[at] != '\x1b' || bytes[at + 1] != '[') return 0;
    size_t end = at + 2;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
        end++;
    return end < bytes.size() && std::isalpha(static_cast<unsigned char>(bytes[end])) ? end + 1 - at
                                                                                      : 0;
}

bool IsCursorPlacement(const std::string& bytes, size_t at, size_t length) {
    return length > 0 && bytes[at + length - 1] == 'H';
}

// Where each tune lies in the stream, as [start, end) pairs: from the cursor
// placement before its first ESC[M (and the sequences between) to the cursor
// placement after its last SO that puts the cursor back. A tune may hold up
// to three sequences.
std::vector<std::pair<size_t, size_t>> Tunes(const std::string& bytes) {
    std::vector<std::pair<size_t, size_t>> tunes;
    for (size_t music = bytes.find("\x1b[M"); music != std::string::npos;) {
        size_t start = music;
        for (bool more = true; more;) {
            more = false;
            for (size_t back = 3; back <= 16 && back <= start; back++) {
                if (CsiLength(bytes, start - back) == back) {
                    start -= back;
                    more = !IsCursorPlacement(bytes, start, back);
                    break;
                }
            }
        }
        size_t end = music;
        for (bool placed = false; !placed;) {
            if (size_t n = CsiLength(bytes, end); n > 0) {
                placed = IsCursorPlacement(bytes, end, n) && bytes.rfind('\x0e', end) > music;
                end += n;
                // A placement that leads to the tune's next sequence is not the last.
                size_t next = end;
                while (bytes.compare(next, 3, "\x1b[M") != 0 && CsiLength(bytes, next) > 0)
                    next += CsiLength(bytes, next);
                if (bytes.compare(next, 3, "\x1b[M") == 0) placed = false;
            } else if (end < bytes.size()) {
                end++;
            } else {
                return tunes;
            }
        }
        tunes.push_back({start, end});
        music = bytes.find("\x1b[M", end);
    }
    return tunes;
}

class CallerTerminal : public ::testing::Test {
  protected:
    void Start(const std::vector<std::string>& switches = {}, bool ansi = true) {
        door_.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF", "puzzleCount=3",
                            "bulletinPath=bull.txt", "logPath=gb53.log"});
        door_.WriteFile("DORINFO1.DEF", e2e::Dorinfo(ansi));
        std::vector<std::string> args = {"gb53.cfg", "/TEST"};
        args.insert(args.end(), switches.begin(), switches.end());
        e2e::StartOptions options;
        options.callerLine = true;
        door_.Start(args, options);
        if (!ansi) {
            ASSERT_TRUE(door_.WaitForText(kCaller, "(A)nsi:")) << Screen();
            door_.SendKeys(kCaller, "8");
        }
        ASSERT_TRUE(door_.PassStartScreens(kCaller, ansi ? "User Name:" : "Name: BOB SMITH"))
            << Screen();
    }
    void Press(const std::string& keys, const std::string& expected) {
        if (HasFatalFailure()) return;
        door_.SendKeys(kCaller, keys);
        ASSERT_TRUE(door_.WaitForText(kCaller, expected)) << keys << "\n" << Screen();
        door_.WaitIdle();
    }
    std::string Screen() {
        return door_.ScreenText(kCaller);
    }
    // The caller's stream up to the end of the first `text` in it.
    std::string StreamUpTo(const std::string& text) {
        std::string raw = door_.RawOutput(kCaller);
        size_t at = raw.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? raw : raw.substr(0, at + text.size());
    }
    // A claim of the empty slot 2, up to its editor (the win plays a tune).
    void ClaimSlotTwo() {
        Press("6", "ENTER=Puzzle #1");
        // 3, erased by DEL, then 2.
        Press(
            "3\x7f"
            "2\r",
            "Press RETURN - Q To Quit");
        EXPECT_NE(Screen().find(" Puzzle #2 "), std::string::npos) << Screen();
        Press("\r", "Congratulations, you solved it!");
        Press("\r", "Enter an acceptable puzzle now");
    }
    e2e::Door door_;
};

// Both terminals fed the same stream show the same characters in the same
// colours.
void ExpectSamePicture(const std::string& stream, const std::string& what) {
    e2e::AnsiScreen bbs(25, 80, true), vt(25, 80, false);
    bbs.Feed(stream);
    vt.Feed(stream);
    for (int row = 0; row < 25; ++row) {
        ASSERT_EQ(vt.RowText(row), bbs.RowText(row)) << what << ", row " << row;
        for (int column = 0; column < 80; ++column) {
            e2e::Cell a = vt.CellAt(row, column), b = bbs.CellAt(row, column);
            ASSERT_EQ(a.fg, b.fg) << what << " " << row << "," << column;
            ASSERT_EQ(a.bg, b.bg) << what << " " << row << "," << column;
        }
    }
}

TEST_F(CallerTerminal, ScreensAfterAClearLookTheSameOnAVtTerminal) {
    Start();
    Press("3", "-Press Any Key-");
    ExpectSamePicture(StreamUpTo("Please Wait"), "Please Wait");
    ExpectSamePicture(door_.RawOutput(kCaller), "last month's high");
    Press("\r", "H I G H   S C O R E S");
    ExpectSamePicture(door_.RawOutput(kCaller), "the score board");
    Press("\r", "Enter Choice:");
    Press("1", "-Press Any Key - (Q) to quit-");
    ExpectSamePicture(door_.RawOutput(kCaller), "the instructions");
    Press("Q", "Enter Choice:");
    door_.SendKeys(kCaller, "7Y");
    EXPECT_EQ(door_.WaitExit(), 8);
    ExpectSamePicture(StreamUpTo("...Generating Bulletin..."), "bulletin generation");
    ExpectSamePicture(door_.RawOutput(kCaller), "the closing screen");
}

// A text caller's line gets form feeds; the capture file holds the same
// screens as an ANSI stream, which must replay alike on both terminals.
TEST_F(CallerTerminal, TextScreensReplayTheSameOnAVtTerminal) {
    Start({}, false);
    std::string out = door_.Out();
    size_t stats = out.find("Name: BOB SMITH");
    ASSERT_NE(stats, std::string::npos);
    ExpectSamePicture(out.substr(0, out.find("\x1b[2J", stats)), "the statistics");
    Press("1", "(Page 1 of 2)");
    ExpectSamePicture(door_.Out(), "the instructions");
    Press("x", "(Page 2 of 2)");
    ExpectSamePicture(door_.Out(), "the instructions' second page");
    Press("x", "Enter Choice:");
    Press("3", "-Press Any Key-");
    ExpectSamePicture(door_.Out(), "last month's high");
    EXPECT_EQ(door_.RawOutput(kCaller).find("\x1b["), std::string::npos)
        << "a text caller gets no escape sequence";
}

// DEL, what most terminals send for backspace, erases at the slot prompt and
// in the editor; a tune leaves a VT-style terminal's screen as it was.
TEST_F(CallerTerminal, DelErasesAndTunesLeaveTheScreenAlone) {
    Start();
    ClaimSlotTwo();
    Press("FIRST OFX\x7f ALL\r", "Is this correct [Y,N]?");
    Press("Y", "Good Job!");
    std::string slot = door_.ReadFile("champ2");
    EXPECT_NE(slot.find("\r\nFIRST OF ALL\r\n"), std::string::npos) << slot;

    std::string raw = door_.RawOutput(kCaller);
    auto tunes = Tunes(raw);
    ASSERT_EQ(tunes.size(), 2u) << "the title's and the win's";
    for (auto [start, end] : tunes) {
        SCOPED_TRACE(raw.substr(start, end - start));
        e2e::AnsiScreen before(25, 80, false), after(25, 80, false);
        before.Feed(raw.substr(0, start));
        after.Feed(raw.substr(0, end));
        for (int row = 0; row < 25; ++row) {
            ASSERT_EQ(after.RowText(row), before.RowText(row)) << "row " << row;
            for (int column = 0; column < 80; ++column) {
                ASSERT_EQ(after.CellAt(row, column).bg, before.CellAt(row, column).bg)
                    << row << "," << column;
            }
        }
        int row0, column0, row1, column1;
        before.CursorAt(&row0, &column0);
        after.CursorAt(&row1, &column1);
        EXPECT_EQ(row1, row0);
        EXPECT_EQ(column1, column0);
        // The text after the tune is in the normal character set again.
        after.Feed("A");
        EXPECT_EQ(after.CellAt(row1, column1).ch, 'A');
    }
}

TEST_F(CallerTerminal, NoMusicSendsNoTune) {
    Start({"/nomusic"});
    ClaimSlotTwo();
    EXPECT_EQ(door_.RawOutput(kCaller).find("\x1b[M"), std::string::npos);
    EXPECT_EQ(door_.Out().find("\x1b[M"), std::string::npos);
    Press("6", "Do you wish to quit");
    door_.SendKeys(kCaller, "Y");
    door_.WaitIdle();
}

}  // namespace
