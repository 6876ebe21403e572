// The system clock, local time formatted in the C locale, and the door's one
// blocking wait: poll on the console and the caller's line, painting first.
#include "platform/clock.h"

#include <locale.h>
#include <poll.h>
#include <sys/epoll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/console.h"

namespace {

constexpr int kLongestWaitMs = 50;

int lineWakeFd = -1;
void (*waitHook)() = nullptr;

// The wait keeps its descriptors registered with one epoll instance, so an
// idle pass costs the kernel no more than the sleep itself.
int epollFd = -1;
int watchedConsole = -1;
int watchedLine = -1;

void Watch(int* watched, int fd) {
    if (*watched == fd) return;
    if (*watched >= 0) epoll_ctl(epollFd, EPOLL_CTL_DEL, *watched, nullptr);
    *watched = -1;
    if (fd < 0) return;
    struct epoll_event event {};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) == 0) *watched = fd;
}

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

void WaitForInput(int milliseconds) {
    RunWaitHook();
    ConsoleRefresh();
    int timeout = std::clamp(milliseconds, 0, kLongestWaitMs);
    int consoleFd = ConsoleInputFd();
    if (epollFd < 0) epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0) {
        struct pollfd fds[2];
        int count = 0;
        if (consoleFd >= 0) fds[count++] = {consoleFd, POLLIN, 0};
        if (lineWakeFd >= 0) fds[count++] = {lineWakeFd, POLLIN, 0};
        poll(fds, static_cast<nfds_t>(count), timeout);
        return;
    }
    Watch(&watchedConsole, consoleFd);
    Watch(&watchedLine, lineWakeFd);
    struct epoll_event events[2];
    int ready = epoll_wait(epollFd, events, 2, timeout);
    if (ready < 0 || consoleFd < 0) return;  // a signal, or no console
    bool consoleInput = false;
    for (int i = 0; i < ready; ++i) {
        if (events[i].data.fd != consoleFd) continue;
        // A hung-up terminal would stay readable for ever: drop it.
        if (events[i].events & (EPOLLHUP | EPOLLERR)) {
            ConsoleInputGone();
            Watch(&watchedConsole, -1);
            return;
        }
        consoleInput = true;
    }
    if (!consoleInput) ConsoleSawQuiet();
}

void SleepMillis(int milliseconds) {
    RunWaitHook();
    ConsoleRefresh();
    int timeout = std::clamp(milliseconds, 0, kLongestWaitMs);
    if (timeout > 0) poll(nullptr, 0, timeout);
}

void SetLineWakeFd(int fd) {
    lineWakeFd = fd;
    // Registered afresh by the next wait, even when a closed descriptor's
    // number comes back for a new one.
    if (epollFd >= 0) Watch(&watchedLine, -1);
}
