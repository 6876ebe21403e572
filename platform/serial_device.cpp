// The caller's line device: opening COMn (or an inherited descriptor), raw
// termios, modem lines or "still connected", writes, and the reader thread.
#include "platform/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/signals.h"
#include "platform/telnet.h"
#include "platform/wait.h"

namespace {

struct LineDevice {
    int fd = -1;             // read from, and the terminal settings and modem lines
    int outFd = -1;          // written to: fd, or standard output beside standard input
    bool inherited = false;  // a descriptor the door was given: never closed
    int savedFlags = 0;
    int savedOutFlags = 0;
    bool hasTermios = false;
    termios saved{};
    bool modemLines = false;
};

LineDevice line;
// 7E1 asked of a device that keeps 8 bits (a pseudo-terminal): the framing
// is done here, parity added to what is sent and stripped from what is
// received, as the far end of a 7E1 line sees it.
std::atomic<bool> sevenEvenByHand{false};
std::atomic<bool> lineLost{false};
bool wakeOnDevice = false;  // WaitForInput polls the device itself
std::atomic<long> writeCalls{0};

// Descriptors the drop file handed for the line (-1: COMn names it).
int givenIn = -1;
int givenOut = -1;

// The telnet protocol on the line: decoded by whoever reads (the reader
// thread, or the FOSSIL back end's reads on the main line), escaped on every
// write. The opening requests go out with the first settings of a call.
bool telnet = false;
bool telnetNegotiates = false;
bool telnetOpened = false;
TelnetLine telnetState;
// The reader thread decodes while the main line may ask for the terminal type.
std::mutex telnetMutex;

// The caller's terminal speaks UTF-8: what he types is read as UTF-8 by
// whoever reads (the door's output is encoded by the line's sender).
std::atomic<bool> utf8{false};
Utf8Reader utf8Reader;

// The reader thread and its three event descriptors: wake (WaitForInput),
// news (the XOFF hold) and stop.
std::thread* reader = nullptr;
int wakeFd = -1;
int newsFd = -1;
int stopFd = -1;

// "/dev/fd/N", "/proc/self/fd/N", "/dev/stdin" and the like: N, else -1.
int InheritedDescriptor(const char* target) {
    static const char* const kPrefixes[] = {"/dev/fd/", "/proc/self/fd/"};
    for (const char* prefix : kPrefixes) {
        size_t length = std::strlen(prefix);
        if (std::strncmp(target, prefix, length) != 0) continue;
        const char* digits = target + length;
        if (*digits == '\0' || std::strlen(digits) > 4) return -1;
        for (const char* d = digits; *d; ++d) {
            if (*d < '0' || *d > '9') return -1;
        }
        return std::atoi(digits);
    }
    if (std::strcmp(target, "/dev/stdin") == 0) return 0;
    if (std::strcmp(target, "/dev/stdout") == 0) return 1;
    if (std::strcmp(target, "/dev/stderr") == 0) return 2;
    return -1;
}

// The descriptor a COMn link names, or -1 when it is not such a link.
int LinkedDescriptor(const char* name) {
    struct stat st;
    if (lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    char target[256];
    ssize_t length = readlink(name, target, sizeof(target) - 1);
    if (length <= 0) return -1;
    target[length] = '\0';
    return InheritedDescriptor(target);
}

speed_t SpeedConstant(long speed) {
    static const struct {
        long bps;
        speed_t code;
    } kSpeeds[] = {{300, B300},     {600, B600},      {1200, B1200},   {2400, B2400},
                   {4800, B4800},   {9600, B9600},    {19200, B19200}, {38400, B38400},
                   {57600, B57600}, {115200, B115200}};
    for (const auto& entry : kSpeeds) {
        if (speed <= entry.bps) return entry.code;
    }
    return B115200;
}

bool IsStandardSpeed(long speed) {
    static const long kStandard[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (long bps : kStandard) {
        if (bps == speed) return true;
    }
    return false;
}

// The kernel's termios2, which takes a speed in bit/s (BOTHER), for modem
// speeds without a B constant (14400, 28800); termios.h cannot be mixed with
// the kernel's own header, so the layout of the generic ABI is given here.
struct KernelTermios2 {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};

void SetExactSpeed(int fd, long speed) {
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || \
    defined(__riscv)
    constexpr tcflag_t kOtherSpeed = 0010000;  // BOTHER
    KernelTermios2 settings{};
    if (ioctl(fd, _IOR('T', 0x2A, KernelTermios2), &settings) != 0) return;
    settings.c_cflag = (settings.c_cflag & ~static_cast<tcflag_t>(CBAUD)) | kOtherSpeed;
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD << 16);  // CIBAUD: input follows output
    settings.c_ispeed = static_cast<speed_t>(speed);
    settings.c_ospeed = static_cast<speed_t>(speed);
    ioctl(fd, _IOW('T', 0x2B, KernelTermios2), &settings);  // else the next standard speed
#else
    (void)fd;
    (void)speed;
#endif
}

uint8_t WithEvenParity(uint8_t c) {
    c &= 0x7F;
    return __builtin_parity(c) ? static_cast<uint8_t>(c | 0x80) : c;
}

void StripToSevenBits(uint8_t* bytes, ssize_t count, bool strip) {
    if (!strip) return;
    for (ssize_t i = 0; i < count; ++i) bytes[i] &= 0x7F;
}

void Signal(int fd) {
    if (fd < 0) return;
    uint64_t one = 1;
    ssize_t ignored = write(fd, &one, sizeof(one));
    (void)ignored;
}

void Drain(int fd) {
    if (fd < 0) return;
    uint64_t count;
    ssize_t ignored = read(fd, &count, sizeof(count));
    (void)ignored;
}

bool HungUp(short revents) {
    return revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP);
}

// The main line found the line gone; a hung-up device polled by
// WaitForInput would wake it at once for ever.
void MarkLost() {
    lineLost = true;
    if (wakeOnDevice) {
        wakeOnDevice = false;
        SetLineWakeFd(-1);
    }
}

// Writes a few protocol bytes at once, waiting at most a second for room.
void WriteControl(const uint8_t* bytes, size_t length) {
    int64_t deadline = MonotonicMillis() + 1000;
    size_t done = 0;
    while (done < length && !lineLost) {
        ssize_t n = write(line.outFd, bytes + done, length - done);
        ++writeCalls;
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                   MonotonicMillis() < deadline) {
            pollfd fds = {line.outFd, POLLOUT, 0};
            poll(&fds, 1, 50);
        } else {
            return;
        }
    }
}

