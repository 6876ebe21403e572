// The console's output through a pseudo-terminal of the door's own, so that
// no write to the door's terminal can block past a hang-up or the call's
// limits.
#include "platform/console_output.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/signals.h"

namespace {

// As on the line: a terminal that has taken nothing for this long at the
// call's limits takes nothing more.
constexpr int64_t kStuckAtLimitMs = 1000;
constexpr int kSliceMs = 50;
// More than any paint writes: past this, what ncurses writes is dropped
// rather than ever making it wait.
constexpr size_t kMostHeld = 4u << 20;

bool (*limitsHook)() = nullptr;
int realTerminal = -1;  // the door's terminal as it was handed over
int realOut = -1;       // the same terminal opened afresh, not blocking
int master = -1;
int slave = -1;
int stopFd = -1;
std::thread* pump = nullptr;
// Each read from the pseudo-terminal and its append happen under the lock,
// so that the pump's bytes and the main thread's stay in order.
std::mutex heldMutex;
std::string held;  // taken from the pseudo-terminal, not yet sent on
// Given up (a hang-up, the limits, the terminal gone): everything that
// follows is dropped without a wait.
std::atomic<bool> dropping{false};

void Signal(int fd) {
    uint64_t one = 1;
    ssize_t ignored = write(fd, &one, sizeof one);
    (void)ignored;
}

// Moves what the pseudo-terminal holds into `held`; false once it is
// closed. The caller holds the lock.
bool TakeFromMaster() {
    char chunk[4096];
    for (;;) {
        ssize_t n = read(master, chunk, sizeof chunk);
        if (n > 0) {
            if (!dropping && held.size() < kMostHeld) held.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EAGAIN;
    }
}

// Takes what ncurses writes as soon as it writes it, so that its writes
// never wait for the real terminal.
void PumpLoop() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);  // the signals are the main thread's
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        std::lock_guard<std::mutex> lock(heldMutex);
        // Stopping: what is left is taken first.
        if (!TakeFromMaster() || fds[1].revents) return;
    }
}

// Writes what `fd` takes now; false when the terminal is gone.
bool WriteSome(int fd, std::string* pending) {
    size_t done = 0;
    while (done < pending->size()) {
        ssize_t n = write(fd, pending->data() + done, pending->size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            pending->clear();
            return false;
        }
    }
    pending->erase(0, done);
    return true;
}

bool GiveUp(int64_t stuckSince) {
    if (HangupSignalled()) return true;
    return MonotonicMillis() - stuckSince >= kStuckAtLimitMs && limitsHook != nullptr &&
           limitsHook();
}

void StartDropping() {
    dropping = true;
    std::lock_guard<std::mutex> lock(heldMutex);
    held.clear();
}

// Sends `pending` (and, with the pseudo-terminal, all ncurses has written)
// to `fd` in as few writes as it takes, until done or given up.
void SendWaiting(int fd, std::string pending, bool fromPseudo) {
    int64_t stuckSince = -1;
    while (!dropping) {
        if (fromPseudo) {
            std::lock_guard<std::mutex> lock(heldMutex);
            TakeFromMaster();
            pending += held;
            held.clear();
        }
        size_t before = pending.size();
        if (!WriteSome(fd, &pending)) {
            StartDropping();
            return;
        }
        if (pending.empty()) return;
        if (pending.size() < before || stuckSince < 0) stuckSince = MonotonicMillis();
        if (GiveUp(stuckSince)) {
            StartDropping();
            return;
        }
        pollfd ready = {fd, POLLOUT, 0};
        poll(&ready, 1, kSliceMs);
    }
}

void CloseAll() {
    for (int* fd : {&realOut, &master, &stopFd}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    slave = -1;  // ncurses' stream owns it
}

}  // namespace

int ConsoleOutputOpen(int realFd) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", realFd);
    realOut = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[64];
    if (realOut < 0 || master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0 ||
        (slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
        CloseAll();
        return -1;
    }
    termios modes;
    if (tcgetattr(realFd, &modes) == 0) tcsetattr(slave, TCSANOW, &modes);
    realTerminal = realFd;
    ConsoleOutputTakeSize();
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopFd < 0) {
        close(slave);
        CloseAll();
        return -1;
    }
    pump = new std::thread(PumpLoop);
    return slave;
}

void ConsoleOutputDeliver() {
    if (master >= 0) SendWaiting(realOut, std::string(), true);
}

void ConsoleOutputTakeModes() {
    termios inner;
    termios outer;
    if (slave < 0 || tcgetattr(slave, &inner) != 0 || tcgetattr(realTerminal, &outer) != 0) return;
    outer.c_iflag = inner.c_iflag;
    outer.c_oflag = inner.c_oflag;
    outer.c_lflag = inner.c_lflag;
    std::memcpy(outer.c_cc, inner.c_cc, sizeof outer.c_cc);
    tcsetattr(realTerminal, TCSANOW, &outer);
}

void ConsoleOutputTakeSize() {
    winsize size{};
    if (slave >= 0 && ioctl(realTerminal, TIOCGWINSZ, &size) == 0) ioctl(slave, TIOCSWINSZ, &size);
}

void ConsoleOutputClose() {
    if (master < 0) return;
    Signal(stopFd);
    pump->join();
    delete pump;
    pump = nullptr;
    std::string rest;
    rest.swap(held);
    SendWaiting(realOut, rest, false);
    CloseAll();
}

void ConsoleWriteWaiting(int fd, const char* bytes, size_t length) {
    if (dropping || length == 0) return;
    // A terminal is opened afresh not to block; anything else (a file, a
    // pipe) is written as it is.
    int own = -1;
    if (isatty(fd)) {
        char path[32];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        own = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (own < 0) {
        ssize_t ignored = write(fd, bytes, length);
        (void)ignored;
        return;
    }
    SendWaiting(own, std::string(bytes, length), false);
    close(own);
}

void SetConsoleLimitsHook(bool (*reached)()) {
    limitsHook = reached;
}
