// The system clock, local time in the C locale, and the one blocking wait.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

int32_t NowSeconds();
// Milliseconds of a monotonic clock since the program started.
int64_t MonotonicMillis();
void LocalTime(int32_t seconds, struct tm* out);
// strftime in the C locale; returns the length written.
size_t FormatLocalTime(char* buffer, size_t size, const char* format, int32_t seconds);

// Brings the console up to date, then blocks until the console or the caller's
// line has input or `milliseconds` pass (at most 50 are waited for at a time).
void WaitForInput(int milliseconds);
// Brings the console up to date, then sleeps `milliseconds` (at most 50) whatever
// input arrives: for Delay, which must not wake early on a waiting key.
void SleepMillis(int milliseconds);
// The descriptor that becomes readable when the caller's line has input (or
// -1 for none); the line's driver sets it, and must drain it once the input
// it signalled is taken, or every wait would end at once.
void SetLineWakeFd(int fd);

// Further descriptors the waits watch (the node's socket and its watchers).
// `ready` runs from WaitForInput with what the descriptor became: readable,
// writable (when asked for) or hung up.
constexpr int kWaitReadable = 1;
constexpr int kWaitWritable = 2;
constexpr int kWaitHangup = 4;
// False when the table is full.
bool WaitAddFd(int fd, bool wantWrite, void (*ready)(int fd, int events));
void WaitChangeFd(int fd, bool wantWrite);
void WaitRemoveFd(int fd);
// Asked before each wait: milliseconds until something of the caller's is
// due (a coalesced screen update), or -1 for nothing.
void SetWaitDueHook(int (*millisUntilDue)());
