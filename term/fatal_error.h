// Start-up's error report and the local video helpers it uses.
#pragma once
#include "state/start_failure.h"

// `detail` (the file and the reason, may be null) is a third line under the
// hint, on the screen, standard error and in the log alike.
void FatalError(const char* message, const char* hint, const char* detail = nullptr);
void SetCursorVisible(bool visible);
int GetVideoMode();
