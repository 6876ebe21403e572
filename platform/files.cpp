// File handles over POSIX descriptors: open modes, writes of CR LF lines,
// whole-file reads and replacements, paths matched without regard to case,
// and the Gibb.LCK locks.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/clock.h"
#include "platform/signals.h"

namespace {

constexpr size_t kPathMax = 4096;

long ReadFully(int fd, void* buffer, size_t length) {
    char* at = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t got = read(fd, at + done, length - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done > 0 ? static_cast<long>(done) : -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long>(done);
}

long WriteFully(int fd, const void* buffer, size_t length) {
    const char* at = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t put = write(fd, at + done, length - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return done > 0 ? static_cast<long>(done) : -1;
        done += static_cast<size_t>(put);
    }
    return static_cast<long>(done);
}

bool PathExists(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0;
}

// Appends `name` to the folder path `out` (of `length` characters).
size_t AppendComponent(char* out, size_t length, size_t size, const char* name, size_t nameLength) {
    if (length > 0 && out[length - 1] != '/') {
        if (length + 1 < size) out[length++] = '/';
    }
    size_t room = size - 1 - length;
    if (nameLength > room) nameLength = room;
    std::memcpy(out + length, name, nameLength);
    length += nameLength;
    out[length] = '\0';
    return length;
}

// The entry of `folder` whose name equals `name` without regard to case.
bool FindEntryIgnoringCase(const char* folder, const char* name, char* found, size_t size) {
    DIR* dir = opendir(folder[0] ? folder : ".");
    if (dir == nullptr) return false;
    bool hit = false;
    while (struct dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name) == 0) {
            std::snprintf(found, size, "%s", entry->d_name);
            hit = true;
            if (std::strcmp(entry->d_name, name) == 0) break;  // an exact match wins
        }
    }
    closedir(dir);
    return hit;
}

// The lock file's descriptor, opened once per process and working directory.
// OFD locks belong to the open file description, so a forked child (which
// shares its parent's description) opens its own.
int lockFd = -1;
pid_t lockPid = 0;
// How many times this process holds each byte through lockFd: nested takes
// of a byte lock it once, and the last give-back unlocks it.
constexpr int kLockBytes = 128;
int lockDepth[kLockBytes];
dev_t lockDirDev = 0;
ino_t lockDirIno = 0;
// Whether a wait may block in the lock call: not where the lock file lies on
// a network or user-space file system, whose clients may poll the server for
// a blocked lock seconds apart, or wait on past a signal.
bool lockMayBlock = false;

bool BlockingLocksWake(int fd) {
    struct statfs where;
    if (fstatfs(fd, &where) != 0) return false;
    static const unsigned long kPolled[] = {
        0x6969,      // NFS
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2 and 3
        0x517B,      // SMB
        0x65735546,  // FUSE
        0x00C36400,  // Ceph
        0x5346414F,  // AFS
        0x01021997,  // 9P
        0x01161970,  // GFS2
        0x7461636F,  // OCFS2
        0x0BD00BD0,  // Lustre
    };
    unsigned long type = static_cast<unsigned long>(where.f_type) & 0xFFFFFFFFUL;
    return std::find(std::begin(kPolled), std::end(kPolled), type) == std::end(kPolled);
}

// Asked once per lock call: the working directory and the process are those
// the descriptor was opened for, else it is opened again.
int LockDescriptor() {
    struct stat here;
    if (stat(".", &here) != 0) here = {};
    pid_t self = getpid();
    if (lockFd >= 0 && lockPid == self && here.st_dev == lockDirDev && here.st_ino == lockDirIno)
        return lockFd;
    // A descriptor of another folder stays open: its locks are still held.
    lockFd = open("Gibb.LCK", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    std::fill(std::begin(lockDepth), std::end(lockDepth), 0);
    lockPid = self;
    lockDirDev = here.st_dev;
    lockDirIno = here.st_ino;
    lockMayBlock = lockFd >= 0 && BlockingLocksWake(lockFd);
    return lockFd;
}

struct flock ByteRange(short type, int byte) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return range;
}

// The first lock error this process met (0: none).
int lockError = 0;

int NoteLockError(int error) {
    if (error == 0) error = EBADF;
    if (lockError == 0) lockError = error;
    return error;
}