// Received bytes as the door may see them: the protocol taken out and
// answered. Gives how many remain in `bytes`.
size_t TelnetTake(uint8_t* bytes, size_t length) {
    if (!telnet) return length;
    std::lock_guard<std::mutex> lock(telnetMutex);
    uint8_t reply[2 * 512 + 4];
    size_t kept = 0;
    for (size_t at = 0; at < length; at += 512) {
        size_t piece = std::min<size_t>(512, length - at);
        std::memmove(bytes + kept, bytes + at, piece);
        size_t replyLength = 0;
        kept += TelnetDecode(&telnetState, bytes + kept, piece, reply, &replyLength);
        if (replyLength > 0) WriteControl(reply, replyLength);
    }
    return kept;
}

// UTF-8 typed by the caller as CP437 bytes, in place: gives how many remain.
size_t Utf8Take(uint8_t* bytes, size_t length) {
    if (!utf8) return length;
    size_t kept = 0;
    for (size_t i = 0; i < length; ++i) {
        int c = Utf8ReadByte(&utf8Reader, bytes[i]);
        if (c >= 0) bytes[kept++] = static_cast<uint8_t>(c);
    }
    return kept;
}

// Received bytes as the door may see them.
size_t LineTake(uint8_t* bytes, size_t length) {
    return Utf8Take(bytes, TelnetTake(bytes, length));
}

void ReaderLoop(int fd, void (*receive)(uint8_t)) {
    uint8_t chunk[512];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN | POLLRDHUP, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            ssize_t n = read(fd, chunk, sizeof(chunk));
            if (n > 0) {
                StripToSevenBits(chunk, n, sevenEvenByHand);
                n = static_cast<ssize_t>(LineTake(chunk, static_cast<size_t>(n)));
                for (ssize_t i = 0; i < n; ++i) receive(chunk[i]);
                Signal(wakeFd);
                Signal(newsFd);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // End of file or an error: the other end is gone.
        } else if (!HungUp(fds[0].revents)) {
            continue;
        }
        break;
    }
    // Both waits hear of it at once; their next carrier check ends the call.
    lineLost = true;
    Signal(wakeFd);
    Signal(newsFd);
}

}  // namespace

