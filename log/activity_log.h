// The activity log and the "OUT." capture file, both written as CR LF lines.
#pragma once
#include <cstddef>

// The longest line the door formats for the log, with its NUL.
constexpr size_t kLogLineSize = 100;

void LogWrite(const char* text);
// A line about a start-up failure that comes before the log is opened:
// appended to the configured log all the same, which is then closed again.
void LogBeforeStart(const char* text);
void OpenLogFiles(bool testMode);
void LogCallStart();
// Makes LogCallStart's lines durable (the first write to the caller does it
// too); a failed sync is logged as a failed append.
void LogSyncCallStart();
// A start-up error before the log is open: a block of its own, with the time,
// the message, the hint and the detail (the file and the reason; may be null).
void LogStartUpError(const char* message, const char* hint, const char* detail = nullptr);
void LogCallEnd();
// Logs that an append to a shared file (the puzzle log, the refused words,
// today.usr) failed, with the reason errno gives.
void LogAppendFailure(const char* path);
void CloseLogFiles();
void CaptureWrite(const char* bytes, size_t length);
