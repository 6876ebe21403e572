// The door's signals: hang-up, terminate and interrupt end the call as a lost
// carrier would; SIGPIPE is ignored; SIGWINCH asks the console to repaint.
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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

}  // namespace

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
