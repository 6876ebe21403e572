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