bool SerialOpen(int port) {
    if (line.fd >= 0) return true;
    if (port < 1 || port > 4) return false;
    std::signal(SIGPIPE, SIG_IGN);
    char name[24];
    std::snprintf(name, sizeof(name), "COM%d", port);
    int fd = -1;
    bool inherited = false;
    struct stat st;
    if (givenIn >= 0) {
        if (fcntl(givenIn, F_GETFD) < 0 || fcntl(givenOut, F_GETFD) < 0) return false;
        fd = givenIn;
        inherited = true;
    } else if (lstat(name, &st) == 0) {
        int given = LinkedDescriptor(name);
        if (given >= 0) {
            if (fcntl(given, F_GETFD) < 0) return false;
            fd = given;
            inherited = true;
        } else {
            fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        }
    } else {
        std::snprintf(name, sizeof(name), "/dev/ttyS%d", port - 1);
        fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) return false;

    line = LineDevice{};
    line.fd = fd;
    line.outFd = givenIn >= 0 ? givenOut : fd;
    line.inherited = inherited;
    line.savedFlags = fcntl(fd, F_GETFL);
    if (line.savedFlags >= 0) fcntl(fd, F_SETFL, line.savedFlags | O_NONBLOCK);
    if (line.outFd != fd) {
        line.savedOutFlags = fcntl(line.outFd, F_GETFL);
        if (line.savedOutFlags >= 0) fcntl(line.outFd, F_SETFL, line.savedOutFlags | O_NONBLOCK);
    }
    line.hasTermios = tcgetattr(fd, &line.saved) == 0;
    int bits = 0;
    line.modemLines = line.hasTermios && ioctl(fd, TIOCMGET, &bits) == 0;
    lineLost = false;
    sevenEvenByHand = false;
    if (telnet) TelnetStart(&telnetState, telnetNegotiates);
    telnetOpened = false;
    return true;
}

void SerialUseDescriptors(int in, int out) {
    givenIn = in;
    givenOut = out;
}

void SerialUseTelnet(bool negotiate) {
    telnet = true;
    telnetNegotiates = negotiate;
}

bool SerialSpeaksTelnet() {
    return telnet;
}

void SerialAskTerminalType() {
    if (!telnet || line.fd < 0) return;
    std::lock_guard<std::mutex> lock(telnetMutex);
    uint8_t ask[8];
    WriteControl(ask, TelnetAskTerminalType(&telnetState, ask));
}

int SerialTerminalType(char* name, size_t size) {
    if (!telnet || size == 0) return -1;
    std::lock_guard<std::mutex> lock(telnetMutex);
    if (telnetState.typeState == kTypeAnswered) {
        std::snprintf(name, size, "%s", telnetState.terminalType);
        return 1;
    }
    return telnetState.typeState == kTypeAsked ? 0 : -1;
}

void SerialUseUtf8(bool on) {
    utf8Reader = Utf8Reader{};
    utf8 = on;
}

bool SerialUsesUtf8() {
    return utf8;
}

bool SerialDescriptorOpen(int fd) {
    return fd >= 0 && fcntl(fd, F_GETFD) >= 0;
}

bool SerialDescriptorIsSocket(int fd) {
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool SerialIsOpen() {
    return line.fd >= 0;
}

namespace {

void ConfigureTerminal(long speed, bool sevenEven, bool xonOutput, bool xonInput) {
    if (line.fd < 0 || !line.hasTermios) return;
    termios settings = line.saved;
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS);
    settings.c_cflag |= CREAD | CLOCAL | (sevenEven ? (CS7 | PARENB) : CS8);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (xonOutput) settings.c_iflag |= IXON;
    if (xonInput) settings.c_iflag |= IXOFF;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    settings.c_cc[VSTART] = 0x11;
    settings.c_cc[VSTOP] = 0x13;
    if (speed > 0) {
        cfsetispeed(&settings, SpeedConstant(speed));
        cfsetospeed(&settings, SpeedConstant(speed));
    }
    tcsetattr(line.fd, TCSANOW, &settings);
    if (speed > 0 && !IsStandardSpeed(speed)) SetExactSpeed(line.fd, speed);
    termios taken{};
    sevenEvenByHand = sevenEven && tcgetattr(line.fd, &taken) == 0 &&
                      ((taken.c_cflag & CSIZE) != CS7 || !(taken.c_cflag & PARENB));
}

}  // namespace

