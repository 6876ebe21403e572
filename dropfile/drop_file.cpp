// ReadDropFile: opens the configured drop file, hands it to the reader of the
// BBS type and tidies the caller's name and minutes.
#include "dropfile/drop_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dropfile/drop_readers.h"
#include "platform/files.h"
#include "state/door_state.h"

namespace {

// One 16-bit allocation holds the whole file.
constexpr long kMaxDropFileSize = 65535;

// Why a drop file was refused, for the log.
char refusal[sizeof door.config.dropFilePath + 80];

int Fails(StartFailure* failure, const char* message, const char* hint,
          const char* logLine = nullptr) {
    failure->message = message;
    failure->hint = hint;
    failure->logLine = logLine;
    return 0;
}

// Reads the whole file into a NUL-terminated buffer of at least `minimum`
// bytes (zeros past the end); nullptr when it is too large (`refusal` then
// says so) or no memory.
char* ReadWholeFile(int handle, long minimum, long* length) {
    long size = FileLength(handle);
    if (size < 0) size = 0;
    if (size > kMaxDropFileSize) {
        std::snprintf(refusal, sizeof refusal,
                      "\t\t\tDrop file %.*s is too large: %ld bytes, at most %ld.\n",
                      static_cast<int>(sizeof door.config.dropFilePath), door.config.dropFilePath,
                      size, kMaxDropFileSize);
        return nullptr;
    }
    long capacity = (size > minimum ? size : minimum) + 1;
    char* buffer = new (std::nothrow) char[capacity]();
    if (buffer == nullptr) return nullptr;
    long got = 0;
    while (got < size) {
        long n = FileRead(handle, buffer + got, static_cast<size_t>(size - got));
        if (n <= 0) break;
        got += n;
    }
    buffer[got] = '\0';
    *length = got;
    return buffer;
}

const char* ReadPcboardText(char* buffer, long) {
    return ReadPcboard(buffer);
}

constexpr char kComPortsHint[] = "Only Com Ports 1,2,3,4 Supported";

// The drop-file types: the file each BBS writes, its reader (from the file
// in memory, or from the open file), and the hint when the reader refuses
// it (DOOR32.SYS names no COM port: its comm type or handle was wrong).
struct DropFileType {
    int16_t type;  // a BbsType
    const char* name;
    const char* (*readText)(char* buffer, long length);
    const char* (*readOpen)(int handle);  // reads and closes the file
    const char* refusedHint;
};

const DropFileType kDropFileTypes[] = {
    {kBbsDorinfo, "DORINFOx.DEF", ReadDorinfo, nullptr, kComPortsHint},
    {kBbsPcboard, "PCBOARD.SYS", ReadPcboardText, nullptr, kComPortsHint},
    {kBbsLastus, "LASTUSxx.DAT", nullptr, ReadLastus, kComPortsHint},
    {kBbsDoorSys, "DOOR.SYS", ReadDoorSys, nullptr, kComPortsHint},
    {kBbsSfdoors, "SFDOORS.DAT", ReadSfdoors, nullptr, kComPortsHint},
    {kBbsChainTxt, "CHAIN.TXT", ReadChainTxt, nullptr, kComPortsHint},
    {kBbsCallinfo, "CALLINFO.BBS", ReadCallinfo, nullptr, kComPortsHint},
    {kBbsDoor32, "DOOR32.SYS", ReadDoor32, nullptr, "Comm Type 0, 1 Or 2 With An Open Handle"},
};

// The configuration check refuses types without a row.
const DropFileType* FindDropFileType(int16_t type) {
    for (const DropFileType& entry : kDropFileTypes)
        if (entry.type == type) return &entry;
    return nullptr;
}

}  // namespace

int ReadDropFile(StartFailure* failure) {
    char path[sizeof(door.config.dropFilePath) + 1] = {};
    std::memcpy(path, door.config.dropFilePath, sizeof(door.config.dropFilePath));
    int handle = FileOpen(path, kFileRead);
    if (handle < 0) {
        int error = errno != 0 ? errno : ENOENT;
        // Only a regular file is read (a FIFO would hold the node, a device
        // would be read for ever): the log says what stands at the path.
        // Logged after the start-up error's own lines, in its block.
        const char* kind = FileKindOf(path);
        static char line[sizeof path + 64];
        bool odd = std::strcmp(kind, "missing") != 0 && std::strcmp(kind, "a file") != 0;
        if (odd)
            std::snprintf(line, sizeof line, "\t\t\tDoor info file %s is %s, not a file.\n", path,
                          kind);
        Fails(failure, "Unable To Find Door Info File!", "Please Check Setup",
              odd ? line : nullptr);
        static char detail[kStartDetailSize];
        char resolved[sizeof path + 8];
        ResolvePath(path, resolved, sizeof resolved);
        std::snprintf(detail, sizeof detail, "dropFilePath %.300s: %s", resolved,
                      odd ? "not a regular file" : std::strerror(error));
        failure->detail = detail;
        return 0;
    }

    const DropFileType* type = FindDropFileType(door.config.bbsType);
    const char* error = nullptr;
    if (type != nullptr && type->readOpen != nullptr) {
        error = type->readOpen(handle);
    } else {
        long length = 0;
        refusal[0] = '\0';
        char* buffer = ReadWholeFile(handle, kPcboardSize, &length);
        if (buffer == nullptr) {
            FileClose(handle);
            return Fails(failure, "Unable To Allocate Dynamic Memory!", "Check Amount Of Memory",
                         refusal[0] != '\0' ? refusal : nullptr);
        }
        if (type != nullptr) error = type->readText(buffer, length);
        FileClose(handle);
        delete[] buffer;
    }
    if (error != nullptr) return Fails(failure, error, type->refusedHint);

    size_t length = std::strlen(door.callerName);
    while (length > 0 && door.callerName[length - 1] == ' ') door.callerName[--length] = '\0';
    if (door.minutesLeft > 999) door.minutesLeft = 999;
    return 1;
}
