// One folder as two machines see it over a network file system: the mount
// shows the backing folder twice, as "a" and "b", and each view keeps its own
// client cache the way an NFS client does.
//
// - Attributes: a view keeps a file's size for a few seconds; an O_APPEND
//   write lands at the size the view holds, not at the file's real end.
// - Data: reads come from the view's copy of the file; writes stay in the
//   view until the file is flushed (close or fsync), then go to the folder.
// - Close-to-open: opening a file checks it against the folder and drops a
//   copy that has changed; so does taking a byte lock on the file.
// - Byte locks (open file description locks) and flock() are forwarded to
//   the one backing folder, so both views see each other's locks; giving a
//   byte back flushes the file first. flock() is a whole-file lock as NFS
//   makes it: an exclusive one needs a descriptor open for writing.
//
// Usage: two_clients_fs <backing folder> <mount point> [attribute seconds]
// Runs in the foreground until unmounted (fusermount3 -u).
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string backing;
std::chrono::milliseconds attributeTime(3000);
std::mutex mutex;  // guards every cache and handle

// What one view (one machine) holds of one file (by the folder's inode).
struct Cached {
    bool loaded = false;  // `data` is the view's copy
    std::string data;
    int64_t loadedSize = -1;  // the folder's size and time when copied
    int64_t loadedTime = 0;
    bool attributeValid = false;
    int64_t size = 0;  // the size the view believes
    Clock::time_point attributeAt;
    std::vector<std::pair<off_t, std::string>> dirty;  // writes not yet sent
};

std::map<ino_t, Cached> views[2];

struct Handle {
    int fd;  // on the backing file: reads, flushes and the forwarded locks
    int view;
    ino_t inode;
    bool append;
    int access;                     // O_RDONLY, O_WRONLY or O_RDWR, as the client opened it
    std::set<uint64_t> lockOwners;  // owners that took a lock through this handle
};

int64_t TimeOf(const struct stat& info) {
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// "/a/x" is view 0, file "x" of the folder; "/" and "/a" are folders.
bool Split(const char* path, int* view, std::string* real) {
    if (std::strncmp(path, "/a", 2) == 0)
        *view = 0;
    else if (std::strncmp(path, "/b", 2) == 0)
        *view = 1;
    else
        return false;
    if (path[2] != '\0' && path[2] != '/') return false;
    *real = backing + (path + 2);
    return true;
}

Handle* HandleOf(fuse_file_info* fi) {
    return reinterpret_cast<Handle*>(fi->fh);
}

// Sends the view's writes of the file to the folder.
int Flush(Handle* handle) {
    Cached& cached = views[handle->view][handle->inode];
    for (const auto& [at, bytes] : cached.dirty)
        if (pwrite(handle->fd, bytes.data(), bytes.size(), at) !=
            static_cast<ssize_t>(bytes.size()))
            return -errno;
    cached.dirty.clear();
    struct stat info;
    if (fstat(handle->fd, &info) == 0 && cached.loaded) {
        cached.loadedSize = info.st_size;
        cached.loadedTime = TimeOf(info);
    }
    return 0;
}

// The view's copy checked against the folder: dropped when the file changed.
void Revalidate(Handle* handle) {
    Cached& cached = views[handle->view][handle->inode];
    struct stat info;
    if (fstat(handle->fd, &info) != 0) return;
    if (cached.dirty.empty()) {
        if (cached.loaded &&
            (info.st_size != cached.loadedSize || TimeOf(info) != cached.loadedTime))
            cached.loaded = false;
        cached.size = info.st_size;
    } else if (info.st_size > cached.size) {
        cached.size = info.st_size;
    }
    cached.attributeValid = true;
    cached.attributeAt = Clock::now();
}

bool Load(Handle* handle) {
    Cached& cached = views[handle->view][handle->inode];
    if (cached.loaded) return true;
    struct stat info;
    if (fstat(handle->fd, &info) != 0) return false;
    std::string data(static_cast<size_t>(info.st_size), '\0');
    ssize_t got = pread(handle->fd, data.data(), data.size(), 0);
    if (got < 0) return false;
    data.resize(static_cast<size_t>(got));
    cached.data = data;
    cached.loaded = true;
    cached.loadedSize = info.st_size;
    cached.loadedTime = TimeOf(info);
    // Writes still held by the view stay on top of what the folder has.
    for (const auto& [at, bytes] : cached.dirty) {
        if (cached.data.size() < at + bytes.size()) cached.data.resize(at + bytes.size());
        cached.data.replace(static_cast<size_t>(at), bytes.size(), bytes);
    }
    return true;
}

int64_t ViewSize(Handle* handle) {
    Cached& cached = views[handle->view][handle->inode];
    if (!cached.attributeValid || Clock::now() - cached.attributeAt > attributeTime)
        Revalidate(handle);
    return cached.size;
}

int DoGetattr(const char* path, struct stat* info, fuse_file_info* fi) {
    if (std::strcmp(path, "/") == 0) {
        if (stat(backing.c_str(), info) != 0) return -errno;
        return 0;
    }
    int view = 0;
    std::string real;
    if (!Split(path, &view, &real)) return -ENOENT;
    if (lstat(real.c_str(), info) != 0) return -errno;
    if (!S_ISREG(info->st_mode)) return 0;
    std::lock_guard<std::mutex> hold(mutex);
    auto found = views[view].find(info->st_ino);
    if (fi != nullptr && fi->fh != 0) {
        info->st_size = ViewSize(HandleOf(fi));
    } else if (found != views[view].end() && found->second.attributeValid &&
               (Clock::now() - found->second.attributeAt <= attributeTime ||
                !found->second.dirty.empty())) {
        info->st_size = found->second.size;
    }
    return 0;
}

int DoReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
              fuse_readdir_flags) {
    if (std::strcmp(path, "/") == 0) {
        fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
        fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
        fill(buffer, "a", nullptr, 0, fuse_fill_dir_flags{});
        fill(buffer, "b", nullptr, 0, fuse_fill_dir_flags{});
        return 0;
    }
    int view = 0;
    std::string real;
    if (!Split(path, &view, &real)) return -ENOENT;
    DIR* dir = opendir(real.c_str());
    if (dir == nullptr) return -errno;
    while (struct dirent* entry = readdir(dir))
        fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags{});
    closedir(dir);
    return 0;
}

