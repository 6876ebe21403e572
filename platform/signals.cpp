// The door's signals: hang-up, terminate and interrupt end the call as a lost
// carrier would; SIGPIPE is ignored; SIGWINCH asks the console to repaint.
#include "platform/signals.h"

#include <signal.h>

namespace {

volatile sig_atomic_t hangup = 0;
volatile sig_atomic_t resized = 0;
bool installed = false;

void OnHangup(int) {
    hangup = 1;
}

void OnResize(int) {
    resized = 1;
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
