// The sysop's status rows: the layout of row 23 with and without a locked
// speed, the time field's format, the help line's return to the credit line,
// and that drawing leaves the cursor, colours and window as they were.
#include "term/status_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "state/door_state.h"
#include "term/local_screen.h"
#include "tests/unit/video_cells.h"

namespace {

using video_test::AttrAt;
using video_test::RowText;

class StatusLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
        InitLocalScreen();
        door.lastLocalRow = 22;
        std::strcpy(door.callerName, "JOHN DOE");
        std::strcpy(door.speedText, "9600");
        door.comPort = 1;
        StartVirtualClock(1798950000);
    }
    void TearDown() override {
        StopVirtualClock();
    }
    // The time field as UpdateTimeLeft writes it for `minutes` left.
    std::string TimeFieldFor(float minutes) {
        door.minutesLeft = minutes;
        door.startTime = NowSeconds();
        UpdateTimeLeft();
        return RowText(23, 72, 78);
    }
};

TEST_F(StatusLineTest, RowWithoutLockedSpeed) {
    DrawStatusLine();
    std::string expected = "  JOHN DOE" + std::string(20, ' ') + "Gibbetron Man 5.3!    Com1:9600" +
                           "     Time:" + std::string(8, ' ');
    EXPECT_EQ(RowText(23, 0, 78), expected);
    EXPECT_EQ(RowText(23, 65, 70), " Time:");
    EXPECT_EQ(AttrAt(23, 0), 0x1E);
    EXPECT_EQ(AttrAt(23, 78), 0x1E);
    EXPECT_EQ(AttrAt(23, 79), 0x07);  // column 79 is not part of the row
}

TEST_F(StatusLineTest, RowWithLockedSpeed) {
    door.config.lockedSpeed = 96;
    DrawStatusLine();
    std::string expected = "  JOHN DOE" + std::string(20, ' ') +
                           "Gibbetron Man 5.3!  Com1:LCK 9600" + "   Time:" + std::string(8, ' ');
    EXPECT_EQ(RowText(23, 0, 78), expected);
    EXPECT_EQ(RowText(23, 65, 70), " Time:");
}

TEST_F(StatusLineTest, LocalCallerAndLongFields) {
    std::strcpy(door.callerName, "SYSOP");
    std::strcpy(door.speedText, "Local");
    door.comPort = 0;
    DrawStatusLine();
    EXPECT_EQ(RowText(23, 30, 70), "Gibbetron Man 5.3!    Com0:Local    Time:");
    // The longest name still fits its field; a speed text longer than six
    // characters pushes " Time:" one column on, and the row stays 79 long.
    std::strcpy(door.callerName, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    std::strcpy(door.speedText, "1152000");
    DrawStatusLine();
    EXPECT_EQ(RowText(23, 0, 38), "  ABCDEFGHIJKLMNOPQRSTUVWXY   Gibbetron");
    EXPECT_EQ(RowText(23, 66, 71), " Time:");
    EXPECT_EQ(AttrAt(23, 78), 0x1E);
    EXPECT_EQ(AttrAt(23, 79), 0x07);
}

TEST_F(StatusLineTest, TimeFieldFormats) {
    DrawStatusLine();
    struct Case {
        float minutes;
        const char* field;  // columns 72..78
    } cases[] = {
        {999.0f, "999: 0 "},                       // seven characters, ending in column 78
        {0.99f, "0:59   "},                        // padded to six, column 78 untouched blank
        {45.5f, "45:30  "},  {0.999f, "0:60   "},  // rounding to 60 does not carry
        {10.0f, "10: 0  "},
    };
    for (const Case& c : cases) {
        DrawStatusLine();
        EXPECT_EQ(TimeFieldFor(c.minutes), c.field) << c.minutes;
    }
}

TEST_F(StatusLineTest, NoTimeWrittenAtZeroOrLess) {
    DrawStatusLine();
    TimeFieldFor(5.0f);
    door.minutesLeft = 0.0f;
    AdvanceClock(30000);
    EXPECT_LT(UpdateTimeLeft(), 0.0f);
    EXPECT_EQ(RowText(23, 72, 78), "5: 0   ");
}

TEST_F(StatusLineTest, DrawingLeavesCursorColoursAndWindow) {
    SetForeground(12);
    SetBackground(2);
    SetCursor(7, 33);
    door.minutesLeft = 20;
    door.startTime = NowSeconds();
    DrawStatusLine();
    UpdateTimeLeft();
    ShowHelpLine(0);
    int row, column;
    GetCursor(&row, &column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 33);
    EXPECT_EQ(door.localFg, 12);
    EXPECT_EQ(door.localBg, 2);
    EXPECT_EQ(door.textAttr, 0x2C);
    EXPECT_EQ(door.lastLocalRow, 22);
}

TEST_F(StatusLineTest, HelpLineGivesWayToTheCreditLineAfterThreeSeconds) {
    DrawStatusLine();
    std::string credit = RowText(24, 0, 78);
    EXPECT_EQ(credit.substr(79 - 21), "F1 - SysOp Functions ");
    EXPECT_EQ(AttrAt(24, 0), 0x1F);

    ShowHelpLine(0);
    EXPECT_EQ(
        RowText(24, 0, 78),
        "   F5-Shell To Dos   F8-Force To BBS   F10-Chat Mode   (Ctrl)- \x1b \x1a Time Left   ");
    EXPECT_EQ(AttrAt(24, 0), 0x1B);
    AdvanceClock(3000);
    UpdateTimeLeft();
    EXPECT_NE(RowText(24, 0, 78), credit) << "three seconds are not yet more than three";

    AdvanceClock(1000);
    UpdateTimeLeft();
    EXPECT_EQ(RowText(24, 0, 78), credit);
    EXPECT_EQ(door.helpShownAt, 0);

    ShowHelpLine(1);
    EXPECT_EQ(RowText(24, 39, 52), "ESC-EXIT CHAT ");
}

}  // namespace
