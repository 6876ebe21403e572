// The local screen over the video array: wrapping, the scrolling window, the
// control bytes, monochrome colours, the blink bit and the saved rectangle,
// in both the direct and the BIOS write paths.
#include "term/local_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "state/door_state.h"
#include "tests/unit/video_cells.h"

namespace {

using video_test::AttrAt;
using video_test::RowText;

std::pair<int, int> Cursor() {
    int row, column;
    GetCursor(&row, &column);
    return {row, column};
}

// Each case runs with writes straight into video memory (0) and through the
// BIOS services (1).
class LocalScreenTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ResetDoorState();
        door.config.biosVideo = static_cast<int16_t>(GetParam());
        InitLocalScreen();
        door.lastLocalRow = 22;
    }
};

TEST_P(LocalScreenTest, Column79WrapsAndOnlyTheWindowScrolls) {
    SetCursor(23, 0);
    LocalPutString("status row");
    SetCursor(0, 0);
    LocalPutString("top line");
    SetCursor(5, 78);
    LocalPutString("ab");
    EXPECT_EQ(Cursor(), std::make_pair(6, 0));
    EXPECT_EQ(RowText(5, 78), "ab");

    SetForeground(14);
    SetBackground(1);
    SetCursor(22, 79);
    LocalPutChar('X');
    // The window moved up one line; the cursor stays on its bottom row.
    EXPECT_EQ(Cursor(), std::make_pair(22, 0));
    EXPECT_EQ(RowText(21, 79, 79), "X");
    EXPECT_EQ(RowText(4, 78), "ab");
    EXPECT_EQ(RowText(0, 0, 7), std::string(8, ' '));
    EXPECT_EQ(RowText(22), std::string(80, ' '));
    EXPECT_EQ(AttrAt(22, 0), 0x1E);  // the new line is blank in the current colours
    EXPECT_EQ(RowText(23, 0, 9), "status row");
}

TEST_P(LocalScreenTest, LineFeedOnTheBottomRowScrollsOnce) {
    SetCursor(22, 10);
    LocalPutString("end\nnext");
    EXPECT_EQ(Cursor(), std::make_pair(22, 4));
    EXPECT_EQ(RowText(21, 10, 12), "end");
    EXPECT_EQ(RowText(22, 0, 3), "next");
}

TEST_P(LocalScreenTest, BackspaceBlanksTheCellItStepsOnto) {
    SetCursor(3, 0);
    LocalPutString("hi");
    LocalPutChar(8);
    EXPECT_EQ(Cursor(), std::make_pair(3, 1));
    EXPECT_EQ(RowText(3, 0, 1), "h ");
    LocalPutString("\b\b");
    EXPECT_EQ(Cursor(), std::make_pair(3, 0));
    EXPECT_EQ(RowText(3, 0, 1), "  ");
}

TEST_P(LocalScreenTest, CarriageReturnAndOtherControlsAreCharacters) {
    SetCursor(2, 5);
    LocalPutString("a\rb\x1b");
    EXPECT_EQ(RowText(2, 5, 8), "a\rb\x1b");
    EXPECT_EQ(Cursor(), std::make_pair(2, 9));
}

TEST_P(LocalScreenTest, ClearBlanksTheWindowOnly) {
    SetCursor(24, 0);
    LocalPutString("credit");
    SetCursor(10, 10);
    LocalPutString("text");
    SetBackground(4);
    LocalClear();
    EXPECT_EQ(Cursor(), std::make_pair(0, 0));
    EXPECT_EQ(RowText(10, 10, 13), "    ");
    EXPECT_EQ(AttrAt(10, 10), 0x47);
    EXPECT_EQ(RowText(24, 0, 5), "credit");
}

