// The system clock and local time in the C locale.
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

// The clock's seam for tests: once started, NowSeconds and MonotonicMillis
// read a virtual clock that only AdvanceClock moves, and the one wait
// (platform/wait.h) polls without sleeping and moves the virtual clock by
// the time it would have slept. The door itself never starts it.
void StartVirtualClock(int32_t nowSeconds);
void StopVirtualClock();
bool VirtualClockRunning();
void AdvanceClock(int64_t milliseconds);
// Milliseconds past the current second of the clock (virtual or real).
int MillisIntoSecond();
