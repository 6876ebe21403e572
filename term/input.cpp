// GetKey: the one way to read a key, from the caller's line and the local
// keyboard, enforcing carrier, time limit and idle time-out; owns timeWarning.
#include "term/input.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "comm/serial_port.h"
#include "leave/leave_door.h"
#include "log/activity_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/wait.h"
#include "state/door_state.h"
#include "term/output.h"
#include "term/status_line.h"
#include "term/sysop_chat.h"
#include "term/sysop_keys.h"

namespace {

// The PC keyboard's codes of the sysop's keys.
// The sysop's time keys: the minutes each gives (below 0: takes) while the
// minutes left are below (above) its limit.
struct TimeKey {
    uint16_t key;
    int minutes;
    float limit;
};
const TimeKey kTimeKeys[] = {
    {kKeyCtrlRight, 10, 989},
    {kKeyCtrlLeft, -10, 10},
    {kKeyRight, 1, 999},
    {kKeyLeft, -1, 1},
};

constexpr int kDelete = 127;
constexpr int32_t kIdleLimitSeconds = 300;

// The idle clock of the GetKey in progress: the time of its start or of the
// last accepted key.
int32_t lastKey = 0;

bool Counts(int c) {
    return c == kBackspaceKey || c == kReturnKey || (c >= 32 && c <= 254);
}

struct ClosingLine {
    const char* text;
    uint8_t fg;
    uint8_t blink;
};

// Tells the caller why the call ends, then leaves with reason 0.
[[noreturn]] void CloseCall(const char* logLine, const ClosingLine* lines, int count) {
    LogWrite(logLine);
    if (AnsiMode()) {
        GotoXY(23, 1);
    } else {
        NewLine();
    }
    NewLine();
    for (int i = 0; i < count; ++i)
        PutText(lines[i].text, kCentredLine, Look{lines[i].fg, kBlack, 1, lines[i].blink});
    NewLine();
    LeaveDoor(kLeaveEnded);
}

}  // namespace

void EndCallOnLockError() {
    static bool closing = false;  // the leaving itself may wait for keys
    int error = FileLockError();
    if (error == 0 || closing) return;
    closing = true;
    static const ClosingLine kLines[] = {{"The game's files cannot be locked.", 4, 1},
                                         {"Returning to BBS, Please wait.", 5, 0}};
    char line[160];
    std::snprintf(line, sizeof line, "\t\t\tLocking Gibb.LCK failed (%s): call ended.\n",
                  std::strerror(error));
    // A headless node's BBS keeps its standard error.
    if (!ConsolePresent()) ConsoleReportError(line + 3);
    CloseCall(line, kLines, 2);
}

namespace {

void CheckTimeLimit(float left) {
    if (left <= 0) {
        static const ClosingLine kLines[] = {{"Sorry, but your time for today is up.", 4, 1},
                                             {"Returning to BBS, Please wait.", 5, 0}};
        CloseCall("\t\t\tUser ran out of time\n", kLines, 2);
    } else if (left <= 0.5f && door.timeWarning == 1) {
        Bell();
        door.timeWarning = 2;
    } else if (left <= 1.0f && door.timeWarning == 0) {
        Bell();
        door.timeWarning = 1;
    }
}

void CheckIdle(int* idleLevel) {
    int32_t idle = NowSeconds() - lastKey;
    if (idle > 240 && *idleLevel == 0) {
        Bell();
        *idleLevel = 1;
    } else if (idle > 270 && *idleLevel == 1) {
        Bell();
        *idleLevel = 2;
    } else if (idle < 240 && *idleLevel != 0) {
        *idleLevel = 0;
    }
    if (idle > kIdleLimitSeconds) {
        static const ClosingLine kLines[] = {{"No input for 5 minutes...Sleep Timeout!", 4, 1},
                                             {"Please play again when you WAKE UP!", 5, 0},
                                             {" Returning to BBS, Please wait.", 5, 0}};
        CloseCall("\t\t\tKeyboard idle timeout\n", kLines, 3);
    }
}

// One local key: the sysop's keys act and give 0 (F10 gives 7); any other
// key gives its character byte.
int LocalKey(uint16_t k, float left) {
    const SysopKey* sysop = FindSysopKey(k, false);
    if (sysop == nullptr) {
        // Only the chat's 7 survives: a typed Ctrl-G is dropped.
        int c = k & 0xFF;
        return c == kChatEnded ? 0 : c;
    }
    switch (sysop->action) {
        case kSysopToBbs: {
            static const ClosingLine kLines[] = {{"Sorry, SysOp is returning you to BBS.", 4, 1},
                                                 {"Please wait...", 5, 0}};
            CloseCall("\t\t\tSysOp Returned Caller To BBS (F8)!\n", kLines, 2);
        }
        case kSysopTime:
            SysopTimeKey(k, left, true);
            return 0;
        case kSysopHelp:
            ShowHelpLine(0);
            return 0;
        case kSysopChat:
            SysopChat();
            return kChatEnded;
        case kSysopShell:
            ShellToDos();
            return 0;
        default:
            return 0;
    }
}

}  // namespace

bool SysopTimeKey(uint16_t key, float left, bool clearWarnings) {
    for (const TimeKey& t : kTimeKeys) {
        if (t.key != key) continue;
        if (t.minutes > 0 ? left < t.limit : left > t.limit) {
            door.startTime += t.minutes * 60;
            if (t.minutes > 0 && clearWarnings) door.timeWarning = 0;
        }
        UpdateTimeLeft();
        return true;
    }
    return false;
}

int GetKey(int wait) {
    lastKey = NowSeconds();
    int idleLevel = 0;
    for (;;) {
        CarrierCheck();
        EndCallOnLockError();
        float left = UpdateTimeLeft();
        CheckTimeLimit(left);
        CheckIdle(&idleLevel);
        int result = 0;
        bool keyTaken = KeyWaiting();
        if (keyTaken) {
            // A local key wins the pass; the caller's character waits for the next.
            result = LocalKey(ReadKeyCode(), left);
            if (result == kChatEnded || Counts(result)) {
                lastKey = NowSeconds();
            } else {
                result = 0;
            }
        } else if (door.comPort != 0) {
            int c = ReceiveChar();
            keyTaken = c != 0;
            // Most terminals send DEL for the backspace key.
            if (c == kDelete) c = 8;
            if (Counts(c)) {
                result = c;
                lastKey = NowSeconds();
            }
        }
        if (result != 0 || wait != 1) {
            ConsoleRefreshIfDue();
            return result;
        }
        // A dropped key or byte may have more behind it: look again at once.
        if (!keyTaken) WaitForInput();
    }
}

void FlushInput() {
    if (door.comPort != 0) PurgeInput();
    DropWaitingKeys();
}

bool CallLimitsReached() {
    if (UpdateTimeLeft() <= 0) return true;
    // Before the first key wait there is no idle clock yet.
    return lastKey != 0 && NowSeconds() - lastKey > kIdleLimitSeconds;
}

void RestartIdleClock() {
    lastKey = NowSeconds();
}