void SerialConfigure(long speed, bool sevenEven, bool xonOutput, bool xonInput) {
    ConfigureTerminal(speed, sevenEven, xonOutput, xonInput);
    if (telnet && telnetNegotiates && !telnetOpened && line.fd >= 0) {
        telnetOpened = true;
        uint8_t opening[16];
        WriteControl(opening, TelnetOpening(&telnetState, opening));
    }
}

void SerialClose() {
    SerialStopReader();
    if (line.fd < 0) return;
    if (line.hasTermios) {
        termios settings = line.saved;
        settings.c_cflag &= ~HUPCL;
        tcsetattr(line.fd, TCSANOW, &settings);
    }
    if (wakeOnDevice) {
        wakeOnDevice = false;
        SetLineWakeFd(-1);
    }
    if (line.inherited) {
        if (line.savedFlags >= 0) fcntl(line.fd, F_SETFL, line.savedFlags);
        if (line.outFd != line.fd && line.savedOutFlags >= 0)
            fcntl(line.outFd, F_SETFL, line.savedOutFlags);
    } else {
        close(line.fd);
    }
    line = LineDevice{};
    sevenEvenByHand = false;
}

bool SerialCarrier() {
    if (line.fd < 0) return true;
    if (lineLost) return false;
    if (line.modemLines) {
        int bits = 0;
        if (ioctl(line.fd, TIOCMGET, &bits) != 0) return false;
        return bits & TIOCM_CAR;
    }
    pollfd fds = {line.fd, POLLIN | POLLRDHUP, 0};
    if (poll(&fds, 1, 0) > 0 && HungUp(fds.revents)) MarkLost();
    return !lineLost;
}

bool SerialClearToSend() {
    if (line.fd < 0 || !line.modemLines) return true;
    int bits = 0;
    if (ioctl(line.fd, TIOCMGET, &bits) != 0) return true;
    return bits & TIOCM_CTS;
}

bool SerialLost() {
    return lineLost;
}

bool SerialHasModemLines() {
    return line.modemLines;
}

namespace {

// Writes until done, the time is out, or the line is gone.
long WriteRaw(const char* bytes, size_t length, int timeoutMs) {
    size_t done = 0;
    int64_t deadline = MonotonicMillis() + timeoutMs;
    while (done < length) {
        ssize_t n = write(line.outFd, bytes + done, length - done);
        ++writeCalls;
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int64_t left = deadline - MonotonicMillis();
            if (left <= 0) break;
            // In short slices, so that a moved clock is noticed.
            pollfd fds = {line.outFd, POLLOUT, 0};
            int ready = poll(&fds, 1, static_cast<int>(std::min<int64_t>(left, 50)));
            if (ready < 0 && errno != EINTR) break;
            if (ready > 0 && HungUp(fds.revents)) {
                MarkLost();
                return -1;
            }
            continue;
        }
        MarkLost();  // EIO, EPIPE: the other end is gone
        return -1;
    }
    return static_cast<long>(done);
}

}  // namespace

long SerialWrite(const void* data, size_t length, int timeoutMs) {
    if (line.fd < 0 || lineLost) return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!sevenEvenByHand && !telnet)
        return WriteRaw(reinterpret_cast<const char*>(bytes), length, timeoutMs);
    // In pieces of a framed or escaped copy; a short piece ends the call.
    uint8_t framed[4096];
    size_t done = 0;
    while (done < length) {
        size_t piece = std::min(length - done, sizeof(framed) / 2);
        size_t framedLength = piece;
        if (telnet) {
            framedLength = TelnetEscape(bytes + done, piece, framed);
        } else {
            std::memcpy(framed, bytes + done, piece);
        }
        if (sevenEvenByHand) {
            for (size_t i = 0; i < framedLength; ++i) framed[i] = WithEvenParity(framed[i]);
        }
        long n = WriteRaw(reinterpret_cast<const char*>(framed), framedLength, timeoutMs);
        if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
        if (static_cast<size_t>(n) == framedLength) {
            done += piece;
            continue;
        }
        // Count the bytes of the piece that went out; half of a doubled 255
        // is finished, so the caller never sees a lone one.
        size_t sent = 0;
        for (size_t out = 0; out < static_cast<size_t>(n); ++sent) {
            out += telnet && bytes[done + sent] == 0xFF ? 2 : 1;
            if (out > static_cast<size_t>(n)) WriteControl(framed + n, 1);
        }
        done += sent;
        break;
    }
    return static_cast<long>(done);
}

