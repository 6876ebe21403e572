// The system clock, local time formatted in the C locale, and the door's one
// blocking wait: poll on the console and the caller's line, painting first.
#include "platform/clock.h"

#include <locale.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/console.h"

namespace {

constexpr int kLongestWaitMs = 50;

int lineWakeFd = -1;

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

void WaitForInput(int milliseconds) {
    ConsoleRefresh();
    int timeout = std::clamp(milliseconds, 0, kLongestWaitMs);
    struct pollfd fds[2];
    int count = 0;
    int consoleFd = ConsoleInputFd();
    if (consoleFd >= 0) fds[count++] = {consoleFd, POLLIN, 0};
    if (lineWakeFd >= 0) fds[count++] = {lineWakeFd, POLLIN, 0};
    int ready = poll(fds, static_cast<nfds_t>(count), timeout);
    if (ready == 0 && consoleFd >= 0) ConsoleSawQuiet();
    if (ready <= 0) return;  // time out, or a signal (EINTR)
    // A hung-up terminal would stay readable for ever: drop it.
    if (consoleFd >= 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        ConsoleInputGone();
    } else if (consoleFd >= 0 && !(fds[0].revents & POLLIN)) {
        ConsoleSawQuiet();  // the line woke us
    }
}

void SleepMillis(int milliseconds) {
    ConsoleRefresh();
    int timeout = std::clamp(milliseconds, 0, kLongestWaitMs);
    if (timeout > 0) poll(nullptr, 0, timeout);
}

void SetLineWakeFd(int fd) {
    lineWakeFd = fd;
}
