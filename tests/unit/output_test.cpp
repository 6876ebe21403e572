// Output as the "OUT." capture file and the local screen see it: the colour
// sequences sent only on change, centring, plain-text mode, NewLine, the
// skip state and the small cursor operations.
#include "term/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "term/local_screen.h"
#include "tests/fixtures.h"

namespace {

class OutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
        InitLocalScreen();
        door.lastLocalRow = 22;
        door.displayMode = 1;
        door.soundOn = 0;
        path_ = dir_.PathOf("OUT.");
        door.captureHandle = FileOpen(path_.c_str(), kFileWriteTruncCreate);
        ASSERT_GE(door.captureHandle, 0);
    }
    void TearDown() override {
        if (door.captureHandle >= 0) FileClose(door.captureHandle);
    }
    // What reached the capture file since the last call.
    std::string Captured() {
        std::ifstream in(path_, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }
    void Remember(uint8_t fg, uint8_t bg, uint8_t bold, uint8_t blink) {
        door.sentFg = fg;
        door.sentBg = bg;
        door.sentBold = bold;
        door.sentBlink = blink;
    }
    fixtures::TempDir dir_{false};
    std::string path_;
    size_t seen_ = 0;
};

uint8_t AttrAt(int row, int column) {
    uint8_t ch, attr;
    VideoReadCell(row, column, &ch, &attr);
    return attr;
}

uint8_t CharAt(int row, int column) {
    uint8_t ch, attr;
    VideoReadCell(row, column, &ch, &attr);
    return ch;
}

TEST_F(OutputTest, SendsOnlyTheColoursThatChange) {
    Remember(7, 0, 0, 0);
    PutText("A", kAtCursor, Bright(4));
    EXPECT_EQ(Captured(), "\x1b[31;1mA");
    EXPECT_EQ(AttrAt(0, 0), 0x0C);  // bold shows as the bright colour locally
    PutText("B", kAtCursor, Plain(7));
    EXPECT_EQ(Captured(), "\x1b[0;37;40mB");
    EXPECT_EQ(AttrAt(0, 1), 0x07);
    PutText("C", kAtCursor, Plain(7));
    EXPECT_EQ(Captured(), "C");
    PutText("D", kAtCursor, Look{kKeep, kKeep, kKeep, kKeep});
    EXPECT_EQ(Captured(), "D");
    EXPECT_EQ(AttrAt(0, 3), 0x07);
}

TEST_F(OutputTest, ColourSequenceCases) {
    struct Case {
        uint8_t sent[4];  // fg, bg, bold, blink remembered
        uint8_t fg, bg, bold, blink;
        const char* sequence;
        uint8_t attr;  // of the local cell
    } cases[] = {
        // Bold going off resets and sends every colour in force, blink too.
        {{2, 1, 1, 1}, kKeep, kKeep, 0, kKeep, "\x1b[0;32;44;5m", 0x92},
        // Blink going off resets as well, and bold comes back.
        {{2, 1, 1, 1}, kKeep, kKeep, kKeep, 0, "\x1b[0;32;44;1m", 0x1A},
        {{7, 0, 0, 0}, 6, 4, 0, 1, "\x1b[33;41;5m", 0xC6},
        // Nothing known yet (after the switch to ANSI): every colour goes.
        {{255, 255, 255, 0}, 3, 0, 0, 0, "\x1b[0;36;40m", 0x03},
        {{255, 255, 255, 0}, 2, 0, 1, 0, "\x1b[32;40;1m", 0x0A},
        {{7, 0, 0, 0}, 9, 200, 0, 0, "\x1b[!!;!!m", 0x09},
    };
    for (const Case& c : cases) {
        SetCursor(5, 0);
        Remember(c.sent[0], c.sent[1], c.sent[2], c.sent[3]);
        PutText("x", kAtCursor, Look{c.fg, c.bg, c.bold, c.blink});
        EXPECT_EQ(Captured(), std::string(c.sequence) + "x") << c.sequence + 1;
        if (c.bg < 8) {
            EXPECT_EQ(AttrAt(5, 0), c.attr) << c.sequence + 1;
        }
    }
}

TEST_F(OutputTest, RemembersWhatWasSent) {
    Remember(255, 255, 255, 0);
    PutText("x", kAtCursor, Look{5, 2, 1, 1});
    EXPECT_EQ(door.sentFg, 5);
    EXPECT_EQ(door.sentBg, 2);
    EXPECT_EQ(door.sentBold, 1);
    EXPECT_EQ(door.sentBlink, 1);
    Captured();
    PutText("y", kAtCursor, Look{5, 2, 1, 1});
    EXPECT_EQ(Captured(), "y");
}

// The caller gets a text's own "\n" bare and the line's end as CR LF: the
// capture holds the same bytes.
TEST_F(OutputTest, CaptureKeepsLineEndsAsSent) {
    Remember(7, 0, 0, 0);
    PutText("Last Month's High (7) By:\n", kEndLine, Look{7, 0, 0, 0});
    EXPECT_EQ(Captured(), "Last Month's High (7) By:\n\r\n");
}

