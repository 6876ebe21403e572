// A file system in memory that loses power on demand, for the tests.
//
// Written data lasts only once its file is fsync'd; a name created, renamed
// or removed lasts only once its folder is fsync'd. Every change is a step;
// the control file /.powercut takes commands:
//   "sync"     everything as it stands lasts (the state before a test)
//   "arm N"    the power goes after N more steps: the next step fails, and
//              the file system falls back to what lasted; every later change
//              fails with EIO until "reboot"
//   "reboot"   falls back to what lasted (whether or not the power went), and
//              takes changes again
// Reading it gives "steps S cut C" (steps since "arm", and whether the power went).
//
//   powercut_fs MOUNTPOINT    (runs in the foreground until unmounted)
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Serves a tree of nodes where each node keeps two versions of itself, the current one and the one
// that would survive a power cut. The callbacks find a node by path, check for errors, then ask
// Step for leave before they change anything. Step counts the change and, when the armed limit is
// passed, sets the whole tree back to its lasting version. Only the fsync callbacks and the "sync"
// command copy current to lasting. The control file is no node: callbacks compare its path
// themselves. All state is in globals without a lock, so main runs FUSE on one thread.
struct Node {
    bool folder = false;
    mode_t mode = 0644;
    unsigned long id = 0;
    std::string data;
    std::string lastingData;
    std::map<std::string, std::shared_ptr<Node>> entries;
    std::map<std::string, std::shared_ptr<Node>> lastingEntries;
};

std::shared_ptr<Node> root;
unsigned long nextId = 1;
// Counted even when nothing is armed; "arm" sets it back to 0, "reboot" leaves it as it is.
long steps = 0;
long limit = -1;  // -1: not armed
bool cut = false;

constexpr char kControl[] = "/.powercut";

// Only the permission bits are kept, since GetAttr adds the file type from `folder`. Ids are never
// reused, so they can serve as inode numbers.
std::shared_ptr<Node> NewNode(bool folder, mode_t mode) {
    auto node = std::make_shared<Node>();
    node->folder = folder;
    node->mode = mode & 07777;
    node->id = nextId++;
    return node;
}

// The folder holding `path` and the last name in it.
std::shared_ptr<Node> Parent(const char* path, std::string* name) {
    std::string p = path;
    size_t slash = p.rfind('/');
    *name = p.substr(slash + 1);
    std::shared_ptr<Node> at = root;
    size_t start = 1;
    // Walks the folders between the first and the last slash. For "/a/b/c" the last slash is at 4:
    // "a" is looked up, then "b", then start is 5 and the loop ends with "c" left as the name. For
    // "/x" the loop does not run and the root is the parent.
    while (start < slash) {
        size_t end = p.find('/', start);
        std::string part = p.substr(start, end - start);
        auto found = at->entries.find(part);
        if (found == at->entries.end() || !found->second->folder) return nullptr;
        at = found->second;
        start = end + 1;
    }
    return at;
}

std::shared_ptr<Node> Find(const char* path) {
    // The root has no entry in any folder, so it cannot be found through Parent.
    if (std::strcmp(path, "/") == 0) return root;
    std::string name;
    std::shared_ptr<Node> parent = Parent(path, &name);
    if (parent == nullptr) return nullptr;
    auto found = parent->entries.find(name);
    return found == parent->entries.end() ? nullptr : found->second;
}

// Goes down through the current entries, so nodes already removed drop out of the lasting tree
// too.
void MakeLasting(const std::shared_ptr<Node>& node) {
    node->lastingData = node->data;
    node->lastingEntries = node->entries;
    for (auto& [name, child] : node->entries) MakeLasting(child);
}

void FallBack(const std::shared_ptr<Node>& node) {
    node->data = node->lastingData;
    // Restored before the recursion, so that files removed since the last sync are back in the map
    // and fall back as well.
    node->entries = node->lastingEntries;
    for (auto& [name, child] : node->entries) FallBack(child);
}

