// Keys from the caller's line and the local keyboard, with the call's limits.
#pragma once
#include <cstdint>

int GetKey(int wait);
void FlushInput();
// A sysop's time key (platform/keys.h) gives or takes its minutes, within
// the limits for `left`, the minutes left, and shows the time; false for any
// other key. Minutes given clear the time warnings when `clearWarnings`.
bool SysopTimeKey(uint16_t key, float left, bool clearWarnings);
// The time left is used up, or the caller has typed nothing for the idle
// limit: a wait on the line that makes no headway gives up, and the next
// key wait ends the call with its usual message.
bool CallLimitsReached();
// Restarts the idle clock of the GetKey in progress (after a shell).
void RestartIdleClock();