int OpenHandle(const std::string& real, int view, int flags, mode_t mode, bool create,
               fuse_file_info* fi) {
    int backingFlags = (flags & ~(O_APPEND | O_NONBLOCK)) | O_CLOEXEC;
    // Reads and locks go through the same descriptor: it may write when the file allows.
    if ((backingFlags & O_ACCMODE) == O_WRONLY) backingFlags = (backingFlags & ~O_ACCMODE) | O_RDWR;
    int fd = create ? open(real.c_str(), backingFlags | O_CREAT, mode)
                    : open(real.c_str(), backingFlags);
    if (fd < 0 && (flags & O_ACCMODE) == O_WRONLY) {
        backingFlags = (backingFlags & ~O_ACCMODE) | O_WRONLY;
        fd = create ? open(real.c_str(), backingFlags | O_CREAT, mode)
                    : open(real.c_str(), backingFlags);
    }
    if (fd < 0) return -errno;
    struct stat info;
    fstat(fd, &info);
    Handle* handle =
        new Handle{fd, view, info.st_ino, (flags & O_APPEND) != 0, flags & O_ACCMODE, {}};
    std::lock_guard<std::mutex> hold(mutex);
    if (flags & O_TRUNC) {
        Cached& cached = views[view][info.st_ino];
        cached.dirty.clear();
        cached.loaded = false;
    }
    Revalidate(handle);  // close-to-open
    fi->fh = reinterpret_cast<uint64_t>(handle);
    fi->direct_io = 1;  // the kernel keeps no pages: the view's cache is the only one
    return 0;
}

int DoOpen(const char* path, fuse_file_info* fi) {
    int view = 0;
    std::string real;
    if (!Split(path, &view, &real)) return -ENOENT;
    return OpenHandle(real, view, fi->flags, 0, false, fi);
}

int DoCreate(const char* path, mode_t mode, fuse_file_info* fi) {
    int view = 0;
    std::string real;
    if (!Split(path, &view, &real)) return -EACCES;
    return OpenHandle(real, view, fi->flags, mode, true, fi);
}

int DoRead(const char*, char* buffer, size_t size, off_t at, fuse_file_info* fi) {
    std::lock_guard<std::mutex> hold(mutex);
    Handle* handle = HandleOf(fi);
    if (!Load(handle)) return -EIO;
    const std::string& data = views[handle->view][handle->inode].data;
    if (static_cast<size_t>(at) >= data.size()) return 0;
    size_t n = std::min(size, data.size() - static_cast<size_t>(at));
    std::memcpy(buffer, data.data() + at, n);
    return static_cast<int>(n);
}

