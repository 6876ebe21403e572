// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "log/activity_log.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void LogWrite(const char* text) { }
void OpenLogFiles(bool testMode) { }
void LogCallStart() { }
void LogCallEnd() { }
void CloseLogFiles() { }
void CaptureWrite(const char* bytes, size_t length) { }
