// Start-up's error report and the local video helpers it uses.
#pragma once

void FatalError(const char* message, const char* hint);
// A start-up failure a reader found, for its caller to report with FatalError.
struct StartFailure {
    const char* message;
    const char* hint;
    const char* logLine;  // what the log should also be told, or nullptr
};
void SetCursorVisible(bool visible);
int GetVideoMode();
