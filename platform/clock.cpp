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

// The further descriptors, and whether epoll has each one as it stands.
struct ExtraFd {
    int fd;
    bool wantWrite;
    bool registered;
    void (*ready)(int fd, int events);
};
constexpr int kMaxExtraFds = 16;
ExtraFd extras[kMaxExtraFds];
int extraCount = 0;
int (*dueHook)() = nullptr;

ExtraFd* FindExtra(int fd) {
    for (int i = 0; i < extraCount; ++i)
        if (extras[i].fd == fd) return &extras[i];
    return nullptr;
}

uint32_t ExtraEvents(const ExtraFd& extra) {
    return EPOLLIN | (extra.wantWrite ? static_cast<uint32_t>(EPOLLOUT) : 0u);
}

void RegisterExtras() {
    for (int i = 0; i < extraCount; ++i) {
        if (extras[i].registered) continue;
        struct epoll_event event {};
        event.events = ExtraEvents(extras[i]);
        event.data.fd = extras[i].fd;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, extras[i].fd, &event) == 0 ||
            (errno == EEXIST && epoll_ctl(epollFd, EPOLL_CTL_MOD, extras[i].fd, &event) == 0))
            extras[i].registered = true;
    }
}

// Runs the handler of a further descriptor; it may remove descriptors.
void Dispatch(int fd, bool readable, bool writable, bool hangup) {
    ExtraFd* extra = FindExtra(fd);
    if (extra == nullptr) return;
    int events = (readable ? kWaitReadable : 0) | (writable ? kWaitWritable : 0) |
                 (hangup ? kWaitHangup : 0);
    extra->ready(fd, events);
}

int ClampToDue(int timeout) {
    if (dueHook == nullptr) return timeout;
    int due = dueHook();
    return due >= 0 && due < timeout ? due : timeout;
}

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
    int timeout = ClampToDue(std::clamp(milliseconds, 0, kLongestWaitMs));
    int consoleFd = ConsoleInputFd();
    if (epollFd < 0) epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0) {
        struct pollfd fds[2 + kMaxExtraFds];
        int count = 0;
        if (consoleFd >= 0) fds[count++] = {consoleFd, POLLIN, 0};
        if (lineWakeFd >= 0) fds[count++] = {lineWakeFd, POLLIN, 0};
        int first = count;
        for (int i = 0; i < extraCount; ++i)
            fds[count++] = {extras[i].fd,
                            static_cast<short>(POLLIN | (extras[i].wantWrite ? POLLOUT : 0)), 0};
        poll(fds, static_cast<nfds_t>(count), timeout);
        for (int i = first; i < count; ++i)
            if (fds[i].revents != 0)
                Dispatch(fds[i].fd, fds[i].revents & POLLIN, fds[i].revents & POLLOUT,
                         fds[i].revents & (POLLHUP | POLLERR | POLLNVAL));
        return;
    }
    Watch(&watchedConsole, consoleFd);
    Watch(&watchedLine, lineWakeFd);
    RegisterExtras();
    struct epoll_event events[2 + kMaxExtraFds];
    int ready = epoll_wait(epollFd, events, 2 + kMaxExtraFds, timeout);
    bool consoleInput = false;
    bool consoleGone = false;
    for (int i = 0; i < ready; ++i) {
        int fd = events[i].data.fd;
        uint32_t what = events[i].events;
        if (fd == consoleFd && consoleFd >= 0) {
            // A hung-up terminal would stay readable for ever: drop it.
            if (what & (EPOLLHUP | EPOLLERR)) consoleGone = true;
            consoleInput = true;
        } else if (fd != lineWakeFd) {
            Dispatch(fd, what & EPOLLIN, what & EPOLLOUT, what & (EPOLLHUP | EPOLLERR));
        }
    }
    if (ready < 0 || consoleFd < 0) return;  // a signal, or no console
    if (consoleGone) {
        ConsoleInputGone();
        Watch(&watchedConsole, -1);
        return;
    }
    if (!consoleInput) ConsoleSawQuiet();
}

void SleepMillis(int milliseconds) {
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

bool WaitAddFd(int fd, bool wantWrite, void (*ready)(int fd, int events)) {
    if (FindExtra(fd) != nullptr) WaitRemoveFd(fd);
    if (extraCount == kMaxExtraFds) return false;
    extras[extraCount++] = {fd, wantWrite, false, ready};
    return true;
}

void WaitChangeFd(int fd, bool wantWrite) {
    ExtraFd* extra = FindExtra(fd);
    if (extra == nullptr || extra->wantWrite == wantWrite) return;
    extra->wantWrite = wantWrite;
    if (!extra->registered) return;
    struct epoll_event event {};
    event.events = ExtraEvents(*extra);
    event.data.fd = fd;
    if (epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &event) != 0) extra->registered = false;
}

void WaitRemoveFd(int fd) {
    ExtraFd* extra = FindExtra(fd);
    if (extra == nullptr) return;
    if (extra->registered) epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
    *extra = extras[--extraCount];
}

void SetWaitDueHook(int (*millisUntilDue)()) {
    dueHook = millisUntilDue;
}
