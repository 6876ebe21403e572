// The door's one blocking wait: poll on the console and the caller's line,
// painting the console first; and the wait for a local key.
#include "platform/wait.h"

#include <poll.h>
#include <sys/epoll.h>

#include <algorithm>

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

}  // namespace

void WaitForInput(int milliseconds) {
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

uint16_t ReadKeyCode() {
    // Without a console no key ever comes.
    while (!KeyWaiting()) {
        if (!ConsolePresent()) return 0;
        WaitForInput(50);
    }
    return TakeKeyCode();
}
