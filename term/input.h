// Keys from the caller's line and the local keyboard, with the call's limits.
#pragma once
#include <cstdint>

// The next key of the call, from the local keyboard (which wins a pass) or
// the caller's line. `wait` is kWaitForKey (wait until one comes) or kNoWait
// (look once). Gives a character byte 8, 13 or 32 to 254 (the caller's DEL
// as 8), kChatEnded (7) when the sysop's chat (F10) just ended, or 0 (no
// key, only with kNoWait). The sysop's other keys act inside it and give
// nothing: time keys, help (F1), shell (F5).
// Each pass checks the carrier, the time left (bells at a minute and half a
// minute) and the five-minute idle time-out, so it may not return: a lost
// carrier, the time used up, the idle time-out or F8 end the process
// through LeaveDoor.
int GetKey(int wait);
// A lock that failed (a lock manager gone, say) wrote nothing it guarded:
// the call ends at once, told and logged with the reason, exit status 1.
// Returns when no lock has failed.
void EndCallOnLockError();
// Drops every key waiting on the caller's line and the local keyboard.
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
