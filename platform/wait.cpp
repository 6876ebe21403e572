// The door's one blocking wait: poll on the console, the caller's line, the
// signals' wake-up and the further descriptors until the next whole second,
// painting the console first; and the wait for a local key.
#include "platform/wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/signals.h"

namespace {

int lineWakeFd = -1;
void (*waitHook)() = nullptr;

// Further descriptors every wait watches (the node's socket and its
// watchers), with their handlers, and the hook that says when something of
// theirs is due.
struct ExtraFd {
    int fd;
    bool wantWrite;
    void (*ready)(int fd, int events);
};
constexpr int kMaxExtraFds = 32;
ExtraFd extras[kMaxExtraFds];
int extraCount = 0;
int (*dueHook)() = nullptr;

ExtraFd* FindExtra(int fd) {
    for (int i = 0; i < extraCount; ++i)
        if (extras[i].fd == fd) return &extras[i];
    return nullptr;
}

}  // namespace

void SetWaitHook(void (*hook)()) {
    waitHook = hook;
}

void RunWaitHook() {
    if (waitHook != nullptr) waitHook();
}

bool WaitAddFd(int fd, bool wantWrite, void (*ready)(int fd, int events)) {
    if (fd < 0 || ready == nullptr) return false;
    if (FindExtra(fd) != nullptr) WaitRemoveFd(fd);
    if (extraCount == kMaxExtraFds) return false;
    extras[extraCount++] = {fd, wantWrite, ready};
    return true;
}

void WaitChangeFd(int fd, bool wantWrite) {
    ExtraFd* extra = FindExtra(fd);
    if (extra != nullptr) extra->wantWrite = wantWrite;
}

void WaitRemoveFd(int fd) {
    ExtraFd* extra = FindExtra(fd);
    if (extra != nullptr) *extra = extras[--extraCount];
}

void SetWaitDueHook(int (*millisUntilDue)()) {
    dueHook = millisUntilDue;
}

int MillisToNextSecond() {
    // Just past the turn, so that time() (a coarse clock, a tick behind)
    // has moved on when the wait ends.
    return 1000 - MillisIntoSecond() + 10;
}

namespace {

// The one blocking wait: the console, the caller's line and the further
// descriptors when `forInput`, the signals' wake-up always, until the next
// whole second of the clock or `untilMs`, whichever comes first. Gives
// whether the console had input. Delay serves no further descriptor: a key
// a watcher sends during a Delay waits in its socket for the next GetKey,
// past the FlushInput that often follows a Delay.
bool Wait(bool forInput, int64_t untilMs) {
    RunWaitHook();
    ConsoleRefresh();
    int timeout = MillisToNextSecond();
    if (untilMs != kNoDeadline) {
        int64_t left = untilMs - MonotonicMillis();
        timeout = static_cast<int>(std::clamp<int64_t>(left, 0, timeout));
    }
    if (forInput && dueHook != nullptr) {
        int due = dueHook();
        if (due >= 0 && due < timeout) timeout = due;
    }
    struct pollfd fds[3 + kMaxExtraFds];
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
    int firstExtra = count;
    for (int i = 0; i < (forInput ? extraCount : 0); ++i)
        fds[count++] = {extras[i].fd,
                        static_cast<short>(POLLIN | (extras[i].wantWrite ? POLLOUT : 0)), 0};
    // On the virtual clock the wait never sleeps: what it would have slept
    // moves the clock instead.
    bool virtualClock = VirtualClockRunning();
    int ready = poll(fds, static_cast<nfds_t>(count), virtualClock ? 0 : timeout);
    if (ready == 0 && virtualClock) AdvanceClock(timeout);
    if (ready <= 0) {
        if (consoleAt >= 0) ConsoleSawQuiet();
        return false;
    }
    if (signalAt >= 0 && fds[signalAt].revents) DrainSignalWake();
    // A handler may add or remove descriptors: each is looked up afresh.
    for (int i = firstExtra; i < count; ++i) {
        short what = fds[i].revents;
        if (what == 0) continue;
        ExtraFd* extra = FindExtra(fds[i].fd);
        if (extra == nullptr) continue;
        int events = (what & POLLIN ? kWaitReadable : 0) | (what & POLLOUT ? kWaitWritable : 0) |
                     (what & (POLLHUP | POLLERR | POLLNVAL) ? kWaitHangup : 0);
        extra->ready(fds[i].fd, events);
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

uint16_t ReadKeyCode() {
    // Without a console no key ever comes.
    while (!KeyWaiting()) {
        if (!ConsolePresent()) return 0;
        WaitForInput();
    }
    return TakeKeyCode();
}
