// LeaveDoor: every end of a call after start-up, in its fixed order, run once
// even when a step ends up calling LeaveDoor again (a lost carrier while the
// colour reset is sent, for instance).
#include "leave/leave_door.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "comm/serial_port.h"
#include "dropfile/drop_file.h"
#include "log/activity_log.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/web_text.h"
#include "players/bulletins.h"
#include "players/player_file.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_slot.h"
#include "state/counters.h"
#include "state/door_state.h"
#include "term/colours.h"
#include "term/fatal_error.h"
#include "term/local_screen.h"
#include "term/output.h"

namespace {

struct ReasonText {
    const char* message;
    const char* hint;
};

// Indexed by the reason; kLeaveEnded and kLeaveToBbs show nothing.
const ReasonText kReasonTexts[kLeaveToBbs + 1] = {
    {nullptr, nullptr},
    {"Carrier Lost!", "Returning To BBS"},
    {"Memory Allocation Error!", "Problem Finding Dynamic Memory"},
    {"No Fossil Loaded or Port Unavailable!", ""},
    {"Incompatible Fossil!", "Must use Rev 5 or Later"},
    {"Error Sending (90 Second Timeout)!", "Please Note Circumstances And Notify Author"},
    {"Error Receiving! (90 Second Timeout)!", "Please Note Circumstances And Notify Author"},
    {"CTS/RTS Flow Control Problem!", "Timeout Waiting For CTS ON"},
    {nullptr, nullptr},
};

bool LineIsGone(int reason) {
    return reason == kLeaveCarrierLost || reason == kLeavePortUnavailable ||
           reason == kLeaveIncompatibleFossil || reason == kLeaveSendTimeout ||
           reason == kLeaveReceiveTimeout;
}

void ResetCallerColours(int reason) {
    if (!LineIsGone(reason)) SendAttributeReset();
}

void ResetLocalBlink(int) {
    SetBlinkBit(0);
    CaptureAttributeReset();
}

void GiveBackPort(int) {
    ClosePort();
}

// A play left in the middle counts as failed: the champion is credited, the
// most-failed record may change, and the slot is unlocked with one more failure.
void SettleAbandonedPlay(int) {
    if (door.currentSlot == 0) return;
    PuzzleSlot slot{};
    if (ReadPuzzleSlot(door.currentSlot, &slot) == 1) {
        CreditChampion(&slot);
        UpdateFailRecord(&slot);
        door.missCount = 6;
        // The rewrite without "LOCK" (WritePuzzleSlot(0)) that counts the
        // failure, and the in-play byte given up; currentSlot becomes 0.
        UnlockPuzzleSlot(&slot);
        FreePuzzleSlot(&slot);
    }
    door.currentSlot = 0;
    door.callerRecord.failed = SaturatedAdd(door.callerRecord.failed, 1);
}

void SaveCallersBusiness(int reason) {
    // Without the locks nothing shared is written (the bulletins neither).
    if (reason == kLeaveToBbs || FileLockError() != 0) return;
    SaveCallerRecord();
    if (std::strcmp(door.config.bulletinPath, "NONE") != 0 ||
        std::strcmp(door.config.ansiBulletinPath, "NONE") != 0 ||
        WebFolderWanted(door.later.webFolder))
        WriteBulletins();
}

void BlankLocalScreen(int) {
    door.lastLocalRow = 24;
    SetBackground(kBlack);
    LocalClear();
}

void ShowReason(int reason) {
    if (reason >= kLeaveCarrierLost && reason <= kLeaveFlowControl)
        FatalError(kReasonTexts[reason].message, kReasonTexts[reason].hint);
}

// The sysop's minutes; a figure beyond any sensible credit (or NaN) is 0.
double CreditMinutes() {
    double minutes = door.sysopCredit / 60;
    return minutes > -1e6 && minutes < 1e6 ? minutes : 0;
}

// PCBoard takes back, through PCBOARD.SYS, the minutes the sysop used.
void GivePcboardCredit(int) {
    if (door.config.bbsType == kBbsPcboard) WritePcboardTimeCredit(CreditMinutes());
}

void LogTheEnd(int) {
    LogCallEnd();
}

void CloseFiles(int) {
    CloseLogFiles();
}

void (*const kSteps[])(int reason) = {
    ResetCallerColours,  ResetLocalBlink,  GiveBackPort, SettleAbandonedPlay,
    SaveCallersBusiness, BlankLocalScreen, ShowReason,   GivePcboardCredit,
    LogTheEnd,           CloseFiles,
};

int nextStep = 0;
int leaveReason = -1;

}  // namespace

[[noreturn]] void LeaveDoor(int reason) {
    // Entered again from inside a step: that step is abandoned and the ending
    // goes on from the next one, with the first reason.
    if (leaveReason < 0) leaveReason = reason;
    constexpr int kStepCount = sizeof kSteps / sizeof kSteps[0];
    while (nextStep < kStepCount) kSteps[nextStep++](leaveReason);
    ConsoleStop();
    // A call a failed lock ended did not end well, whatever its reason.
    std::exit(FileLockError() != 0 ? 1 : leaveReason);
}
