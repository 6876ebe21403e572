// The status line a node answers `gb53setup nodes` with: the caller, the
// line, what the caller is doing and the minutes left.
#include "term/node_status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "state/door_state.h"

namespace {

std::string Status() {
    char text[200];
    FormatNodeStatus(text, sizeof text);
    return text;
}

TEST(NodeStatus, SaysWhoIsOnWhereAndDoingWhat) {
    ResetDoorState();
    std::strcpy(door.callerName, "JOHN DOE");
    std::strcpy(door.speedText, "38400");
    door.comPort = 2;
    door.minutesLeft = 30.0f;
    // Of 30 minutes 28.5 remain, and the line shows whole minutes cut down, hence the 28 expected
    // below.
    door.startTime = NowSeconds() - 90;  // a minute and a half used
    struct Case {
        uint8_t activity;
        uint8_t slot;
        const char* doing;
    };
    // At the menu the slot decides between "menu" and "playing slot 4"; the score board and chat
    // ignore a slot that is still set.
    const Case cases[] = {
        {kStarting, 0, "starting"},
        {kAtMenu, 0, "menu"},
        {kAtMenu, 4, "playing slot 4"},
        {kAtScoreBoard, 4, "score board"},
        {kEnteringPuzzle, 4, "entering puzzle 4"},
        {kInChat, 4, "chat"},
    };
    for (const Case& c : cases) {
        SetActivity(c.activity);
        door.currentSlot = c.slot;
        std::string status = Status();
        // Cutting at the last tab drops the field behind the minutes, which is not compared here.
        EXPECT_EQ(status.substr(0, status.rfind('\t')),
                  std::string("-\tJOHN DOE\tCom2:38400\t") + c.doing + "\t28")
            << status;
    }
    // The loop's last case left kInChat in force, so this relies on the order of the table.
    EXPECT_EQ(SetActivity(kAtMenu), kInChat) << "gives back what it was";

    // With port 0 the speed text stands alone, without the "Com2:" part.
    door.comPort = 0;
    std::strcpy(door.speedText, "Local");
    EXPECT_NE(Status().find("\tLocal\t"), std::string::npos) << Status();
    // Until a node number is set, the first field is "-".
    door.nodeNumber = 3;
    EXPECT_EQ(Status().substr(0, 2), "3\t") << "the drop file's node number first";
}

}  // namespace