TEST_P(LocalScreenTest, SaveRectRoundTripsTheOutputWindow) {
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            VideoWriteCell(row, col, static_cast<uint8_t>(row * 80 + col),
                           static_cast<uint8_t>(row * 7 + col));
        }
    }
    std::vector<uint8_t> before(VideoArray(), VideoArray() + 4000);
    std::vector<uint8_t> buffer(kSavedWindowBytes + 16, 0xEE);
    SaveRect(0, 79, 0, 22, buffer.data());
    EXPECT_EQ(kSavedWindowBytes, 3685);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[2], 80);
    EXPECT_EQ(buffer[3], 23);
    // Attribute first, then the character: the reverse of video memory.
    EXPECT_EQ(buffer[4], before[1]);
    EXPECT_EQ(buffer[5], before[0]);
    EXPECT_EQ(buffer[4 + 2 * 81], before[2 * 81 + 1]);
    EXPECT_EQ(buffer[3684], 0);
    EXPECT_EQ(buffer[3685], 0xEE);  // nothing written past the end

    door.lastLocalRow = 24;
    LocalClear();
    RestoreRect(buffer.data());
    std::vector<uint8_t> after(VideoArray(), VideoArray() + 4000);
    // Rows 0..22 come back exactly; rows 23 and 24 stay cleared.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 23 * 160, after.begin()));
    EXPECT_EQ(RowText(23), std::string(80, ' '));
    EXPECT_EQ(door.textAttr, before[22 * 160 + 79 * 2 + 1]);
}

TEST_P(LocalScreenTest, SaveRectOfAPartialRectangle) {
    SetCursor(4, 10);
    SetForeground(12);
    LocalPutString("abc");
    uint8_t buffer[4 + 2 * 3 * 2 + 1];
    SaveRect(10, 12, 4, 5, buffer);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[1], 4);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 2);
    EXPECT_EQ(buffer[4], 0x0C);
    EXPECT_EQ(buffer[5], 'a');
    EXPECT_EQ(buffer[9], 'c');
    EXPECT_EQ(buffer[11], ' ');
    EXPECT_EQ(buffer[16], 0);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, LocalScreenTest, ::testing::Values(0, 1));

TEST(LocalScreenColours, MonochromeCollapsesEveryColour) {
    ResetDoorState();
    InitLocalScreen();
    door.monochrome = 1;
    for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
            door.localFg = static_cast<uint8_t>(fg);
            SetBackground(static_cast<uint8_t>(bg));
            EXPECT_EQ(door.textAttr, fg > 8 ? 0x0F : 0x07) << fg << " on " << bg;
        }
    }
}

TEST(LocalScreenColours, AttributeAndBlinkBit) {
    ResetDoorState();
    InitLocalScreen();
    SetForeground(14);
    SetBackground(1);
    EXPECT_EQ(door.textAttr, 0x1E);
    SetBlinkBit(15);
    EXPECT_EQ(door.textAttr, 0x9E);
    SetBlinkBit(3);  // neither 0 nor 15: no change
    EXPECT_EQ(door.textAttr, 0x9E);
    SetForeground(14);  // blinking text comes only from SetBlinkBit
    EXPECT_EQ(door.textAttr, 0x1E);
    SetBlinkBit(15);
    SetBlinkBit(0);
    EXPECT_EQ(door.textAttr, 0x1E);
    door.localBlink = 1;
    ComposeAttribute();
    EXPECT_EQ(door.textAttr, 0x9E);
}

// With no COM1 in the working directory the line is /dev/ttyS0: a door whose
// standard input and output are that port must not take it for the console.
// The port is opened read-only, so nothing can ever be written to it.
TEST(LocalConsole, StandardInputOnTheFallbackPortIsNoConsole) {
    int port = open("/dev/ttyS0", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port < 0 || !isatty(port)) {
        if (port >= 0) close(port);
        GTEST_SKIP() << "/dev/ttyS0 cannot be opened as a terminal here";
    }
    termios saved{};
    bool haveSaved = tcgetattr(port, &saved) == 0;
    char folder[] = "/tmp/gb53-console-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(folder) != 0 || dup2(port, 0) < 0 || dup2(port, 1) < 0) _exit(2);
        setenv("TERM", "xterm", 1);
        ConsoleStart(1);
        _exit(ConsolePresent() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (haveSaved) tcsetattr(port, TCSANOW, &saved);
    close(port);
    rmdir(folder);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the caller's line was taken for the console";
}

}  // namespace
