/* Preloaded into the door by the tests: every open-file-description lock
 * call fails with ENOLCK, as on a network mount whose lock manager cannot
 * be reached. Every other fcntl goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

static int Forward(const char* name, int fd, int cmd, void* arg) {
    int (*real)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, name);
    if (real == 0) real = (int (*)(int, int, ...))dlsym(RTLD_NEXT, "fcntl");
    return real(fd, cmd, arg);
}

static int Refused(int cmd) {
    return cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK;
}

int fcntl(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (Refused(cmd)) {
        errno = ENOLCK;
        return -1;
    }
    return Forward("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (Refused(cmd)) {
        errno = ENOLCK;
        return -1;
    }
    return Forward("fcntl64", fd, cmd, arg);
}
