// The node's socket: accepting the sysop's tools (the door's own user or
// root only), answering a status query, and keeping watchers up to date with
// the video array's changed rows without ever blocking on a slow one.
#include "platform/node_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/node_client.h"
#include "platform/node_protocol.h"
#include "platform/wait.h"

namespace {

// Watchers at once; a new watch past them takes the place of the oldest, so
// the sysop always gets in. The other slots are for tools that have not yet
// said what they want (a query is answered and hung up on at once).
constexpr int kMaxWatchers = 8;
constexpr int kMaxClients = 2 * kMaxWatchers;
constexpr int kListenBacklog = 64;
constexpr int kFlushIntervalMs = 50;
constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr uint32_t kAllRows = (1u << kRows) - 1;
// What a watcher may have queued here beyond the kernel's own buffer: two
// whole screens. Past that its rows wait as marks and go when it drains.
constexpr size_t kOutCapacity = 2 * kRows * (kFrameHeaderBytes + 1 + kCols * 2);
constexpr size_t kInCapacity = kFrameHeaderBytes + kMaxFramePayload;
constexpr uint16_t kShellKey = 0x3F00;
// A tool sends its first frame at once; a connection that has not sent a
// whole frame by then is dropped, so that idle ones never lock tools out.
constexpr int64_t kFrameDeadlineMs = 3000;
// How often the status file (for the tools of other machines) is rewritten.
constexpr int64_t kStatusIntervalMs = 15000;

struct Client {
    int fd;
    bool watching;  // else its first frame has not come yet
    bool blocked;   // the socket is full: waiting to be writable
    uint8_t* in;    // kInCapacity bytes of buffers[] below
    size_t inUsed;
    uint8_t* out;  // kOutCapacity bytes
    size_t outUsed;
    size_t outSent;
    uint32_t pendingRows;
    bool cursorPending;
    int64_t frameDue;  // when a whole frame must have come (monotonic ms)
    long watchNumber;  // the order in which the watchers came
};

Client clients[kMaxClients];
// The clients' buffers apart from them: a node no one watches never touches
// their pages (the clients themselves share one).
struct ClientBuffers {
    uint8_t in[kInCapacity];
    uint8_t out[kOutCapacity];
};
ClientBuffers buffers[kMaxClients];
int listenFd = -1;
int folderFd = -1;     // the node folder, opened without following a link
char socketName[112];  // <host>.<tag>.<pid>.sock in that folder
char statusName[112];  // <host>.<tag>.<pid>.status
int64_t lastStatus = 0;
void (*statusSource)(char* text, size_t size) = nullptr;
void (*refusalHandler)(unsigned uid, int pid) = nullptr;
int64_t lastFlush = -kFlushIntervalMs;
long watchesStarted = 0;
int sentRow = -1;
int sentColumn = -1;
bool sentShown = false;

Client* ClientOf(int fd) {
    for (Client& client : clients)
        if (client.fd == fd) return &client;
    return nullptr;
}

void Drop(Client* client) {
    WaitRemoveFd(client->fd);
    close(client->fd);
    client->fd = -1;
}

// Queues the client's pending rows and cursor as far as its buffer allows.
void Fill(Client* client) {
    if (client->outSent > 0) {
        std::memmove(client->out, client->out + client->outSent, client->outUsed - client->outSent);
        client->outUsed -= client->outSent;
        client->outSent = 0;
    }
    const uint8_t* cells = VideoArray();
    for (int row = 0; row < kRows && client->pendingRows != 0; ++row) {
        if (!(client->pendingRows & (1u << row))) continue;
        uint8_t payload[1 + kCols * 2];
        payload[0] = static_cast<uint8_t>(row);
        std::memcpy(payload + 1, cells + row * kCols * 2, kCols * 2);
        size_t n = PutFrame(client->out + client->outUsed, kOutCapacity - client->outUsed,
                            kFrameRow, payload, sizeof payload);
        if (n == 0) return;
        client->outUsed += n;
        client->pendingRows &= ~(1u << row);
    }
    if (client->cursorPending) {
        int row = 0;
        int column = 0;
        VideoGetCursor(&row, &column);
        uint8_t payload[3] = {static_cast<uint8_t>(row), static_cast<uint8_t>(column),
                              static_cast<uint8_t>(VideoCursorShown() ? 1 : 0)};
        size_t n = PutFrame(client->out + client->outUsed, kOutCapacity - client->outUsed,
                            kFrameCursor, payload, sizeof payload);
        if (n == 0) return;
        client->outUsed += n;
        client->cursorPending = false;
    }
}

// Writes what the socket takes now; false when the client is gone.
bool Send(Client* client) {
    while (client->outSent < client->outUsed) {
        ssize_t n = send(client->fd, client->out + client->outSent,
                         client->outUsed - client->outSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            client->outSent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            client->blocked = true;
            WaitChangeFd(client->fd, true);
            return true;
        }
        Drop(client);
        return false;
    }
    client->outSent = client->outUsed = 0;
    if (client->blocked) {
        client->blocked = false;
        WaitChangeFd(client->fd, false);
    }
    return true;
}

void FillAndSend(Client* client) {
    Fill(client);
    if (Send(client) && !client->blocked && (client->pendingRows != 0 || client->cursorPending)) {
        // The buffer took only part of it and the socket took all of that.
        Fill(client);
        Send(client);
    }
}

void AnswerQuery(Client* client) {
    char text[kMaxFramePayload + 1] = "";
    if (statusSource != nullptr) statusSource(text, sizeof text);
    client->outUsed = PutFrame(client->out, kOutCapacity, kFrameStatus, text, std::strlen(text));
    client->outSent = 0;
    Send(client);  // a few bytes into an empty socket
    if (client->fd >= 0) Drop(client);
}

// The watcher that came first, or nullptr for none.
Client* OldestWatcher() {
    Client* oldest = nullptr;
    for (Client& client : clients)
        if (client.fd >= 0 && client.watching &&
            (oldest == nullptr || client.watchNumber < oldest->watchNumber))
            oldest = &client;
    return oldest;
}

void StartWatching(Client* client) {
    int watchers = 0;
    for (const Client& other : clients)
        if (other.fd >= 0 && other.watching) ++watchers;
    if (watchers >= kMaxWatchers) Drop(OldestWatcher());
    client->watching = true;
    client->watchNumber = ++watchesStarted;
    uint8_t hello[2] = {kRows, kCols};
    client->outUsed = PutFrame(client->out, kOutCapacity, kFrameHello, hello, sizeof hello);
    client->pendingRows = kAllRows;
    client->cursorPending = true;
    FillAndSend(client);
}

// Takes every whole frame the client has sent; a bad one drops it.
void TakeFrames(Client* client) {
    size_t at = 0;
    while (client->fd >= 0) {
        uint8_t type = 0;
        const uint8_t* payload = nullptr;
        size_t length = 0;
        long n = client->watching ? TakeFrame(client->in + at, client->inUsed - at, "K", 2, &type,
                                              &payload, &length)
                                  : TakeFrame(client->in + at, client->inUsed - at, "WQ", 0, &type,
                                              &payload, &length);
        if (n < 0 || (type == kFrameKey && n > 0 && length != 2)) {
            Drop(client);
            return;
        }
        if (n == 0) break;
        at += static_cast<size_t>(n);
        client->frameDue = 0;
        if (type == kFrameQuery) {
            AnswerQuery(client);
            return;
        }
        if (type == kFrameWatch) {
            StartWatching(client);
        } else {
            // The shell needs the door's own terminal: never from a watch.
            uint16_t code = static_cast<uint16_t>(payload[0] | payload[1] << 8);
            if (code != kShellKey) ConsolePushKey(code);
        }
    }
    if (client->fd < 0) return;
    std::memmove(client->in, client->in + at, client->inUsed - at);
    client->inUsed -= at;
    // Half a frame must be finished in time too.
    if (client->inUsed > 0 && client->frameDue == 0)
        client->frameDue = MonotonicMillis() + kFrameDeadlineMs;
}

// Drops the connections whose frame is overdue.
void DropOverdue() {
    int64_t now = MonotonicMillis();
    for (Client& client : clients)
        if (client.fd >= 0 && client.frameDue != 0 && now >= client.frameDue) Drop(&client);
}

// A slot for a new connection: a free one, else that of the connection
// that has waited longest without sending its first frame, else the oldest
// watcher's.
Client* FreeClient() {
    if (Client* free = ClientOf(-1)) return free;
    Client* oldest = nullptr;
    for (Client& client : clients)
        if (!client.watching && client.frameDue != 0 &&
            (oldest == nullptr || client.frameDue < oldest->frameDue))
            oldest = &client;
    if (oldest == nullptr) oldest = OldestWatcher();
    if (oldest != nullptr) Drop(oldest);
    return oldest;
}

void OnClient(int fd, int events) {
    Client* client = ClientOf(fd);
    if (client == nullptr) return;
    if (events & kWaitReadable) {
        ssize_t n =
            recv(fd, client->in + client->inUsed, kInCapacity - client->inUsed, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            Drop(client);
            return;
        }
        if (n > 0) {
            client->inUsed += static_cast<size_t>(n);
            TakeFrames(client);
            if (client->fd < 0) return;
        }
    } else if (events & kWaitHangup) {
        Drop(client);
        return;
    }
    if ((events & kWaitWritable) && client->watching) FillAndSend(client);
}

// Only the door's own user and root may look at the node.
bool PeerAllowed(int fd, unsigned* uid, int* pid) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    *uid = peer.uid;
    *pid = peer.pid;
    return peer.uid == 0 || peer.uid == geteuid();
}

