// Keys from the caller's line and the local keyboard, with the call's limits.
#pragma once

int GetKey(int wait);
void FlushInput();
// Restarts the idle clock of the GetKey in progress (after a shell).
void RestartIdleClock();
