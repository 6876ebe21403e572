// The door's signals: hang-up, terminate and interrupt end the call as a lost
// carrier would; SIGPIPE is ignored; SIGWINCH asks the console to repaint.
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace {

volatile sig_atomic_t hangup = 0;
volatile sig_atomic_t resized = 0;
bool installed = false;
// Written by the handlers, so that a wait that is about to block (or is
// blocked) wakes at once: the read end is in every wait.
int wakePipe[2] = {-1, -1};

void Wake() {
    if (wakePipe[1] < 0) return;
    char one = 1;
    ssize_t ignored = write(wakePipe[1], &one, 1);
    (void)ignored;
}

void OnHangup(int) {
    hangup = 1;
    Wake();
}

void OnResize(int) {
    resized = 1;
    Wake();
}

void Handle(int signo, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signo, &action, nullptr);
}

// The interrupt tick: one timer, made on first use by the thread that waits
// (a forked child, or another thread, makes its own).
timer_t tickTimer;
pid_t tickOwner = 0;  // the thread the timer signals; 0 when there is none

void OnTick(int) {}

}  // namespace

bool ArmInterruptTick(int periodMs) {
    pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    if (tickOwner != self) {
        static bool handled = false;
        if (!handled) {
            struct sigaction action {};
            action.sa_handler = OnTick;
            sigemptyset(&action.sa_mask);
            action.sa_flags = 0;  // no SA_RESTART: the blocked call returns EINTR
            if (sigaction(SIGALRM, &action, nullptr) != 0) return false;
            handled = true;
        }
        struct sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event.sigev_notify_thread_id = self;
        // A timer of the parent is not the child's: it is made again, never deleted.
        if (timer_create(CLOCK_MONOTONIC, &event, &tickTimer) != 0) return false;
        tickOwner = self;
    }
    long ns = static_cast<long>(periodMs) * 1000000L;
    struct itimerspec period {};
    period.it_value = {ns / 1000000000L, ns % 1000000000L};
    period.it_interval = period.it_value;
    return timer_settime(tickTimer, 0, &period, nullptr) == 0;
}

void DisarmInterruptTick() {
    if (tickOwner != static_cast<pid_t>(syscall(SYS_gettid))) return;
    struct itimerspec off {};
    timer_settime(tickTimer, 0, &off, nullptr);
}

void InstallSignalHandlers() {
    if (installed) return;
    installed = true;
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    Handle(SIGHUP, OnHangup);
    Handle(SIGTERM, OnHangup);
    Handle(SIGINT, OnHangup);
    Handle(SIGWINCH, OnResize);
    Handle(SIGPIPE, SIG_IGN);
}

bool HangupSignalled() {
    return hangup != 0;
}

bool ResizeSignalled() {
    if (!resized) return false;
    resized = 0;
    return true;
}

int SignalWakeFd() {
    return wakePipe[0];
}

void DrainSignalWake() {
    if (wakePipe[0] < 0) return;
    char sink[64];
    while (read(wakePipe[0], sink, sizeof sink) > 0) {
    }
}
