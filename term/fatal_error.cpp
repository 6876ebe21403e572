// FatalError, the two-line error report on the local screen, and the video
// helpers of start-up: the cursor shape and the video mode.
#include "term/fatal_error.h"

#include <cstdio>

#include "config/config.h"
#include "log/activity_log.h"
#include "platform/console.h"
#include "platform/serial_device.h"
#include "state/door_state.h"
#include "term/colours.h"
#include "term/local_screen.h"

namespace {

// A headless node (no console) would end without a trace: its BBS logs the
// door's standard error, and once the configuration is read the activity
// log, not open yet at start-up, gets both lines as well.
void ReportHeadless(const char* message, const char* hint, const char* detail) {
    if (ConsolePresent()) return;
    char text[2 * kStartMessageSize + kStartDetailSize + 40];
    std::snprintf(text, sizeof text, "Error: %s\n  %s\n%s%s%s", message, hint,
                  detail != nullptr ? "  " : "", detail != nullptr ? detail : "",
                  detail != nullptr ? "\n" : "");
    ConsoleReportError(text);
    if (door.logHandle == -1 && ConfigLoaded()) LogStartUpError(message, hint, detail);
}

}  // namespace

void FatalError(const char* message, const char* hint, const char* detail) {
    // Before the drop file has told where the caller is, any COMn may be his
    // line, and with DOOR32.SYS standard input and output may be too.
    if (!ConsoleDecided())
        ConsoleStart(door.config.bbsType == kBbsDoor32 ? kLineMayBeStdio : kLineNotKnown);
    ReportHeadless(message, hint, detail);
    SetBackground(kBlack);
    SetForeground(kLightRed);
    LocalPutString("\n Error: ");
    SetForeground(14);
    LocalPutString(message);
    LocalPutString("\n\n  ");
    SetForeground(15);
    SetBackground(1);
    LocalPutString(hint);
    SetForeground(7);
    SetBackground(kBlack);
    LocalPutChar('\n');
    if (detail != nullptr) {
        LocalPutString("\n  ");
        LocalPutString(detail);
        LocalPutChar('\n');
    }
    char line[kStartMessageSize + 8];
    std::snprintf(line, sizeof line, "\t\t\t%s\n", message);
    LogWrite(line);
}

void SetCursorVisible(bool visible) {
    if (visible)
        VideoSetCursorShape(6, 7);
    else
        VideoSetCursorShape(14, 7);
}

int GetVideoMode() {
    return VideoGetMode();
}
