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

const int64_t programStartMillis = MonotonicNowMillis();

}  // namespace

int32_t NowSeconds() {
    return static_cast<int32_t>(std::time(nullptr));
}

int64_t MonotonicMillis() {
    return MonotonicNowMillis() - programStartMillis;
}

void LocalTime(int32_t seconds, struct tm* out) {
    time_t t = seconds;
    if (localtime_r(&t, out) == nullptr) *out = tm{};
}

size_t FormatLocalTime(char* buffer, size_t size, const char* format, int32_t seconds) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (size == 0) return 0;
    struct tm local {};
    LocalTime(seconds, &local);
    size_t n = cLocale != static_cast<locale_t>(0)
                   ? strftime_l(buffer, size, format, &local, cLocale)
                   : strftime(buffer, size, format, &local);
    if (n == 0) buffer[0] = '\0';
    return n;
}
