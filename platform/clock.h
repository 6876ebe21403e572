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

// Runs before every wait below and before the shell (the caller's line
// sends what it holds); nullptr for none.
void SetWaitHook(void (*hook)());
void RunWaitHook();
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
