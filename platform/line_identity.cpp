// Which descriptor is the caller's line: the descriptors the drop file
// handed, or the file COMn leads to.
#include "platform/line_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

namespace {

// Descriptors the drop file handed for the line (-1: COMn names it).
int givenIn = -1;
int givenOut = -1;

bool SameOpenFile(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// True when `path` (a COMn link is followed) names the file of descriptor `fd`.
bool PathIsFile(const char* path, int fd) {
    struct stat a {};
    struct stat b {};
    if (stat(path, &a) != 0 || fstat(fd, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool TerminalOrSocket(int fd) {
    return isatty(fd) || SerialDescriptorIsSocket(fd);
}

}  // namespace

int GivenLineIn() {
    return givenIn;
}

int GivenLineOut() {
    return givenOut;
}

void SerialUseDescriptors(int in, int out) {
    givenIn = in;
    givenOut = out;
}

bool SerialDescriptorIsSocket(int fd) {
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool SerialLineIs(int fd, int port) {
    if (port == 0) return false;
    if (givenIn >= 0) return SameOpenFile(fd, givenIn) || SameOpenFile(fd, givenOut);
    if (port == kLineMayBeStdio) {
        for (int standard : {STDIN_FILENO, STDOUT_FILENO}) {
            if (TerminalOrSocket(standard) && SameOpenFile(fd, standard)) return true;
        }
    }
    int first = port > 0 ? port : 1;
    int last = port > 0 ? port : 4;
    for (int n = first; n <= last; ++n) {
        char name[24];
        std::snprintf(name, sizeof name, "COM%d", n);
        struct stat link {};
        if (lstat(name, &link) != 0) std::snprintf(name, sizeof name, "/dev/ttyS%d", n - 1);
        if (PathIsFile(name, fd)) return true;
    }
    return false;
}