void OnListener(int, int) {
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        unsigned uid = 0;
        int pid = 0;
        if (!PeerAllowed(fd, &uid, &pid)) {
            close(fd);
            if (refusalHandler != nullptr) refusalHandler(uid, pid);
            continue;
        }
        Client* client = FreeClient();
        if (client == nullptr || !WaitAddFd(fd, false, OnClient)) {
            close(fd);
            continue;
        }
        client->fd = fd;
        client->in = buffers[client - clients].in;
        client->out = buffers[client - clients].out;
        client->watching = client->blocked = client->cursorPending = false;
        client->inUsed = client->outUsed = client->outSent = 0;
        client->pendingRows = 0;
        client->frameDue = MonotonicMillis() + kFrameDeadlineMs;
    }
}

int MillisUntilDue() {
    int64_t now = MonotonicMillis();
    int64_t due = -1;
    auto sooner = [&](int64_t at) {
        int64_t left = at > now ? at - now : 0;
        if (due < 0 || left < due) due = left;
    };
    for (const Client& client : clients) {
        if (client.fd < 0) continue;
        if (client.frameDue != 0) sooner(client.frameDue);
        if (!client.watching || client.blocked) continue;
        if (client.pendingRows != 0 || client.cursorPending) sooner(lastFlush + kFlushIntervalMs);
    }
    return static_cast<int>(due);
}

