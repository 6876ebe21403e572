// The activity log (one block of lines per call) and the "OUT." capture of
// everything sent to the caller; both written as CR LF lines.
#include "log/activity_log.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "state/start_failure.h"

void LogWrite(const char* text) {
    if (door.logHandle == -1) return;
    FileWriteText(door.logHandle, text);
}

void LogBeforeStart(const char* text) {
    if (door.logHandle != -1 || std::strcmp(door.config.logPath, "NONE") == 0) {
        LogWrite(text);
        return;
    }
    int handle = FileOpen(door.config.logPath, kFileAppendCreate);
    if (handle == -1) return;
    FileWriteText(handle, text);
    FileClose(handle);
}

void OpenLogFiles(bool testMode) {
    if (std::strcmp(door.config.logPath, "NONE") != 0)
        door.logHandle = FileOpen(door.config.logPath, kFileAppendCreate);
    if (testMode) door.captureHandle = FileOpen("OUT.", kFileWriteTruncCreate);
}

void LogCallStart() {
    LogWrite("\xC4\n");
    door.startTime = NowSeconds();
    char line[kLogLineSize];
    FormatLocalTime(line, sizeof line, "Gibbetron Activated: %A; %B %d, %Y at %I:%M %p\n",
                    door.startTime);
    LogWrite(line);
    std::snprintf(line, sizeof line, "\t\t\t%.*s (Com%d:%.*s)\n",
                  static_cast<int>(sizeof door.callerName), door.callerName, door.comPort,
                  static_cast<int>(sizeof door.speedText), door.speedText);
    LogWrite(line);
}

void LogStartUpError(const char* message, const char* hint) {
    char when[80];
    FormatLocalTime(when, sizeof when, "Gibbetron Not Started: %A; %B %d, %Y at %I:%M %p\n",
                    NowSeconds());
    char text[sizeof when + 2 * kStartMessageSize + 16];
    std::snprintf(text, sizeof text, "\xC4\n%s\t\t\t%s\n\t\t\t%s\n", when, message, hint);
    LogBeforeStart(text);
}

void LogCallEnd() {
    door.startTime = NowSeconds();
    char line[kLogLineSize];
    FormatLocalTime(line, sizeof line, "Gibbetron Exited: -- %I:%M %p\n", door.startTime);
    LogWrite(line);
}

void CloseLogFiles() {
    if (door.logHandle != -1) FileClose(door.logHandle);
    if (door.captureHandle != -1) FileClose(door.captureHandle);
    door.logHandle = -1;
    door.captureHandle = -1;
}

// Text mode: each "\n" goes to disk as CR LF. Converted in chunks, each
// chunk one write.
void CaptureWrite(const char* bytes, size_t length) {
    if (door.captureHandle == -1) return;
    char chunk[1024];
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
        if (used + 2 > sizeof chunk) {
            FileWrite(door.captureHandle, chunk, used);
            used = 0;
        }
        if (bytes[i] == '\n') chunk[used++] = '\r';
        chunk[used++] = bytes[i];
    }
    if (used > 0) FileWrite(door.captureHandle, chunk, used);
}
