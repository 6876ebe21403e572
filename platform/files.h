// Files over POSIX: handles, CR LF lines (byte 26 ends a text), paths matched
// without regard to case, whole-file rewrites by rename, and the locks
// between nodes.
#pragma once
#include <cstddef>
#include <cstdint>

enum FileMode {
    kFileRead,              // read only
    kFileReadWrite,         // read and write, must exist
    kFileReadWriteCreate,   // read and write, created when missing
    kFileAppendCreate,      // write only, appending (one write is one O_APPEND write)
    kFileWriteTruncCreate,  // write only, emptied, created when missing
};

// Returns a handle, or -1. `path` is resolved as ResolvePath does. Never
// blocks; only a regular file opens (a device too, to write only).
int FileOpen(const char* path, FileMode mode);
long FileRead(int handle, void* buffer, size_t length);
long FileWrite(int handle, const void* buffer, size_t length);
// At `offset`, leaving the file position alone (no seek before each block).
long FileReadAt(int handle, void* buffer, size_t length, long offset);
long FileWriteAt(int handle, const void* buffer, size_t length, long offset);
bool FileTruncate(int handle, long length);
// The file is about to be read from start to end.
void FileReadAhead(int handle);
// Text mode: "\n" becomes CR LF, as one write call.
long FileWriteText(int handle, const char* text);
long FileSeek(int handle, long offset);
long FileLength(int handle);
void FileClose(int handle);
// What tells one version of an open file from another (a file replaced by
// rename is another inode; one rewritten in place has another time or size).
struct FileVersion {
    uint64_t device;
    uint64_t inode;
    int64_t size;
    int64_t modifiedNs;
    bool operator==(const FileVersion&) const = default;
};
bool FileVersionOf(int handle, FileVersion* version);
// Gives the file of `handle` the permissions of the file of `like`.
void FileTakeMode(int handle, int like);
bool FileDelete(const char* path);
// Renames, then syncs the folder (the file itself synced before by the caller).
bool FileRename(const char* from, const char* to);
// fsync: what was written is on the disk when this returns true.
bool FileSync(int handle);
// fsync of the folder holding `path`, so that a rename or creation in it lasts.
bool FileSyncFolderOf(const char* path);
// What `path` is, for messages: "a file", "a folder", "a FIFO", "a device",
// "a socket", "missing", ...
const char* FileKindOf(const char* path);
bool FileExists(const char* path);
// Reads a whole file into a new[]'d buffer with two NULs added (a last line
// split at its CR still has a next line); length in *length. nullptr when it
// cannot be opened or there is no memory.
char* FileReadAll(const char* path, long* length);
// Writes a whole file as a new file in the same folder, synced, renamed over
// the old, and the folder synced: the file is the old or the new one after
// a power cut, never a torn one. New files left beside it by writers that
// were killed are removed first. False (errno set) when not replaced.
bool FileReplace(const char* path, const void* data, size_t length);
// The same, the new file's bytes the pieces one after the other.
struct FilePiece {
    const void* data;
    size_t length;
};
bool FileReplacePieces(const char* path, const FilePiece* pieces, size_t count);
// The same, the new file's bytes the first `length` of the open file `from`.
bool FileCopyReplace(int from, long length, const char* path);
// Renames `from` to `to` and syncs both folders. Across file systems, the
// copy is made as FileReplace makes a file (a link as a link) before the
// original is removed. False (errno set) when `from` is not at `to`.
bool FileMove(const char* from, const char* to);
// Appends one line (with its end) to a list another program reads, such as
// a BSO flow list: never through a link, under a write lock of the whole
// file, a last line left cut short taken back first, the line taken back
// again when it cannot be written whole, then the file and its folder
// synced. False (errno set) when the line is not there.
bool FileAppendDurably(const char* path, const char* line, size_t length);

// Creates `path` (taken as given) only when it does not exist yet, for
// writing: the BSO busy files. -1 with errno (EEXIST: another has it).
int FileCreateNew(const char* path);
// A regular file's whole bytes, taken as given and never through a symbolic
// link, into a new[]'d buffer; nullptr when it is no regular file, cannot be
// read or is larger than `most` (then *length is -1).
char* FileReadRegular(const char* path, long most, long* length);
// Appends `text` to a file all nodes share (log, puzzle log, refused words),
// "\n" written as CR LF, `header` first when the file is empty (may be null).
// Under Gibb.LCK byte `byte` (none when it is negative) the file is opened, written at the length
// fstat gives, flushed to the disk and closed: nodes on other machines, whose O_APPEND would land
// at a size their own cache keeps, never overlap. Created when missing. False (errno set) when any
// step fails.
// With `syncLater`, the fsync is left to the caller: the file is still closed (so written back to
// a network server) before the byte is given back, and *syncLater is a second descriptor of it for
// FileSyncLater (-1 when none could be kept: then it was synced here).
bool FileAppendShared(const char* path, int byte, const char* header, const char* text,
                      int* syncLater = nullptr);
// fsync and close of a descriptor FileAppendShared kept; -1 is left alone.
// False (errno set) when the fsync failed.
bool FileSyncLater(int* handle);

// The path as given when it exists; otherwise each component matched without
// regard to case; a missing last component keeps its name in the resolved folder.
void ResolvePath(const char* path, char* resolved, size_t size);

// Locks between nodes: single bytes of Gibb.LCK in the working directory.
enum LockByte {
    kLockPlayerFile = 0,
    kLockToday = 1,
    kLockRecord = 2,
    kLockPuzzleLog = 3,
    kLockFailedWords = 4,
    kLockActivityLog = 5,
    kLockLeague = 6,        // one league export, merge or import at a time
    kLockStartUpCheck = 9,  // taken briefly by CheckFileLocks
    kLockSlotFile = 10,     // + slot number
    kLockSlotInPlay = 100   // + slot number
};
// Nested takes of one byte by this process hold it once: the byte is
// unlocked by the give-back that matches the first take.
// A lock error (or a wait given up after a hang-up or terminate signal)
// takes nothing: the caller then writes nothing that needs the byte.
bool LockFileByte(int byte);     // waits; false when not taken
bool TryLockFileByte(int byte);  // false when another holds it, or on an error
void UnlockFileByte(int byte);
// Another process holds it; an error reads as held, never as free.
bool FileByteHeldElsewhere(int byte);
// The first lock error this process met (an errno value), 0 when none.
int FileLockError();
// Whether byte locks work in the working directory: a byte of Gibb.LCK
// taken through one descriptor must be seen taken from a second. 0 when
// they do, else the error (a Gibb.LCK made for the check is removed again).
int CheckFileLocks();