// The status line as a file beside the socket, for the tools of machines
// that cannot reach the socket: written new and renamed into place.
void PublishStatus() {
    if (folderFd < 0 || statusSource == nullptr) return;
    lastStatus = MonotonicMillis();
    char text[kMaxFramePayload + 2] = "";
    statusSource(text, sizeof text - 1);
    std::strcat(text, "\n");
    char temporary[sizeof statusName + 8];
    std::snprintf(temporary, sizeof temporary, ".%s.tmp", statusName);
    int fd =
        openat(folderFd, temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t length = std::strlen(text);
    bool written = write(fd, text, length) == static_cast<ssize_t>(length);
    if (close(fd) != 0) written = false;
    if (!written || renameat(folderFd, temporary, folderFd, statusName) != 0)
        unlinkat(folderFd, temporary, 0);
}

// Removes `name` from the node folder only while it is still this user's
// socket (or, for the status file, this user's regular file).
void RemoveOwn(const char* name, bool socket) {
    struct stat info;
    if (folderFd < 0 || name[0] == '\0' || fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (info.st_uid != geteuid() || (socket ? !S_ISSOCK(info.st_mode) : !S_ISREG(info.st_mode)))
        return;
    unlinkat(folderFd, name, 0);
}

// Opens the node folder (made when missing) for the socket: a real folder,
// not a link, owned by the door's user; else the reason in `why`.
int OpenNodeFolder(const char* folder, char* why, size_t size) {
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
        std::snprintf(why, size, "%s cannot be made: %s", folder, std::strerror(errno));
        return -1;
    }
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::snprintf(why, size, "%s is not a folder (a link?)", folder);
        if (fd >= 0) close(fd);
        return -1;
    }
    if (info.st_uid != geteuid()) {
        std::snprintf(why, size, "%s belongs to uid %u, not to this user", folder,
                      static_cast<unsigned>(info.st_uid));
        close(fd);
        return -1;
    }
    return fd;
}

// Adds the first line of `path` (at most 64 bytes) to an FNV-1a hash.
uint64_t HashFileLine(uint64_t hash, const char* path) {
    char text[65] = "";
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    ssize_t n = fd >= 0 ? read(fd, text, sizeof text - 1) : 0;
    if (fd >= 0) close(fd);
    for (ssize_t i = 0; i < n && text[i] != '\n'; ++i)
        hash = (hash ^ static_cast<uint8_t>(text[i])) * 1099511628211u;
    return (hash ^ '\n') * 1099511628211u;
}