// One change: false (the change is not made) once the power has gone.
bool Step() {
    if (cut) return false;
    steps++;
    // "arm 2" lets two steps pass and fails the third; "arm 0" fails the first. A caller must
    // return at once on false, because FallBack has just replaced the maps its iterators point
    // into.
    if (limit >= 0 && steps > limit) {
        FallBack(root);
        cut = true;
        return false;
    }
    return true;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    // The size stays 0 here; direct_io, set in Open, lets a read fetch the status text all the
    // same.
    if (std::strcmp(path, kControl) == 0) {
        st->st_mode = S_IFREG | 0666;
        st->st_nlink = 1;
        return 0;
    }
    std::shared_ptr<Node> node = Find(path);
    if (node == nullptr) return -ENOENT;
    st->st_ino = node->id;
    st->st_mode = (node->folder ? S_IFDIR : S_IFREG) | node->mode;
    st->st_nlink = node->folder ? 2 : 1;
    st->st_size = static_cast<off_t>(node->data.size());
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    std::shared_ptr<Node> node = Find(path);
    if (node == nullptr || !node->folder) return -ENOENT;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    // The control file is not listed, so a test that empties the folder does not try to remove it.
    for (auto& [name, child] : node->entries)
        fill(buffer, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    fi->direct_io = 1;  // no page cache: a fall back must show at once
    if (std::strcmp(path, kControl) == 0) return 0;
    std::shared_ptr<Node> node = Find(path);
    if (node == nullptr) return -ENOENT;
    if (node->folder) return -EISDIR;
    if (fi->flags & O_TRUNC) {
        // Truncating clears only the current data; until the next fsync a cut brings the old
        // content back.
        if (!Step()) return -EIO;
        node->data.clear();
    }
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    std::string name;
    std::shared_ptr<Node> parent = Parent(path, &name);
    if (parent == nullptr) return -ENOENT;
    if (!Step()) return -EIO;
    // Looked up after the step. An existing file keeps its node, and so its lasting content; a new
    // one has empty lasting data and a name that is lost unless the folder is synced.
    auto found = parent->entries.find(name);
    if (found == parent->entries.end())
        parent->entries[name] = NewNode(false, mode);
    else if (fi->flags & O_TRUNC)
        found->second->data.clear();
    fi->direct_io = 1;
    return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    std::string status;
    const std::string* data;
    if (std::strcmp(path, kControl) == 0) {
        status = "steps " + std::to_string(steps) + " cut " + std::to_string(cut ? 1 : 0) + "\n";
        data = &status;
    } else {
        std::shared_ptr<Node> node = Find(path);
        if (node == nullptr) return -ENOENT;
        data = &node->data;
    }
    if (offset >= static_cast<off_t>(data->size())) return 0;
    // Clips the read at the end of the data: 10 bytes read from offset 8 give 2, whatever size was
    // asked for.
    size_t n = std::min(size, data->size() - static_cast<size_t>(offset));
    std::memcpy(buffer, data->data() + offset, n);
    return static_cast<int>(n);
}

// Commands are matched by their beginning, so a trailing newline does no harm to "sync" or
// "reboot". They are not steps and work after a cut. The full size is returned so that the writer
// sees a complete write.
int Control(const char* command, size_t size) {
    std::string text(command, size);
    if (text.rfind("sync", 0) == 0) {
        MakeLasting(root);
    } else if (text.rfind("arm ", 0) == 0) {
        steps = 0;
        limit = std::stol(text.substr(4));
        cut = false;
    } else if (text.rfind("reboot", 0) == 0) {
        // Falling back without a cut is what exposes a save that forgot to sync: its changes
        // vanish here.
        FallBack(root);
        limit = -1;
        cut = false;
    } else {
        return -EINVAL;
    }
    return static_cast<int>(size);
}

int Write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info*) {
    if (std::strcmp(path, kControl) == 0) return Control(buffer, size);
    std::shared_ptr<Node> node = Find(path);
    if (node == nullptr) return -ENOENT;
    if (!Step()) return -EIO;
    size_t end = static_cast<size_t>(offset) + size;
    // Fills a gap with zeros: 2 bytes written at offset 5 of a 3-byte file make it 7 long, with
    // bytes 3 and 4 zero.
    if (node->data.size() < end) node->data.resize(end, '\0');
    std::memcpy(&node->data[static_cast<size_t>(offset)], buffer, size);
    return static_cast<int>(size);
}

int Truncate(const char* path, off_t size, fuse_file_info*) {
    // Accepted and ignored, so the control file can also be opened for writing with truncation.
    if (std::strcmp(path, kControl) == 0) return 0;
    std::shared_ptr<Node> node = Find(path);
    if (node == nullptr) return -ENOENT;
    if (!Step()) return -EIO;
    node->data.resize(static_cast<size_t>(size), '\0');
    return 0;
}

