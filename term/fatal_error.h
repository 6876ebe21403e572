// Start-up's error report and the local video helpers it uses.
#pragma once
#include "state/start_failure.h"

void FatalError(const char* message, const char* hint);
void SetCursorVisible(bool visible);
int GetVideoMode();
