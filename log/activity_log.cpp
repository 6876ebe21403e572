// The activity log (one block of lines per call) and the "OUT." capture of
// everything sent to the caller; both written as CR LF lines.
#include "log/activity_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "state/start_failure.h"

namespace {

// The log as found when it was opened: every line is appended to this path.
char logPath[4096];
// A failing log is reported once, and again only after it has worked.
bool failureReported = false;

// `locked`: under the log's byte of Gibb.LCK. A start-up error, before the
// locks are known to work, and the line that says they failed are written
// without it (and make no Gibb.LCK).
void AppendToLog(const char* path, const char* text, bool locked, int* syncLater = nullptr) {
    int byte = locked && FileLockError() == 0 ? kLockActivityLog : -1;
    if (FileAppendShared(path, byte, nullptr, text, syncLater)) {
        failureReported = false;
        return;
    }
    if (failureReported) return;
    failureReported = true;
    char message[4096 + 100];
    std::snprintf(message, sizeof message, "Error: the activity log %s cannot be written: %s\n",
                  path, std::strerror(errno));
    ConsoleReportError(message);
}

}  // namespace

// The call's first lines, synced after the caller's first bytes went out:
// a failure there is told here, before the next line.
void ReportLateSyncFailure() {
    if (door.logSyncError == 0) return;
    errno = door.logSyncError;
    door.logSyncError = 0;
    LogAppendFailure(logPath);
}

void LogWrite(const char* text) {
    if (door.logHandle == -1) return;
    ReportLateSyncFailure();
    AppendToLog(logPath, text, true);
}

void LogBeforeStart(const char* text) {
    if (door.logHandle != -1 || std::strcmp(door.config.logPath, "NONE") == 0) {
        LogWrite(text);
        return;
    }
    char resolved[sizeof logPath];
    ResolvePath(door.config.logPath, resolved, sizeof resolved);
    AppendToLog(resolved, text, false);
}

void OpenLogFiles(bool testMode) {
    if (std::strcmp(door.config.logPath, "NONE") != 0) {
        // The handle marks the log as open (and makes it); each line is an
        // append of its own under the log's lock byte.
        door.logHandle = FileOpen(door.config.logPath, kFileAppendCreate);
        ResolvePath(door.config.logPath, logPath, sizeof logPath);
        if (logPath[0] != '/' && door.logHandle != -1) {
            char here[sizeof logPath];
            size_t length = std::strlen(logPath);
            if (getcwd(here, sizeof here) != nullptr &&
                std::strlen(here) + 1 + length < sizeof logPath) {
                size_t at = std::strlen(here);
                std::memmove(logPath + at + 1, logPath, length + 1);
                std::memcpy(logPath, here, at);
                logPath[at] = '/';
            }
        }
    }
    if (testMode) door.captureHandle = FileOpen("OUT.", kFileWriteTruncCreate);
}

void LogCallStart() {
    door.startTime = NowSeconds();
    char activated[kLogLineSize];
    FormatLocalTime(activated, sizeof activated, "Gibbetron Activated: %A; %B %d, %Y at %I:%M %p\n",
                    door.startTime);
    // The call's first three lines as one append before the title, and no
    // other node's line between them. Its fsync waits for the title's first
    // write to the caller (FlushOutput), or the log's closing.
    char block[3 * kLogLineSize];
    std::snprintf(block, sizeof block, "\xC4\n%s\t\t\t%.*s (Com%d:%.*s)\n", activated,
                  static_cast<int>(sizeof door.callerName), door.callerName, door.comPort,
                  static_cast<int>(sizeof door.speedText), door.speedText);
    if (door.logHandle == -1) return;
    LogSyncCallStart();
    AppendToLog(logPath, block, true, &door.logSyncHandle);
}

void LogStartUpError(const char* message, const char* hint, const char* detail) {
    char when[80];
    FormatLocalTime(when, sizeof when, "Gibbetron Not Started: %A; %B %d, %Y at %I:%M %p\n",
                    NowSeconds());
    char text[sizeof when + 2 * kStartMessageSize + kStartDetailSize + 24];
    std::snprintf(text, sizeof text, "\xC4\n%s\t\t\t%s\n\t\t\t%s\n%s%s%s", when, message, hint,
                  detail != nullptr ? "\t\t\t" : "", detail != nullptr ? detail : "",
                  detail != nullptr ? "\n" : "");
    LogBeforeStart(text);
}

void LogCallEnd() {
    door.startTime = NowSeconds();
    char line[kLogLineSize];
    FormatLocalTime(line, sizeof line, "Gibbetron Exited: -- %I:%M %p\n", door.startTime);
    LogWrite(line);
}

void LogAppendFailure(const char* path) {
    const char* reason = std::strerror(errno);
    char line[200];
    if (door.logHandle == -1) {
        std::snprintf(line, sizeof line, "Error: could not add to %.60s: %.80s\n", path, reason);
        ConsoleReportError(line);
        return;
    }
    std::snprintf(line, sizeof line, "\t\t\tCould not add to %.60s: %.80s\n", path, reason);
    LogWrite(line);
}

void LogSyncCallStart() {
    if (!FileSyncLater(&door.logSyncHandle)) door.logSyncError = errno;
    ReportLateSyncFailure();
}

void CloseLogFiles() {
    LogSyncCallStart();
    if (door.logHandle != -1) FileClose(door.logHandle);
    if (door.captureHandle != -1) FileClose(door.captureHandle);
    door.logHandle = -1;
    door.captureHandle = -1;
}

// The bytes as the caller was sent them: a line end is CR LF only where the
// caller got CR LF.
void CaptureWrite(const char* bytes, size_t length) {
    if (door.captureHandle == -1) return;
    FileWrite(door.captureHandle, bytes, length);
}