int DoWrite(const char*, const char* buffer, size_t size, off_t at, fuse_file_info* fi) {
    std::lock_guard<std::mutex> hold(mutex);
    Handle* handle = HandleOf(fi);
    Cached& cached = views[handle->view][handle->inode];
    // An append goes where this machine believes the end is.
    if (handle->append) at = ViewSize(handle);
    cached.dirty.emplace_back(at, std::string(buffer, size));
    if (cached.loaded) {
        if (cached.data.size() < at + size) cached.data.resize(at + size);
        cached.data.replace(static_cast<size_t>(at), size, buffer, size);
    }
    if (!cached.attributeValid) Revalidate(handle);
    if (at + static_cast<int64_t>(size) > cached.size)
        cached.size = at + static_cast<int64_t>(size);
    return static_cast<int>(size);
}

int DoFlush(const char*, fuse_file_info* fi) {
    std::lock_guard<std::mutex> hold(mutex);
    return Flush(HandleOf(fi));
}

int DoFsync(const char*, int, fuse_file_info* fi) {
    std::lock_guard<std::mutex> hold(mutex);
    int result = Flush(HandleOf(fi));
    if (result == 0 && fsync(HandleOf(fi)->fd) != 0) return -errno;
    return result;
}

int DoRelease(const char*, fuse_file_info* fi) {
    Handle* handle = HandleOf(fi);
    {
        std::lock_guard<std::mutex> hold(mutex);
        Flush(handle);
    }
    close(handle->fd);  // gives back the locks taken through it
    delete handle;
    return 0;
}