// One lock call on `byte` of `fd`: 0 done, EAGAIN held by another (F_OFD_SETLK),
// EINTR a blocking call broken by a signal, else the error (the first one
// kept in lockError).
int LockCommand(int fd, int command, short type, int byte) {
    if (fd < 0) return NoteLockError(errno);
    struct flock lock = ByteRange(type, byte);
    while (fcntl(fd, command, &lock) != 0) {
        if (command == F_OFD_SETLKW && (errno == EINTR || errno == EDEADLK)) return errno;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return EAGAIN;
        return NoteLockError(errno);
    }
    return 0;
}

// After a hang-up or terminate signal the waits for locks still settle the
// call's business for a fifth of a second, then give up at once.
constexpr int64_t kHangupGraceMs = 200;
int64_t hangupDeadline = 0;

bool WaitGivenUp() {
    if (!HangupSignalled()) return false;
    int64_t now = MonotonicMillis();
    if (hangupDeadline == 0) hangupDeadline = now + kHangupGraceMs;
    return now >= hangupDeadline;
}

// How often a blocked lock call is broken to look for a hang-up signal (the
// signal itself restarts the call).
constexpr int kTickMs = 50;

// Takes `byte` of `fd`, waiting while another holds it. Where the lock call
// may block, it does, and the kernel hands the byte over at its release; a
// tick breaks the call to see whether the wait is given up. Elsewhere the
// wait polls, with a backoff of 1 to 32 ms, and wakes at once on a signal.
int WaitForByte(int fd, int byte) {
    int result = LockCommand(fd, F_OFD_SETLK, F_WRLCK, byte);
    if (result != EAGAIN) return result;
    if (lockMayBlock && ArmInterruptTick(kTickMs)) {
        for (;;) {
            if (WaitGivenUp()) {
                result = EINTR;
                break;
            }
            result = LockCommand(fd, F_OFD_SETLKW, F_WRLCK, byte);
            if (result != EINTR) break;
        }
        DisarmInterruptTick();
        if (result != EDEADLK) return result;
    }
    int pauseMs = 1;
    for (;;) {
        if (WaitGivenUp()) return EINTR;
        struct pollfd wake {
            SignalWakeFd(), POLLIN, 0
        };
        poll(&wake, wake.fd >= 0 ? 1 : 0, pauseMs);
        if (pauseMs < 32) pauseMs *= 2;
        result = LockCommand(fd, F_OFD_SETLK, F_WRLCK, byte);
        if (result != EAGAIN) return result;
    }
}

}  // namespace

void ResolvePath(const char* path, char* resolved, size_t size) {
    if (size == 0) return;
    if (path == nullptr || path[0] == '\0' || PathExists(path) || std::strlen(path) >= kPathMax) {
        std::snprintf(resolved, size, "%s", path ? path : "");
        return;
    }
    char out[kPathMax];
    size_t length = 0;
    out[0] = '\0';
    const char* at = path;
    if (*at == '/') {
        out[length++] = '/';
        out[length] = '\0';
        while (*at == '/') at++;
    }
    bool matching = true;  // false once a folder could not be found
    while (*at) {
        const char* end = std::strchr(at, '/');
        size_t nameLength = end ? static_cast<size_t>(end - at) : std::strlen(at);
        char name[kPathMax];
        std::memcpy(name, at, nameLength);
        name[nameLength] = '\0';
        if (matching && nameLength > 0 && std::strcmp(name, ".") != 0 &&
            std::strcmp(name, "..") != 0) {
            char candidate[kPathMax];
            std::memcpy(candidate, out, length + 1);
            AppendComponent(candidate, length, sizeof candidate, name, nameLength);
            if (!PathExists(candidate)) {
                char found[256];
                if (FindEntryIgnoringCase(out, name, found, sizeof found)) {
                    std::snprintf(name, sizeof name, "%s", found);
                    nameLength = std::strlen(name);
                } else {
                    matching = false;
                }
            }
        }
        if (nameLength > 0) length = AppendComponent(out, length, sizeof out, name, nameLength);
        if (!end) break;
        at = end;
        while (*at == '/') at++;
        if (*at == '\0') length = AppendComponent(out, length, sizeof out, "", 0);
    }
    std::snprintf(resolved, size, "%s", out);
}

