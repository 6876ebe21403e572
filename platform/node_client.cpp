// Connecting to a node's socket, its status query, and the watcher's copy of
// the node's screen.
#include "platform/node_client.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/console.h"

namespace {

constexpr int kQueryTimeoutMs = 2000;
constexpr int kRows = 25;
constexpr int kCols = 80;

// Fills `buffer` with `length` bytes within the time-out.
bool ReadAll(int fd, uint8_t* buffer, size_t length) {
    size_t got = 0;
    while (got < length) {
        struct pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, kQueryTimeoutMs) <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        ssize_t n = recv(fd, buffer + got, length - got, 0);
        // A recv of 0 is an orderly hang-up and sets no errno, so one is given here for the caller
        // to report.
        if (n == 0) errno = ECONNRESET;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Draws one frame on the local video array. False means a payload of the wrong size or range, or
// an unexpected type, and makes NodeReadScreen give up the connection.
bool Apply(uint8_t type, const uint8_t* payload, size_t length) {
    switch (type) {
        case kFrameHello:
            return length == 2 && payload[0] == kRows && payload[1] == kCols;
        case kFrameRow:
            // A row frame is 161 bytes: the row number, then 80 pairs. Column c has its character
            // at 1 + 2c and its attribute at 2 + 2c, so column 79 ends at byte 160. The row is
            // checked before any cell is written.
            if (length != 1 + kCols * 2 || payload[0] >= kRows) return false;
            for (int c = 0; c < kCols; ++c)
                VideoWriteCell(payload[0], c, payload[1 + c * 2], payload[2 + c * 2]);
            return true;
        case kFrameCursor:
            if (length != 3) return false;
            VideoSetCursor(payload[0], payload[1]);
            if (payload[2])
                VideoSetCursorShape(6, 7);
            else
                VideoSetCursorShape(0x20, 0);
            return true;
        default:
            return false;
    }
}

}  // namespace

// The machine's name as a file name: its first label, letters, digits, '-'
// and '_' only.
void NodeHostName(char* name, size_t size) {
    // gethostname may cut a long name without ending it; the byte held back stays NUL.
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        std::snprintf(host, sizeof host, "localhost");
    size_t n = 0;
    // Room is kept for the NUL, so `size` must be at least 1. A host "my~pc.lan" gives "my_pc".
    for (const char* c = host; *c && *c != '.' && n + 1 < size && n < 64; ++c, ++n) {
        bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                     (*c >= '0' && *c <= '9') || *c == '-' || *c == '_';
        name[n] = plain ? *c : '_';
    }
    name[n] = '\0';
}

bool NodePeerAllowed(int fd) {
    // The kernel supplies these credentials, not the peer's own messages. If they cannot be had,
    // the answer is no.
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == 0 || peer.uid == geteuid();
}

int NodeConnect(const char* path) {
    sockaddr_un address{};
    if (std::strlen(path) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    // A node too busy to take connections (its queue of them full) is given
    // up on in time: the kernel holds a blocking connect until the node
    // takes one or the send timeout passes, so nothing here polls.
    timeval limit = {kQueryTimeoutMs / 1000, (kQueryTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int connected;
    while ((connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    if (connected != 0) {
        int error = errno == EAGAIN || errno == EINPROGRESS ? ETIMEDOUT : errno;
        close(fd);
        errno = error;
        return -1;
    }
    timeval none = {0, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    // What listens there must be a node of this user (or root's): another
    // user's socket gets nothing from us, not even a query.
    if (!NodePeerAllowed(fd)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool NodeSend(int fd, uint8_t type, const void* payload, size_t length) {
    uint8_t frame[kFrameHeaderBytes + kMaxFramePayload];
    // A payload over the limit gives 0 here: the loop sends nothing and the result is false.
    size_t n = PutFrame(frame, sizeof frame, type, payload, length);
    size_t sent = 0;
    while (sent < n) {
        // With MSG_NOSIGNAL a node that has gone gives an error here instead of a SIGPIPE that
        // could end the process.
        ssize_t w = send(fd, frame + sent, n - sent, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        sent += static_cast<size_t>(w);
    }
    return n > 0;
}

bool NodeQuery(const char* path, char* text, size_t size) {
    int fd = NodeConnect(path);
    if (fd < 0) return false;
    uint8_t header[kFrameHeaderBytes];
    uint8_t payload[kMaxFramePayload];
    bool ok = NodeSend(fd, kFrameQuery, nullptr, 0) && ReadAll(fd, header, sizeof header);
    uint8_t type = 0;
    const uint8_t* body = nullptr;
    size_t length = 0;
    // Only the header is in hand, so TakeFrame gives 0 for any acceptable non-empty frame and
    // leaves `length` unset; just a negative result is an error. Its limit of kMaxFramePayload
    // must be checked before ReadAll, which then cannot overrun `payload`.
    if (ok && (TakeFrame(header, sizeof header, "S", kMaxFramePayload, &type, &body, &length) < 0 ||
               !ReadAll(fd, payload, static_cast<size_t>(header[0] | header[1] << 8)))) {
        ok = false;
    }
    int error = errno;
    close(fd);
    if (!ok) {
        // A refused header sets no errno of its own, so EPROTO stands in when there is none.
        errno = error == 0 ? EPROTO : error;
        return false;
    }
    length = static_cast<size_t>(header[0] | header[1] << 8);
    // A longer status line is cut to fit with its NUL; `size` must not be 0.
    if (length >= size) length = size - 1;
    std::memcpy(text, payload, length);
    text[length] = '\0';
    return true;
}

// Reads until the socket is empty, so one call may apply many frames. `used` must be 0 before the
// first call and carries an unfinished frame over to the next.
bool NodeReadScreen(int fd, NodeScreenReader* reader) {
    for (;;) {
        // There is always room to read: what stays behind is less than one frame, at most 165
        // bytes, in a buffer of 4096. A full buffer would ask for 0 bytes and look like a hang-up.
        ssize_t n =
            recv(fd, reader->in + reader->used, sizeof reader->in - reader->used, MSG_DONTWAIT);
        if (n == 0) return false;
        // Nothing waiting, or an interrupted call, still means a live connection.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        reader->used += static_cast<size_t>(n);
        size_t at = 0;
        for (;;) {
            uint8_t type = 0;
            const uint8_t* payload = nullptr;
            size_t length = 0;
            long taken = TakeFrame(reader->in + at, reader->used - at, "HRC", kMaxFramePayload,
                                   &type, &payload, &length);
            if (taken < 0) return false;
            if (taken == 0) break;
            if (!Apply(type, payload, length)) return false;
            at += static_cast<size_t>(taken);
        }
        // With 170 bytes read, a 165-byte row frame is applied and the 5 bytes of the next move to
        // the front, where the next recv adds to them.
        std::memmove(reader->in, reader->in + at, reader->used - at);
        reader->used -= at;
    }
}