// Forwarded to the folder as open-file-description locks of the handle's
// own descriptor. The library also asks to unlock at every flush, for the
// closing process's POSIX locks: those come with another owner and are not
// this handle's.
int DoLock(const char*, fuse_file_info* fi, int command, struct flock* lock) {
    Handle* handle = HandleOf(fi);
    struct flock ofd = *lock;
    ofd.l_pid = 0;
    if (command == F_GETLK) {
        if (fcntl(handle->fd, F_OFD_GETLK, &ofd) != 0) return -errno;
        lock->l_type = ofd.l_type;
        if (ofd.l_type != F_UNLCK) {
            lock->l_start = ofd.l_start;
            lock->l_len = ofd.l_len;
            lock->l_whence = SEEK_SET;
            lock->l_pid = -1;
        }
        return 0;
    }
    if (lock->l_type == F_UNLCK) {
        std::lock_guard<std::mutex> hold(mutex);
        if (handle->lockOwners.count(fi->lock_owner) == 0) return 0;
        Flush(handle);  // as an NFS client writes back before it unlocks
        if (fcntl(handle->fd, F_OFD_SETLK, &ofd) != 0) return -errno;
        return 0;
    }
    // A wait is polled, so that a caller that gives up (a signal, a kill)
    // leaves no thread of ours waiting for it.
    for (;;) {
        if (fcntl(handle->fd, F_OFD_SETLK, &ofd) == 0) break;
        if (errno != EAGAIN && errno != EACCES) return -errno;
        if (command != F_SETLKW) return -EAGAIN;
        if (fuse_interrupted()) return -EINTR;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::lock_guard<std::mutex> hold(mutex);
    handle->lockOwners.insert(fi->lock_owner);
    Revalidate(handle);  // a lock taken sees what others wrote before it
    // The library records what it is handed back here as a lock of its own
    // and answers later tests from that record; the folder is the only
    // record (a killed holder's lock is gone from it when its file closes).
    lock->l_type = F_UNLCK;
    return 0;
}

// As an NFS client does it: a whole-file byte lock, so an exclusive one
// needs a descriptor open for writing and a shared one for reading.
int DoFlock(const char*, fuse_file_info* fi, int operation) {
    Handle* handle = HandleOf(fi);
    if ((operation & LOCK_EX) && handle->access == O_RDONLY) return -EBADF;
    if ((operation & LOCK_SH) && handle->access == O_WRONLY) return -EBADF;
    if (flock(handle->fd, operation) != 0) return -errno;
    return 0;
}

int DoTruncate(const char* path, off_t size, fuse_file_info* fi) {
    std::lock_guard<std::mutex> hold(mutex);
    if (fi != nullptr && fi->fh != 0) {
        Handle* handle = HandleOf(fi);
        Flush(handle);
        if (ftruncate(handle->fd, size) != 0) return -errno;
        Cached& cached = views[handle->view][handle->inode];
        cached.loaded = false;
        Revalidate(handle);
        return 0;
    }
    int view = 0;
    std::string real;
    if (!Split(path, &view, &real)) return -ENOENT;
    struct stat info;
    if (lstat(real.c_str(), &info) != 0) return -errno;
    if (truncate(real.c_str(), size) != 0) return -errno;
    views[view].erase(info.st_ino);
    return 0;
}

// The name operations go to the folder at once, as NFS makes them.
#define PATH_OR_FAIL(path, real) \
    int view##real = 0;          \
    std::string real;            \
    if (!Split(path, &view##real, &real)) return -EACCES

int DoMkdir(const char* path, mode_t mode) {
    PATH_OR_FAIL(path, real);
    return mkdir(real.c_str(), mode) == 0 ? 0 : -errno;
}
int DoRmdir(const char* path) {
    PATH_OR_FAIL(path, real);
    return rmdir(real.c_str()) == 0 ? 0 : -errno;
}
int DoUnlink(const char* path) {
    PATH_OR_FAIL(path, real);
    return unlink(real.c_str()) == 0 ? 0 : -errno;
}
int DoMknod(const char* path, mode_t mode, dev_t device) {
    PATH_OR_FAIL(path, real);
    return mknod(real.c_str(), mode, device) == 0 ? 0 : -errno;
}
int DoSymlink(const char* target, const char* path) {
    PATH_OR_FAIL(path, real);
    return symlink(target, real.c_str()) == 0 ? 0 : -errno;
}
int DoReadlink(const char* path, char* buffer, size_t size) {
    PATH_OR_FAIL(path, real);
    ssize_t n = readlink(real.c_str(), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}
int DoRename(const char* from, const char* to, unsigned int flags) {
    PATH_OR_FAIL(from, source);
    PATH_OR_FAIL(to, target);
    if (flags != 0) return -EINVAL;
    return rename(source.c_str(), target.c_str()) == 0 ? 0 : -errno;
}
int DoChmod(const char* path, mode_t mode, fuse_file_info* fi) {
    if (fi != nullptr && fi->fh != 0) return fchmod(HandleOf(fi)->fd, mode) == 0 ? 0 : -errno;
    PATH_OR_FAIL(path, real);
    return chmod(real.c_str(), mode) == 0 ? 0 : -errno;
}
int DoChown(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
    PATH_OR_FAIL(path, real);
    return lchown(real.c_str(), uid, gid) == 0 ? 0 : -errno;
}
int DoUtimens(const char* path, const struct timespec times[2], fuse_file_info*) {
    PATH_OR_FAIL(path, real);
    return utimensat(AT_FDCWD, real.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}
int DoAccess(const char* path, int mask) {
    if (std::strcmp(path, "/") == 0) return 0;
    PATH_OR_FAIL(path, real);
    return access(real.c_str(), mask) == 0 ? 0 : -errno;
}

void* DoInit(fuse_conn_info*, fuse_config* config) {
    // The kernel caches nothing: names, attributes and pages all come here.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->direct_io = 1;
    config->use_ino = 1;
    config->hard_remove = 1;  // a removed open file is gone, as on the server
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: two_clients_fs <backing folder> <mount point> [seconds]\n");
        return 2;
    }
    char resolved[4096];
    if (realpath(argv[1], resolved) == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    backing = resolved;
    if (argc > 3) attributeTime = std::chrono::milliseconds(std::atoi(argv[3]) * 1000);

    fuse_operations operations{};
    operations.getattr = DoGetattr;
    operations.readdir = DoReaddir;
    operations.open = DoOpen;
    operations.create = DoCreate;
    operations.read = DoRead;
    operations.write = DoWrite;
    operations.flush = DoFlush;
    operations.fsync = DoFsync;
    operations.release = DoRelease;
    operations.lock = DoLock;
    operations.flock = DoFlock;
    operations.truncate = DoTruncate;
    operations.mkdir = DoMkdir;
    operations.rmdir = DoRmdir;
    operations.unlink = DoUnlink;
    operations.mknod = DoMknod;
    operations.symlink = DoSymlink;
    operations.readlink = DoReadlink;
    operations.rename = DoRename;
    operations.chmod = DoChmod;
    operations.chown = DoChown;
    operations.utimens = DoUtimens;
    operations.access = DoAccess;
    operations.init = DoInit;

    char* fuseArgs[] = {argv[0],
                        const_cast<char*>("-f"),
                        const_cast<char*>("-o"),
                        const_cast<char*>("fsname=twoclients,default_permissions"),
                        argv[2],
                        nullptr};
    return fuse_main(5, fuseArgs, &operations, nullptr);
}
