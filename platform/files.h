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

// Returns a handle, or -1. `path` is resolved as ResolvePath does.
int FileOpen(const char* path, FileMode mode);
long FileRead(int handle, void* buffer, size_t length);
long FileWrite(int handle, const void* buffer, size_t length);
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
bool FileRename(const char* from, const char* to);
bool FileExists(const char* path);
// Reads a whole file into a new[]'d buffer with two NULs added (a last line
// split at its CR still has a next line); length in *length. nullptr when it
// cannot be opened or there is no memory.
char* FileReadAll(const char* path, long* length);
// Writes a whole file as a new file in the same folder renamed over the old.
// New files left beside it by writers that were killed are removed first.
bool FileReplace(const char* path, const void* data, size_t length);

// Creates `path` (taken as given) only when it does not exist yet, for
// writing: the BSO busy files. -1 with errno (EEXIST: another has it).
int FileCreateNew(const char* path);
// A regular file's whole bytes, taken as given and never through a symbolic
// link, into a new[]'d buffer; nullptr when it is no regular file, cannot be
// read or is larger than `most` (then *length is -1).
char* FileReadRegular(const char* path, long most, long* length);
// Appends `text` to a file all nodes share (log, puzzle log, refused words),
// "\n" written as CR LF, `header` first when the file is empty (may be null).
// Under Gibb.LCK byte `byte` the file is opened, written at the length fstat
// gives, flushed to the disk and closed: nodes on other machines, whose
// O_APPEND would land at a size their own cache keeps, never overlap. Created
// when missing. False (errno set) when any step fails.
bool FileAppendShared(const char* path, int byte, const char* header, const char* text);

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
    kLockLeague = 6,       // one league export, merge or import at a time
    kLockSlotFile = 10,    // + slot number
    kLockSlotInPlay = 100  // + slot number
};
// Nested takes of one byte by this process hold it once: the byte is
// unlocked by the give-back that matches the first take.
void LockFileByte(int byte);     // waits
bool TryLockFileByte(int byte);  // false when another holds it
void UnlockFileByte(int byte);
bool FileByteHeldElsewhere(int byte);  // another process holds it