void SerialWriteNow(uint8_t byte) {
    if (line.fd < 0 || lineLost) return;
    if (sevenEvenByHand) byte = WithEvenParity(byte);
    ssize_t n;
    do {
        n = write(line.outFd, &byte, 1);
        ++writeCalls;
    } while (n < 0 && errno == EINTR);
}

long SerialWriteCalls() {
    return writeCalls;
}

long SerialReadNow(void* buffer, size_t size) {
    if (line.fd < 0 || lineLost) return -1;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (;;) {
        ssize_t n = read(line.fd, bytes, size);
        if (n > 0) {
            StripToSevenBits(bytes, n, sevenEvenByHand);
            size_t kept = LineTake(bytes, static_cast<size_t>(n));
            if (kept > 0) return static_cast<long>(kept);
            continue;  // only protocol: look for data behind it
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
        MarkLost();
        return -1;
    }
}

bool SerialDrain(int timeoutMs) {
    if (line.fd < 0 || !line.hasTermios) return true;
    // A caller who takes nothing for this long will not take the rest.
    constexpr int64_t kNoHeadwayMs = 5000;
    int64_t now = MonotonicMillis();
    int64_t deadline = now + timeoutMs;
    int64_t movedAt = now;
    int last = -1;
    for (;;) {
        int queued = 0;
        if (ioctl(line.outFd, TIOCOUTQ, &queued) != 0 || queued == 0) return true;
        now = MonotonicMillis();
        if (last < 0 || queued < last) movedAt = now;
        last = queued;
        if (lineLost || now >= deadline || now - movedAt >= kNoHeadwayMs) return false;
        poll(nullptr, 0, 10);
    }
}

void SerialDiscardInput() {
    if (line.fd < 0) return;
    if (line.hasTermios) {
        tcflush(line.fd, TCIFLUSH);
        return;
    }
    char sink[512];
    while (SerialReadNow(sink, sizeof(sink)) > 0) {
    }
}

void SerialDiscardOutput() {
    if (line.fd >= 0 && line.hasTermios) tcflush(line.outFd, TCOFLUSH);
}

void SerialStartReader(void (*receive)(uint8_t byte)) {
    if (line.fd < 0 || reader != nullptr) return;
    if (wakeFd < 0) wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (newsFd < 0) newsFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopFd < 0) stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Drain(wakeFd);
    Drain(newsFd);
    Drain(stopFd);
    reader = new std::thread(ReaderLoop, line.fd, receive);
    SetLineWakeFd(wakeFd);
}

void SerialStopReader() {
    if (reader == nullptr) return;
    Signal(stopFd);
    reader->join();
    delete reader;
    reader = nullptr;
    SetLineWakeFd(-1);
}

bool SerialReaderRunning() {
    return reader != nullptr;
}

void SerialWakeClear() {
    Drain(wakeFd);
}

void SerialWakeSet() {
    Signal(wakeFd);
}

void SerialWaitNews(int timeoutMs) {
    pollfd fds[2];
    nfds_t count = 0;
    if (newsFd >= 0) fds[count++] = {newsFd, POLLIN, 0};
    if (SignalWakeFd() >= 0) fds[count++] = {SignalWakeFd(), POLLIN, 0};  // a hang-up
    if (poll(fds, count, timeoutMs) > 0 && count == 2 && fds[1].revents) DrainSignalWake();
    Drain(newsFd);
}

void SerialWakeOnDevice() {
    if (line.fd < 0 || lineLost) return;
    wakeOnDevice = true;
    SetLineWakeFd(line.fd);
}

namespace {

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