void FileTakeMode(int handle, int like) {
    struct stat st;
    if (fstat(like, &st) == 0) fchmod(handle, st.st_mode & 07777);
}

int FileOpen(const char* path, FileMode mode) {
    char resolved[kPathMax];
    ResolvePath(path, resolved, sizeof resolved);
    int flags = O_CLOEXEC;
    switch (mode) {
        case kFileRead:
            flags |= O_RDONLY;
            break;
        case kFileReadWrite:
            flags |= O_RDWR;
            break;
        case kFileReadWriteCreate:
            flags |= O_RDWR | O_CREAT;
            break;
        case kFileAppendCreate:
            flags |= O_WRONLY | O_APPEND | O_CREAT;
            break;
        case kFileWriteTruncCreate:
            flags |= O_WRONLY | O_TRUNC | O_CREAT;
            break;
    }
    // Never blocking in open (a FIFO would wait for a writer for ever); only
    // a regular file is read, and only a regular file or a device (such as
    // /dev/null for a log) is written.
    int fd;
    do {
        fd = open(resolved, flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fd;
    struct stat info {};
    bool writeOnly = mode == kFileAppendCreate || mode == kFileWriteTruncCreate;
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || (writeOnly && S_ISCHR(info.st_mode)))) {
        close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

const char* FileKindOf(const char* path) {
    char resolved[kPathMax];
    ResolvePath(path, resolved, sizeof resolved);
    struct stat info;
    if (stat(resolved, &info) != 0)
        return lstat(resolved, &info) == 0 ? "a broken link" : "missing";
    if (S_ISREG(info.st_mode)) return "a file";
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISFIFO(info.st_mode)) return "a FIFO";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    return "not a file";
}

bool FileSync(int handle) {
    if (handle < 0) return false;
    int result;
    do {
        result = fsync(handle);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool FileSyncFolderOf(const char* path) {
    char resolved[kPathMax];
    ResolvePath(path, resolved, sizeof resolved);
    char* slash = std::strrchr(resolved, '/');
    if (slash == resolved)
        slash[1] = '\0';
    else if (slash != nullptr)
        *slash = '\0';
    int fd = open(slash != nullptr ? resolved : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = FileSync(fd) || errno == EINVAL;  // some file systems sync no folders
    int error = errno;
    close(fd);
    errno = error;
    return synced;
}

long FileRead(int handle, void* buffer, size_t length) {
    if (handle < 0) return -1;
    return ReadFully(handle, buffer, length);
}

long FileWrite(int handle, const void* buffer, size_t length) {
    if (handle < 0) return -1;
    return WriteFully(handle, buffer, length);
}

long FileReadAt(int handle, void* buffer, size_t length, long offset) {
    if (handle < 0) return -1;
    char* at = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t got = pread(handle, at + done, length - done, offset + static_cast<long>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done > 0 ? static_cast<long>(done) : -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long>(done);
}

long FileWriteAt(int handle, const void* buffer, size_t length, long offset) {
    if (handle < 0) return -1;
    const char* at = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t put = pwrite(handle, at + done, length - done, offset + static_cast<long>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = ENOSPC;
        if (put <= 0) return done > 0 ? static_cast<long>(done) : -1;
        done += static_cast<size_t>(put);
    }
    return static_cast<long>(done);
}

bool FileTruncate(int handle, long length) {
    return handle >= 0 && ftruncate(handle, length) == 0;
}

void FileReadAhead(int handle) {
    if (handle >= 0) posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
}

long FileWriteText(int handle, const char* text) {
    if (handle < 0) return -1;
    size_t length = std::strlen(text);
    size_t lines = 0;
    for (size_t i = 0; i < length; i++)
        if (text[i] == '\n') lines++;
    char small[512];
    char* out = length + lines <= sizeof small ? small : new (std::nothrow) char[length + lines];
    if (out == nullptr) return -1;
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\n') out[n++] = '\r';
        out[n++] = text[i];
    }
    // One write call, so that an O_APPEND line lands whole between nodes.
    ssize_t put;
    do {
        put = write(handle, out, n);
    } while (put < 0 && errno == EINTR);
    if (out != small) delete[] out;
    return put;
}

namespace {

// The number of bytes `text` takes as CR LF lines.
size_t CrLfLength(const char* text) {
    size_t length = 0;
    for (const char* c = text; *c; ++c) length += *c == '\n' ? 2 : 1;
    return length;
}

char* PutCrLf(char* out, const char* text) {
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') *out++ = '\r';
        *out++ = *c;
    }
    return out;
}

}  // namespace

bool FileSyncLater(int* handle) {
    if (*handle < 0) return true;
    bool ok = fsync(*handle) == 0 || errno == EINVAL;
    int error = errno;
    close(*handle);
    *handle = -1;
    errno = error;
    return ok;
}

bool FileAppendShared(const char* path, int byte, const char* header, const char* text,
                      int* syncLater) {
    if (syncLater != nullptr) *syncLater = -1;
    size_t headerLength = header ? CrLfLength(header) : 0;
    size_t textLength = CrLfLength(text);
    char small[512];
    size_t room = headerLength + textLength;
    char* out = room <= sizeof small ? small : new (std::nothrow) char[room];
    if (out == nullptr) {
        errno = ENOMEM;
        return false;
    }
    if (byte >= 0 && !LockFileByte(byte)) {
        // No write without its lock (the lock error ends the call).
        if (out != small) delete[] out;
        errno = ENOLCK;
        return false;
    }
    int fd = FileOpen(path, kFileReadWriteCreate);
    bool ok = fd >= 0;
    if (ok) {
        struct stat info;
        ok = fstat(fd, &info) == 0;
        off_t at = ok ? info.st_size : 0;
        char* end = out;
        if (ok && at == 0 && header != nullptr) end = PutCrLf(end, header);
        end = PutCrLf(end, text);
        size_t length = static_cast<size_t>(end - out);
        size_t done = 0;
        while (ok && done < length) {
            ssize_t put = pwrite(fd, out + done, length - done, at + static_cast<off_t>(done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                if (put == 0) errno = ENOSPC;
                ok = false;
                break;
            }
            done += static_cast<size_t>(put);
        }
        // Flushed before the byte is given back: the next node, on whatever
        // machine, opens the file to find this line in it. The close below
        // already writes a network client's cache back; the fsync is what
        // makes the line outlast a power cut, and may be left for later.
        if (ok && length > 0 && syncLater != nullptr) *syncLater = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (ok && length > 0 && (syncLater == nullptr || *syncLater < 0) && fsync(fd) != 0 &&
            errno != EINVAL)
            ok = false;
        int error = errno;
        // A line cut short (a full disk) would run into the next one.
        if (!ok && done > 0 && ftruncate(fd, at) == 0) fsync(fd);
        if (close(fd) != 0 && ok && errno != EINTR) {
            error = errno;
            ok = false;
        }
        if (!ok && syncLater != nullptr && *syncLater >= 0) {
            close(*syncLater);
            *syncLater = -1;
        }
        errno = error;
    }
    int error = errno;
    if (byte >= 0) UnlockFileByte(byte);
    if (out != small) delete[] out;
    errno = error;
    return ok;
}

long FileSeek(int handle, long offset) {
    if (handle < 0) return -1;
    return static_cast<long>(lseek(handle, offset, SEEK_SET));
}

long FileLength(int handle) {
    struct stat info;
    if (handle < 0 || fstat(handle, &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

bool FileVersionOf(int handle, FileVersion* version) {
    struct stat info;
    if (handle < 0 || fstat(handle, &info) != 0) return false;
    *version = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                static_cast<int64_t>(info.st_size),
                static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    return true;
}

void FileClose(int handle) {
    if (handle >= 0) close(handle);
}

bool FileDelete(const char* path) {
    char resolved[kPathMax];
    ResolvePath(path, resolved, sizeof resolved);
    return unlink(resolved) == 0;
}

bool FileRename(const char* from, const char* to) {
    char source[kPathMax];
    char target[kPathMax];
    ResolvePath(from, source, sizeof source);
    ResolvePath(to, target, sizeof target);
    if (rename(source, target) != 0) return false;
    FileSyncFolderOf(target);
    return true;
}

int FileCreateNew(const char* path) {
    int fd;
    do fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

char* FileReadRegular(const char* path, long most, long* length) {
    *length = 0;
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    char* data = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size > most) {
            *length = -1;
        } else if ((data = new (std::nothrow) char[static_cast<size_t>(info.st_size) + 1])) {
            // One byte more than the size: a file that grew is not taken cut short.
            long got = ReadFully(fd, data, static_cast<size_t>(info.st_size) + 1);
            if (got != info.st_size) {
                delete[] data;
                data = nullptr;
            } else {
                *length = got;
            }
        }
    }
    close(fd);
    return data;
}

bool FileExists(const char* path) {
    char resolved[kPathMax];
    ResolvePath(path, resolved, sizeof resolved);
    return PathExists(resolved);
}

char* FileReadAll(const char* path, long* length) {
    int fd = FileOpen(path, kFileRead);
    if (fd < 0) return nullptr;
    long size = FileLength(fd);
    if (size < 0) size = 0;
    char* buffer = new (std::nothrow) char[static_cast<size_t>(size) + 2];
    if (buffer == nullptr) {
        close(fd);
        return nullptr;
    }
    long got = ReadFully(fd, buffer, static_cast<size_t>(size));
    close(fd);
    if (got < 0) got = 0;
    buffer[got] = '\0';
    buffer[got + 1] = '\0';
    if (length) *length = got;
    return buffer;
}

namespace {

// A replacement is written to ".<name>.<pid>.<n>.tmp" beside the file, held
// under flock() from its creation until it is renamed. A kill in between
// leaves it behind, no longer held.
bool IsTemporaryOf(const char* entry, const char* name) {
    size_t nameLength = std::strlen(name);
    if (entry[0] != '.' || std::strncmp(entry + 1, name, nameLength) != 0 ||
        entry[1 + nameLength] != '.')
        return false;
    const char* at = entry + 2 + nameLength;
    for (int number = 0; number < 2; number++) {
        if (*at < '0' || *at > '9') return false;
        while (*at >= '0' && *at <= '9') at++;
        if (*at++ != '.') return false;
    }
    return std::strcmp(at, "tmp") == 0;
}

// Whether `fd` is still the file named `path`.
bool SameFile(int fd, const char* path) {
    struct stat held;
    struct stat named;
    return fstat(fd, &held) == 0 && lstat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Removes the temporaries of `name` in `folder` that no writer holds: those
// of nodes killed while replacing the file.
void ClearStrayTemporaries(const char* folder, size_t folderLength, const char* name) {
    char path[kPathMax + 256];
    std::snprintf(path, sizeof path, "%.*s", static_cast<int>(folderLength), folder);
    DIR* dir = opendir(folderLength > 0 ? path : ".");
    if (dir == nullptr) return;
    while (struct dirent* entry = readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, name)) continue;
        std::snprintf(path, sizeof path, "%.*s%s", static_cast<int>(folderLength), folder,
                      entry->d_name);
        // Writable: NFS makes flock() a lock of the whole file, which a
        // read-only descriptor cannot take, and the stray would never go.
        int fd = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Held: a writer is at work. Renamed meanwhile: the name is no longer this file.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) unlink(path);
        close(fd);
    }
    closedir(dir);
}

}  // namespace

namespace {

// Opens a new file beside `target` (resolved) for its replacement, held
// under flock() until it is renamed; its name in `temporary`. -1 (errno
// set) when none can be made.
int OpenReplacement(const char* target, char* temporary, size_t size) {
    // The new file lies beside the old one, so the rename stays on one file system.
    const char* slash = std::strrchr(target, '/');
    size_t folderLength = slash ? static_cast<size_t>(slash - target) + 1 : 0;
    const char* name = target + folderLength;
    ClearStrayTemporaries(target, folderLength, name);
    static unsigned counter = 0;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        std::snprintf(temporary, size, "%.*s.%s.%ld.%u.tmp", static_cast<int>(folderLength), target,
                      name, static_cast<long>(getpid()), counter++);
        fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR) return -1;
        if (fd < 0) continue;
        // Held from here to the rename (where the file system has no
        // flock(), unheld: no one can then clear it). Another node's clearing
        // may have taken the new file for a stray before the hold: then try again.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        if (!SameFile(fd, temporary)) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return -1;
    // The new file keeps the old one's permissions (nodes may run as several users).
    struct stat old;
    if (stat(target, &old) == 0) fchmod(fd, old.st_mode & 07777);
    return fd;
}

// Ends a replacement: when `written`, the new file synced, renamed over the
// target and the folder synced; otherwise (or when any step fails) the new
// file removed. False (errno set) when the target was not replaced.
bool FinishReplacement(int fd, const char* temporary, const char* target, bool written) {
    // On the disk before its name moves, and the move on the disk before
    // the caller goes on: a power cut leaves the old file or the new one.
    if (written) written = FileSync(fd);
    if (!written || rename(temporary, target) != 0) {
        int error = errno != 0 ? errno : EIO;
        unlink(temporary);
        close(fd);
        errno = error;
        return false;
    }
    close(fd);  // gives up the hold, after the rename
    // Renamed is replaced: a folder that will not sync is no reason to
    // report the new file as not written.
    FileSyncFolderOf(target);
    return true;
}

}  // namespace

bool FileReplace(const char* path, const void* data, size_t length) {
    FilePiece whole{data, length};
    return FileReplacePieces(path, &whole, 1);
}

bool FileReplacePieces(const char* path, const FilePiece* pieces, size_t count) {
    char target[kPathMax];
    ResolvePath(path, target, sizeof target);
    char temporary[kPathMax + 64];
    int fd = OpenReplacement(target, temporary, sizeof temporary);
    if (fd < 0) return false;
    errno = 0;
    bool written = true;
    for (size_t i = 0; written && i < count; i++)
        written =
            WriteFully(fd, pieces[i].data, pieces[i].length) == static_cast<long>(pieces[i].length);
    return FinishReplacement(fd, temporary, target, written);
}

bool FileCopyReplace(int from, long length, const char* path) {
    char target[kPathMax];
    ResolvePath(path, target, sizeof target);
    char temporary[kPathMax + 64];
    int fd = OpenReplacement(target, temporary, sizeof temporary);
    if (fd < 0) return false;
    // A piece at a time: the file copied may be large.
    constexpr size_t kPiece = 1 << 20;
    char* piece = new (std::nothrow) char[kPiece];
    errno = piece == nullptr ? ENOMEM : 0;
    bool written = piece != nullptr;
    for (long at = 0; written && at < length;) {
        size_t want = static_cast<size_t>(std::min<long>(static_cast<long>(kPiece), length - at));
        long got = FileReadAt(from, piece, want, at);
        if (got != static_cast<long>(want) && errno == 0) errno = EIO;  // the source shrank
        written = got == static_cast<long>(want) && WriteFully(fd, piece, want) == got;
        at += got;
    }
    delete[] piece;
    return FinishReplacement(fd, temporary, target, written);
}

bool FileMove(const char* from, const char* to) {
    char source[kPathMax];
    char target[kPathMax];
    ResolvePath(from, source, sizeof source);
    ResolvePath(to, target, sizeof target);
    if (rename(source, target) == 0) {
        FileSyncFolderOf(target);
        FileSyncFolderOf(source);
        return true;
    }
    if (errno != EXDEV) return false;
    // Another file system: the copy on the disk under its name before the
    // original goes. A link is moved as a link, never followed.
    struct stat info;
    if (lstat(source, &info) != 0) return false;
    if (S_ISLNK(info.st_mode)) {
        char link[kPathMax];
        ssize_t n = readlink(source, link, sizeof link - 1);
        if (n < 0) return false;
        link[n] = '\0';
        unlink(target);
        if (symlink(link, target) != 0) return false;
        FileSyncFolderOf(target);
    } else {
        int fd = open(source, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat held;
        bool copied = fstat(fd, &held) == 0 && S_ISREG(held.st_mode);
        if (!copied) errno = ENXIO;
        copied = copied && FileCopyReplace(fd, static_cast<long>(held.st_size), target);
        int error = errno;
        close(fd);
        errno = error;
        if (!copied) return false;
    }
    if (unlink(source) != 0) return false;
    FileSyncFolderOf(source);
    return true;
}

bool FileAppendDurably(const char* path, const char* line, size_t length) {
    char resolved[kPathMax];
    ResolvePath(path, resolved, sizeof resolved);
    int fd;
    do fd = open(resolved, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok && errno == 0) errno = ENXIO;
    // Whole-file write lock: another writer that locks waits for this line.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (ok) {
        int result;
        do result = fcntl(fd, F_SETLKW, &whole);
        while (result != 0 && errno == EINTR);
        ok = result == 0 && fstat(fd, &info) == 0;
    }
    long end = ok ? static_cast<long>(info.st_size) : 0;
    // A last line cut short (a full disk, a crash) is taken back: this line
    // must not be read as its rest.
    if (ok && end > 0) {
        char last = '\n';
        long at = end;
        while (at > 0 && pread(fd, &last, 1, at - 1) == 1 && last != '\n') at--;
        if (at != end) ok = ftruncate(fd, at) == 0;
        end = at;
    }
    if (ok && (lseek(fd, end, SEEK_SET) != end ||
               WriteFully(fd, line, length) != static_cast<long>(length))) {
        int error = errno != 0 ? errno : ENOSPC;
        if (ftruncate(fd, end) == 0) FileSync(fd);
        errno = error;
        ok = false;
    }
    ok = ok && FileSync(fd);
    int error = errno;
    close(fd);  // gives up the lock
    if (ok) FileSyncFolderOf(resolved);
    errno = error;
    return ok;
}

// The hold count of `byte` on the lock descriptor (null when it has none:
// such a byte is locked and unlocked as asked).
static int* DepthOf(int byte) {
    return byte >= 0 && byte < kLockBytes ? &lockDepth[byte] : nullptr;
}

bool LockFileByte(int byte) {
    int fd = LockDescriptor();
    int* depth = DepthOf(byte);
    if (depth != nullptr && *depth > 0) {
        ++*depth;
        return true;
    }
    if (WaitForByte(fd, byte) != 0) return false;
    if (depth != nullptr) *depth = 1;
    return true;
}

bool TryLockFileByte(int byte) {
    int fd = LockDescriptor();
    int* depth = DepthOf(byte);
    if (depth != nullptr && *depth > 0) {
        ++*depth;
        return true;
    }
    if (LockCommand(fd, F_OFD_SETLK, F_WRLCK, byte) != 0) return false;
    if (depth != nullptr) *depth = 1;
    return true;
}

void UnlockFileByte(int byte) {
    int fd = LockDescriptor();
    int* depth = DepthOf(byte);
    if (depth != nullptr && (*depth == 0 || --*depth > 0)) return;
    LockCommand(fd, F_OFD_SETLK, F_UNLCK, byte);
}

bool FileByteHeldElsewhere(int byte) {
    int fd = LockDescriptor();
    if (fd < 0) return true;  // unknown: never take a lock for stale
    struct flock lock = ByteRange(F_WRLCK, byte);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) {
        NoteLockError(errno);
        return true;  // an error never frees a byte
    }
    return lock.l_type != F_UNLCK;
}

int FileLockError() {
    return lockError;
}

int CheckFileLocks() {
    bool existed = PathExists("Gibb.LCK");
    int first = open("Gibb.LCK", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (first < 0) return errno;
    int second = open("Gibb.LCK", O_RDWR | O_CLOEXEC);
    int error = second < 0 ? errno : 0;
    struct flock lock = ByteRange(F_WRLCK, kLockStartUpCheck);
    // Another node starting meanwhile may hold the byte for its own check.
    for (int tries = 0; error == 0 && fcntl(first, F_OFD_SETLK, &lock) != 0; tries++) {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || tries == 200)
            error = errno;
        else
            poll(nullptr, 0, 5);
    }
    if (error == 0) {
        // The second description must see the first one's byte as taken.
        struct flock probe = lock;
        if (fcntl(second, F_OFD_GETLK, &probe) != 0) {
            error = errno;
        } else if (probe.l_type == F_UNLCK) {
            error = ENOLCK;
        } else {
            struct flock take = lock;
            if (fcntl(second, F_OFD_SETLK, &take) == 0)
                error = ENOLCK;  // both hold it: the locks lock nothing
            else if (errno != EAGAIN && errno != EACCES)
                error = errno;
        }
    }
    if (second >= 0) close(second);
    close(first);  // gives the byte back
    // A check that failed leaves the folder as it found it.
    if (error != 0 && !existed) unlink("Gibb.LCK");
    return error;
}
