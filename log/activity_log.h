// The activity log and the "OUT." capture file, both in DOS text mode.
#pragma once
#include <cstddef>

void LogWrite(const char* text);
void OpenLogFiles(bool testMode);
void LogCallStart();
void LogCallEnd();
void CloseLogFiles();
void CaptureWrite(const char* bytes, size_t length);