TEST_F(OutputTest, NewLineNeverSendsColours) {
    for (uint8_t bold : {0, 1, 255}) {
        Remember(4, 1, bold, 1);
        NewLine();
        EXPECT_EQ(Captured(), "\r\n");
        EXPECT_EQ(door.sentFg, 4);
        EXPECT_EQ(door.sentBold, bold);
    }
    // Even an empty text that changes colours sends nothing but the line end,
    // so the caller's colours are still those remembered and go out next time.
    Remember(7, 0, 1, 0);
    PutText("", kEndLine, Look{3, 2, 0, 1});
    EXPECT_EQ(Captured(), "\r\n");
    int row, column;
    GetCursor(&row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(door.sentFg, 7);
    EXPECT_EQ(door.sentBold, 1);
    PutText("x", kAtCursor, Look{3, 2, 0, 1});
    EXPECT_EQ(Captured(), "\x1b[0;36;42;5mx");
}

TEST_F(OutputTest, CentringColumn) {
    struct Case {
        uint8_t halfWidth;
        size_t length;
        int n;  // -1: not centred
    } cases[] = {
        {40, 11, 34}, {40, 10, 35}, {40, 80, 0}, {40, 81, -1},
        {40, 0, 40},  {20, 5, 17},  {20, 40, 0}, {20, 41, -1},
    };
    Remember(7, 0, 0, 0);
    for (const Case& c : cases) {
        door.halfWidth = c.halfWidth;
        SetCursor(3, 12);
        std::string text(c.length, 'w');
        PutText(text.c_str(), kCentred, Plain(7));
        int row, column;
        GetCursor(&row, &column);
        if (c.n < 0) {
            EXPECT_EQ(Captured(), text);
            EXPECT_EQ(CharAt(3, 12), 'w');
        } else {
            EXPECT_EQ(Captured(), "\x1b[" + std::to_string(c.n) + "C" + text) << c.length;
            if (c.length > 0) {
                EXPECT_EQ(CharAt(3, c.n), 'w') << c.length;
            } else {
                EXPECT_EQ(column, c.n);
            }
        }
        LocalClear();
    }
}

TEST_F(OutputTest, PlainTextSendsNoColoursButCapturesTheCentring) {
    door.displayMode = 0;
    Remember(255, 255, 255, 0);
    SetCursor(2, 0);
    PutText("Sorry, but your time for today is up.", kCentredLine, BrightBlinking(4));
    EXPECT_EQ(Captured(), "\x1b[21CSorry, but your time for today is up.\r\n");
    EXPECT_EQ(AttrAt(2, 21), 0x07);  // local colours forced to 7 on 0, no blink
    EXPECT_EQ(door.sentFg, 7);
    EXPECT_EQ(door.sentBg, 0);
    EXPECT_EQ(door.sentBlink, 0);
    // 7 (a 7-bit line) is plain text as well.
    door.displayMode = 7;
    PutText("z", kAtCursor, Look{2, 1, 1, 0});
    EXPECT_EQ(Captured(), "z");
}

TEST_F(OutputTest, SkipStopsPutTextGotoXYAndCursorRightOnly) {
    Remember(7, 0, 0, 0);
    SetCursor(6, 6);
    LocalPutString("abcdef");
    door.outputSkip = 2;
    PutText("hidden", kCentredLine, Bright(4));
    GotoXY(1, 1);
    CursorRight(3);
    EXPECT_EQ(Captured(), "");
    int row, column;
    GetCursor(&row, &column);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(column, 12);
    EXPECT_EQ(door.sentFg, 7);

    CursorLeft(3);
    GetCursor(&row, &column);
    EXPECT_EQ(column, 9);
    Bell();
    ClearScreen();
    EXPECT_EQ(Captured(), "\x1b[3D\x07\x1b[2J\x1b[H");
    EXPECT_EQ(CharAt(6, 6), ' ');
}

TEST_F(OutputTest, CursorOperations) {
    GotoXY(5, 10);
    EXPECT_EQ(Captured(), "\x1b[5;10H");
    int row, column;
    GetCursor(&row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 9);
    CursorRight(4);
    CursorLeft(20);  // the local cursor stops at column 0
    EXPECT_EQ(Captured(), "\x1b[4C\x1b[20D");
    GetCursor(&row, &column);
    EXPECT_EQ(column, 0);

    Remember(3, 4, 1, 0);
    SetCursor(8, 0);
    LocalPutString("XXXXXX");
    BlankField(9, 2, 3);
    EXPECT_EQ(Captured(), "\x1b[9;2H\x1b[40m   ");
    EXPECT_EQ(CharAt(8, 0), 'X');
    EXPECT_EQ(CharAt(8, 1), ' ');
    EXPECT_EQ(CharAt(8, 3), ' ');
    EXPECT_EQ(CharAt(8, 4), 'X');
    EXPECT_EQ(AttrAt(8, 1), 0x0B);
}

TEST_F(OutputTest, MakeSpaces) {
    char buffer[16];
    EXPECT_STREQ(MakeSpaces(3, buffer), "   ");
    EXPECT_STREQ(MakeSpaces(0, buffer), "");
    EXPECT_STREQ(MakeSpaces(-4, buffer), "");
}

TEST_F(OutputTest, DelayWaitsAndSilentToneDoesNot) {
    StartVirtualClock(NowSeconds());
    int64_t start = MonotonicMillis();
    Delay(120);
    EXPECT_EQ(MonotonicMillis() - start, 120);
    start = MonotonicMillis();
    door.soundOn = 0;
    for (int i = 0; i < 20; ++i) Tone(440, 500);
    EXPECT_EQ(MonotonicMillis() - start, 0);
    door.soundOn = 1;
    start = MonotonicMillis();
    Tone(440, 10);  // shortest tone is 75 ms
    EXPECT_EQ(MonotonicMillis() - start, 75);
    StopVirtualClock();
}

}  // namespace
