// Preloaded into the door by the tests: open-file-description lock calls
// fail with ENOLCK, as on a network mount whose lock manager cannot be
// reached; with ENOLCK_WHEN set, only while the file it names exists (so a
// call can start with locks that work and lose them later). Every other
// fcntl goes through.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

int Forward(const char* name, int fd, int cmd, void* arg) {
    using Fcntl = int (*)(int, int, ...);
    Fcntl real = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, name));
    if (real == nullptr) real = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
    return real(fd, cmd, arg);
}

bool Refused(int cmd) {
    if (cmd != F_OFD_SETLK && cmd != F_OFD_SETLKW && cmd != F_OFD_GETLK) return false;
    const char* when = getenv("ENOLCK_WHEN");
    return when == nullptr || access(when, F_OK) == 0;
}

int Call(const char* name, int fd, int cmd, va_list args) {
    void* arg = va_arg(args, void*);
    if (Refused(cmd)) {
        errno = ENOLCK;
        return -1;
    }
    return Forward(name, fd, cmd, arg);
}

}  // namespace

extern "C" int fcntl(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    int result = Call("fcntl", fd, cmd, args);
    va_end(args);
    return result;
}

extern "C" int fcntl64(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    int result = Call("fcntl64", fd, cmd, args);
    va_end(args);
    return result;
}