// What sets this process apart from every other with its host name and pid:
// the machine, its boot, the pid namespace and the moment the process
// started, as 8 hex digits.
void NodeInstanceTag(char* tag, size_t size) {
    uint64_t hash = 14695981039346656037u;
    hash = HashFileLine(hash, "/etc/machine-id");
    hash = HashFileLine(hash, "/proc/sys/kernel/random/boot_id");
    struct stat pidSpace {};
    stat("/proc/self/ns/pid", &pidSpace);
    // The start time is the 22nd field of /proc/self/stat, after the
    // command's closing parenthesis (the command may hold blanks).
    char line[512] = "";
    int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    ssize_t n = fd >= 0 ? read(fd, line, sizeof line - 1) : 0;
    if (fd >= 0) close(fd);
    line[n > 0 ? n : 0] = '\0';
    unsigned long long started = 0;
    if (const char* after = std::strrchr(line, ')'))
        std::sscanf(
            after + 1,
            " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
            &started);
    for (uint64_t part : {static_cast<uint64_t>(pidSpace.st_ino), static_cast<uint64_t>(started)})
        for (int i = 0; i < 8; ++i) hash = (hash ^ ((part >> (8 * i)) & 0xFF)) * 1099511628211u;
    std::snprintf(tag, size, "%08x", static_cast<unsigned>(hash ^ (hash >> 32)));
}

void CloseAtExit() {
    NodeSocketClose();
}

const bool noClientsAtStart = [] {
    for (Client& client : clients) client.fd = -1;
    return true;
}();

}  // namespace

bool NodeSocketOpen(const char* folder, char* why, size_t size) {
    if (listenFd >= 0) return true;
    folderFd = OpenNodeFolder(folder, why, size);
    if (folderFd < 0) return false;
    char host[72];
    NodeHostName(host, sizeof host);
    char tag[16];
    NodeInstanceTag(tag, sizeof tag);
    std::snprintf(socketName, sizeof socketName, "%s.%s.%d.sock", host, tag,
                  static_cast<int>(getpid()));
    std::snprintf(statusName, sizeof statusName, "%s.%s.%d.status", host, tag,
                  static_cast<int>(getpid()));
    // Bound through the folder's descriptor: a link swapped in for the
    // folder after it was checked is never followed.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int length = std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s",
                               folderFd, socketName);
    int fd = length > 0 && static_cast<size_t>(length) < sizeof address.sun_path
                 ? socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)
                 : -1;
    if (fd < 0) {
        std::snprintf(why, size, "no socket: %s", std::strerror(errno));
        close(folderFd);
        folderFd = -1;
        return false;
    }
    RemoveOwn(socketName, true);  // of a node of this machine that had this pid before
    // Made 0600 from the start: no moment in which another user could connect.
    mode_t oldMask = umask(0177);
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int error = errno;
    umask(oldMask);
    if (bound != 0 || listen(fd, kListenBacklog) != 0 || !WaitAddFd(fd, false, OnListener)) {
        if (bound == 0) error = errno;
        std::snprintf(why, size, "%s/%s: %s", folder, socketName, std::strerror(error));
        if (bound == 0) RemoveOwn(socketName, true);
        close(fd);
        close(folderFd);
        folderFd = -1;
        socketName[0] = statusName[0] = '\0';
        return false;
    }
    listenFd = fd;
    SetWaitDueHook(MillisUntilDue);
    SetConsoleRefreshHook(NodeScreenFlush);
    PublishStatus();
    static bool atExitSet = false;
    if (!atExitSet) std::atexit(CloseAtExit);
    atExitSet = true;
    return true;
}

void NodeSocketClose() {
    for (Client& client : clients)
        if (client.fd >= 0) Drop(&client);
    if (listenFd < 0) return;
    WaitRemoveFd(listenFd);
    close(listenFd);
    listenFd = -1;
    RemoveOwn(socketName, true);
    RemoveOwn(statusName, false);
    socketName[0] = statusName[0] = '\0';
    close(folderFd);
    folderFd = -1;
}

void SetNodeStatusSource(void (*fill)(char* text, size_t size)) {
    statusSource = fill;
}

void SetNodeRefusalHandler(void (*refused)(unsigned uid, int pid)) {
    refusalHandler = refused;
}

void NodeScreenFlush() {
    if (listenFd < 0) return;
    DropOverdue();
    if (MonotonicMillis() - lastStatus >= kStatusIntervalMs) PublishStatus();
    uint32_t changed = VideoTakeChangedRows();
    int row = 0;
    int column = 0;
    VideoGetCursor(&row, &column);
    bool shown = VideoCursorShown();
    bool cursorMoved = row != sentRow || column != sentColumn || shown != sentShown;
    sentRow = row;
    sentColumn = column;
    sentShown = shown;
    bool any = false;
    for (Client& client : clients) {
        if (client.fd < 0 || !client.watching) continue;
        client.pendingRows |= changed;
        client.cursorPending = client.cursorPending || cursorMoved;
        any = any || client.pendingRows != 0 || client.cursorPending;
    }
    if (!any) return;
    int64_t now = MonotonicMillis();
    if (now - lastFlush < kFlushIntervalMs) return;  // the due hook brings the next wait back
    lastFlush = now;
    for (Client& client : clients)
        if (client.fd >= 0 && client.watching && !client.blocked) FillAndSend(&client);
}
