// Starting the sysop's shell with fork and exec and waiting for it; the door's
// signals are kept from it and the keyboard's interrupt keys kept from the door;
// it inherits only the console, never the caller's line.
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/wait.h"

namespace {

// The error codes the door reports for the reasons a program cannot start.
int StartError(int error) {
    switch (error) {
        case ENOMEM:
        case EAGAIN:
            return kNoMemoryError;
        case ENOENT:
        case ENOTDIR:
            return 2;  // file not found
        case EACCES:
        case EPERM:
            return 5;  // access denied
        default:
            return 11;  // bad format
    }
}

void WriteAll(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

int RunProgram(const char* command, const char* banner) {
    if (!ConsolePresent()) return 1;
    RunWaitHook();  // the caller sees the waiting message before the shell runs
    WriteAll(STDOUT_FILENO, banner);

    // The child reports a failed exec through this pipe; a clean exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return StartError(errno);

    // While the shell runs, Ctrl-C and Ctrl-\ at the keyboard are the shell's.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInt {
    }, oldQuit{};
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    char* const argv[] = {const_cast<char*>(command), nullptr};
    pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls until exec.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGWINCH, SIGCHLD}) {
            sigaction(sig, &standard, nullptr);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The shell gets the console and nothing else of the door: not the
        // caller's line (an inherited descriptor), not the open data files.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execvp(command, argv);
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    int result = 0;
    if (child < 0) {
        result = StartError(errno);
    } else {
        close(report[1]);
        report[1] = -1;
        int error = 0;
        ssize_t n;
        do {
            n = read(report[0], &error, sizeof error);
        } while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(sizeof error)) result = StartError(error);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (report[1] >= 0) close(report[1]);
    close(report[0]);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return result;
}

bool ProcessRunning(long pid) {
    if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) != 0) return pid > 0 && errno == EPERM;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* stat = std::fopen(path, "r");
    if (stat == nullptr) return true;
    // "pid (name) state ...": the name may hold blanks and parentheses.
    char line[512];
    bool zombie = false;
    if (std::fgets(line, sizeof line, stat) != nullptr) {
        const char* close = std::strrchr(line, ')');
        zombie = close != nullptr && (close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X'));
    }
    std::fclose(stat);
    return !zombie;
}
