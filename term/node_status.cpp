// The node as the sysop's tools see it: the socket opened at start-up, the
// status line it answers queries with, and refused connections logged.
#include "term/node_status.h"

#include <cmath>
#include <cstdio>

#include "log/activity_log.h"
#include "platform/clock.h"
#include "platform/node_socket.h"
#include "state/door_state.h"

namespace {

constexpr char kNodeFolder[] = "nodes";

// Set when OpenNodeSocket starts; the status line's seconds connected count from it.
int32_t connectedAt = 0;

void LogRefusal(unsigned uid, int pid) {
    char line[100];
    std::snprintf(line, sizeof line, "\t\t\tRefused a watch from uid %u (pid %d)\n", uid, pid);
    LogWrite(line);
}

void FillStatus(char* text, size_t size) {
    FormatNodeStatus(text, size);
}

}  // namespace

void OpenNodeSocket() {
    connectedAt = NowSeconds();
    // The status source and the refusal handler are registered before the socket opens, so both
    // are in place for its first query.
    SetNodeStatusSource(FillStatus);
    SetNodeRefusalHandler(LogRefusal);
    char why[160];
    // A socket that cannot be opened is only logged with its reason; the call goes on without one.
    if (!NodeSocketOpen(kNodeFolder, why, sizeof why)) {
        char line[200];
        std::snprintf(line, sizeof line, "\t\t\tNo node socket: %s\n", why);
        LogWrite(line);
    }
}

uint8_t SetActivity(uint8_t activity) {
    uint8_t was = door.activity;
    door.activity = activity;
    return was;
}

void FormatNodeStatus(char* text, unsigned long size) {
    char doing[40];
    switch (door.activity) {
        case kInChat:
            std::snprintf(doing, sizeof doing, "chat");
            break;
        case kEnteringPuzzle:
            std::snprintf(doing, sizeof doing, "entering puzzle %d", door.currentSlot);
            break;
        case kAtScoreBoard:
            std::snprintf(doing, sizeof doing, "score board");
            break;
        case kAtMenu:
            // kAtMenu covers both the menu and a game: a nonzero currentSlot tells that a slot is
            // being played.
            if (door.currentSlot != 0)
                std::snprintf(doing, sizeof doing, "playing slot %d", door.currentSlot);
            else
                std::snprintf(doing, sizeof doing, "menu");
            break;
        // Takes kStarting and any value outside the enum.
        default:
            std::snprintf(doing, sizeof doing, "starting");
            break;
    }
    char line[24];
    // Without a COM port the speed text stands alone; otherwise it follows a prefix such as
    // "Com2:". The precision stops the read at the end of the array even if no NUL is found there.
    if (door.comPort == 0)
        std::snprintf(line, sizeof line, "%.*s", static_cast<int>(sizeof door.speedText),
                      door.speedText);
    else
        std::snprintf(line, sizeof line, "Com%d:%.*s", door.comPort,
                      static_cast<int>(sizeof door.speedText), door.speedText);
    int32_t now = NowSeconds();
    // minutesLeft is the allowance counted from startTime: 60 minutes with 90 seconds gone gives
    // 58.5, shown as 58. SysopTimeKey gives time by moving startTime later, which shows here at
    // once.
    double left = door.minutesLeft - (now - door.startTime) / 60.0;
    char node[8] = "-";
    // A node number of 0 or below stays "-", so the first field is never empty.
    if (door.nodeNumber > 0) std::snprintf(node, sizeof node, "%d", door.nodeNumber);
    // Rounding down rather than towards zero shows an overrun of half a minute as -1, not 0.
    std::snprintf(text, size, "%s\t%.*s\t%s\t%s\t%d\t%d", node,
                  static_cast<int>(sizeof door.callerName), door.callerName, line, doing,
                  static_cast<int>(std::floor(left)), static_cast<int>(now - connectedAt));
}
