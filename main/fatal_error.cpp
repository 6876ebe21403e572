// FatalError, the two-line error report on the local screen, and the video
// helpers of start-up: the cursor shape and the video mode.
#include "main/fatal_error.h"

#include <cstdio>

#include "log/activity_log.h"
#include "platform/console.h"
#include "state/door_state.h"
#include "term/local_screen.h"

void FatalError(const char* message, const char* hint) {
    SetBackground(0);
    SetForeground(12);
    LocalPutString("\n Error: ");
    SetForeground(14);
    LocalPutString(message);
    LocalPutString("\n\n  ");
    SetForeground(15);
    SetBackground(1);
    LocalPutString(hint);
    SetForeground(7);
    SetBackground(0);
    LocalPutChar('\n');
    // The message may live in scratchText itself.
    char line[sizeof door.scratchText + 8];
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
