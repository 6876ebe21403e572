// The system clock and local time formatted in the C locale.
#include "platform/clock.h"

#include <locale.h>

#include <ctime>

namespace {

int64_t MonotonicNowMillis() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Set during static initialisation, so an initialiser in another source file that runs earlier
// would still read 0 here.
const int64_t programStartMillis = MonotonicNowMillis();

// The virtual clock: milliseconds since the epoch, and what MonotonicMillis
// read when it started, so that the monotonic clock never runs back.
bool virtualRunning = false;
int64_t virtualEpochMillis = 0;
int64_t virtualStartEpochMillis = 0;
int64_t virtualStartMonotonic = 0;

}  // namespace

int32_t NowSeconds() {
    if (virtualRunning) return static_cast<int32_t>(virtualEpochMillis / 1000);
    return static_cast<int32_t>(std::time(nullptr));
}

int64_t MonotonicMillis() {
    // Started at reading 500 and advanced by 250 ms, this gives 750, whatever the epoch time is.
    if (virtualRunning)
        return virtualStartMonotonic + (virtualEpochMillis - virtualStartEpochMillis);
    return MonotonicNowMillis() - programStartMillis;
}

void StartVirtualClock(int32_t nowSeconds) {
    // Read before the fields below change: on a restart this still computes from the old virtual
    // values, so the count carries on unbroken.
    int64_t monotonic = MonotonicMillis();
    virtualEpochMillis = virtualStartEpochMillis = static_cast<int64_t>(nowSeconds) * 1000;
    virtualStartMonotonic = monotonic;
    virtualRunning = true;
}

void StopVirtualClock() {
    virtualRunning = false;
}

bool VirtualClockRunning() {
    return virtualRunning;
}

void AdvanceClock(int64_t milliseconds) {
    // Zero and negative steps are ignored, so the virtual clock cannot be moved backwards.
    if (virtualRunning && milliseconds > 0) virtualEpochMillis += milliseconds;
}

int MillisIntoSecond() {
    if (virtualRunning) return static_cast<int>(virtualEpochMillis % 1000);
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int>(ts.tv_nsec / 1000000);
}

void LocalTime(int32_t seconds, struct tm* out) {
    time_t t = seconds;
    // A failed conversion leaves a zeroed struct rather than unset fields.
    if (localtime_r(&t, out) == nullptr) *out = tm{};
}

size_t FormatLocalTime(char* buffer, size_t size, const char* format, int32_t seconds) {
    // Created on the first call and kept; if that fails, strftime formats in the program's current
    // locale.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // Without room for even the terminator, buffer[0] below must not be written.
    if (size == 0) return 0;
    struct tm local {};
    LocalTime(seconds, &local);
    size_t n = cLocale != static_cast<locale_t>(0)
                   ? strftime_l(buffer, size, format, &local, cLocale)
                   : strftime(buffer, size, format, &local);
    // strftime returns 0 when the text does not fit and leaves the contents undefined, so the
    // caller gets an empty string.
    if (n == 0) buffer[0] = '\0';
    return n;
}
