// The system clock, local time formatted in the C locale, and the door's one
// blocking wait: poll on the console and the caller's line, painting first.
#include "platform/clock.h"

#include <locale.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/console.h"
#include "platform/signals.h"

namespace {

int lineWakeFd = -1;
void (*waitHook)() = nullptr;

// Descriptors of other parts of the door that every wait watches.
struct Watched {
    int fd;
    void (*ready)(int fd, void* context);
    void* context;
};
constexpr int kMostWatched = 16;
Watched watched[kMostWatched];
int watchedCount = 0;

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

void SetWaitHook(void (*hook)()) {
    waitHook = hook;
}

void RunWaitHook() {
    if (waitHook != nullptr) waitHook();
}

bool WaitWatch(int fd, void (*ready)(int fd, void* context), void* context) {
    if (fd < 0 || ready == nullptr) return false;
    for (int i = 0; i < watchedCount; ++i) {
        if (watched[i].fd != fd) continue;
        watched[i] = {fd, ready, context};
        return true;
    }
    if (watchedCount == kMostWatched) return false;
    watched[watchedCount++] = {fd, ready, context};
    return true;
}

void WaitUnwatch(int fd) {
    for (int i = 0; i < watchedCount; ++i) {
        if (watched[i].fd != fd) continue;
        watched[i] = watched[--watchedCount];
        return;
    }
}

int MillisToNextSecond() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Just past the turn, so that time() (a coarse clock, a tick behind)
    // has moved on when the wait ends.
    return 1000 - static_cast<int>(ts.tv_nsec / 1000000) + 10;
}

namespace {

// The one blocking wait: the console and the caller's line when `forInput`,
// the signals' wake-up and the watched descriptors always, until the next
// whole second of the clock or `untilMs`, whichever comes first. Gives
// whether the console had input.
bool Wait(bool forInput, int64_t untilMs) {
    RunWaitHook();
    ConsoleRefresh();
    int timeout = MillisToNextSecond();
    if (untilMs != kNoDeadline) {
        int64_t left = untilMs - MonotonicMillis();
        timeout = static_cast<int>(std::clamp<int64_t>(left, 0, timeout));
    }
    struct pollfd fds[3 + kMostWatched];
    int count = 0;
    int consoleFd = forInput ? ConsoleInputFd() : -1;
    int consoleAt = -1;
    if (consoleFd >= 0) {
        consoleAt = count;
        fds[count++] = {consoleFd, POLLIN, 0};
    }
    if (forInput && lineWakeFd >= 0) fds[count++] = {lineWakeFd, POLLIN, 0};
    int signalAt = -1;
    if (SignalWakeFd() >= 0) {
        signalAt = count;
        fds[count++] = {SignalWakeFd(), POLLIN, 0};
    }
    int firstWatched = count;
    for (int i = 0; i < watchedCount; ++i) fds[count++] = {watched[i].fd, POLLIN, 0};
    int ready = poll(fds, static_cast<nfds_t>(count), timeout);
    if (ready <= 0) {
        if (consoleAt >= 0) ConsoleSawQuiet();
        return false;
    }
    if (signalAt >= 0 && fds[signalAt].revents) DrainSignalWake();
    // A callback may add or remove watches: take the list as it was polled.
    Watched polled[kMostWatched];
    int polledCount = count - firstWatched;
    std::copy(watched, watched + polledCount, polled);
    for (int i = 0; i < polledCount; ++i) {
        if (fds[firstWatched + i].revents) polled[i].ready(polled[i].fd, polled[i].context);
    }
    if (consoleAt < 0) return false;
    // A hung-up terminal would stay readable for ever: drop it.
    if (fds[consoleAt].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        ConsoleInputGone();
        return false;
    }
    if (!fds[consoleAt].revents) ConsoleSawQuiet();
    return fds[consoleAt].revents != 0;
}

}  // namespace

void WaitForInput(int64_t untilMs) {
    Wait(true, untilMs);
}

void WaitUntil(int64_t untilMs) {
    Wait(false, untilMs);
}

void SetLineWakeFd(int fd) {
    lineWakeFd = fd;
}