int Fsync(const char* path, int, fuse_file_info*) {
    std::shared_ptr<Node> node = Find(path);
    if (node == nullptr) return -ENOENT;
    // The sync is a step itself, so the power can go just before the data would have lasted.
    if (!Step()) return -EIO;
    node->lastingData = node->data;
    return 0;
}

int FsyncDir(const char* path, int, fuse_file_info*) {
    std::shared_ptr<Node> node = Find(path);
    if (node == nullptr) return -ENOENT;
    if (!Step()) return -EIO;
    // Copies the names only. A file whose own data was never synced comes back empty after a cut,
    // even though its name lasts.
    node->lastingEntries = node->entries;
    return 0;
}

int Rename(const char* from, const char* to, unsigned int flags) {
    // Flags ask for variants such as not replacing the target; only the plain, replacing rename is
    // offered.
    if (flags != 0) return -EINVAL;
    std::string fromName, toName;
    std::shared_ptr<Node> fromParent = Parent(from, &fromName);
    std::shared_ptr<Node> toParent = Parent(to, &toName);
    if (fromParent == nullptr || toParent == nullptr) return -ENOENT;
    auto found = fromParent->entries.find(fromName);
    if (found == fromParent->entries.end()) return -ENOENT;
    if (!Step()) return -EIO;
    // Holds the node before its entry is erased. The node moves with its lasting data, and a
    // target it replaces lives on in lastingEntries until the folder is synced. A rename across
    // folders needs both synced to last in full.
    std::shared_ptr<Node> node = found->second;
    fromParent->entries.erase(found);
    toParent->entries[toName] = node;
    return 0;
}

int Unlink(const char* path) {
    std::string name;
    std::shared_ptr<Node> parent = Parent(path, &name);
    if (parent == nullptr || parent->entries.count(name) == 0) return -ENOENT;
    if (!Step()) return -EIO;
    parent->entries.erase(name);
    return 0;
}

int MkDir(const char* path, mode_t mode) {
    std::string name;
    std::shared_ptr<Node> parent = Parent(path, &name);
    if (parent == nullptr) return -ENOENT;
    if (parent->entries.count(name)) return -EEXIST;
    if (!Step()) return -EIO;
    parent->entries[name] = NewNode(true, mode);
    return 0;
}

int RmDir(const char* path) {
    std::string name;
    std::shared_ptr<Node> parent = Parent(path, &name);
    if (parent == nullptr || parent->entries.count(name) == 0) return -ENOENT;
    // Checked before the step, so a refused removal does not use up a count.
    if (!parent->entries[name]->entries.empty()) return -ENOTEMPTY;
    if (!Step()) return -EIO;
    parent->entries.erase(name);
    return 0;
}

// Not a step, and the mode has no lasting copy: it takes effect even after a cut and survives a
// fall back.
int Chmod(const char* path, mode_t mode, fuse_file_info*) {
    std::shared_ptr<Node> node = Find(path);
    if (node == nullptr) return std::strcmp(path, kControl) == 0 ? 0 : -ENOENT;
    node->mode = mode & 07777;
    return 0;
}

int Chown(const char*, uid_t, gid_t, fuse_file_info*) {
    return 0;
}

int Utimens(const char*, const timespec*, fuse_file_info*) {
    return 0;
}

void* Init(fuse_conn_info*, fuse_config* config) {
    // Zero timeouts keep the kernel from caching names and attributes, which a fall back changes
    // without telling it.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    // Without this, libfuse renames a file that is removed while open to a hidden name, which
    // would add steps and a stray entry.
    config->hard_remove = 1;
    config->direct_io = 1;
    config->use_ino = 1;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: powercut_fs MOUNTPOINT\n");
        return 2;
    }
    root = NewNode(true, 0755);
    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.create = Create;
    ops.read = Read;
    ops.write = Write;
    ops.truncate = Truncate;
    ops.fsync = Fsync;
    ops.fsyncdir = FsyncDir;
    ops.rename = Rename;
    ops.unlink = Unlink;
    ops.mkdir = MkDir;
    ops.rmdir = RmDir;
    ops.chmod = Chmod;
    ops.chown = Chown;
    ops.utimens = Utimens;
    ops.init = Init;
    char program[] = "powercut_fs";
    char foreground[] = "-f";
    char single[] = "-s";
    // "-f" keeps the server in the process that was started, so a test can signal and wait for it
    // by that pid; "-s" gives the single thread the globals need.
    char* args[] = {program, foreground, single, argv[1], nullptr};
    return fuse_main(4, args, &ops, nullptr);
}
