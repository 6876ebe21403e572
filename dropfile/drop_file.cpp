// LoadDropFile: opens the configured drop file, hands it to the reader of the
// BBS type and tidies the caller's name and minutes; start-up errors end here.
#include "dropfile/drop_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dropfile/drop_readers.h"
#include "log/activity_log.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "term/fatal_error.h"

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

}  // namespace

int ReadDropFile(StartFailure* failure) {
    char path[sizeof(door.config.dropFilePath) + 1] = {};
    std::memcpy(path, door.config.dropFilePath, sizeof(door.config.dropFilePath));
    int handle = FileOpen(path, kFileRead);
    if (handle < 0) {
        // Only a regular file is read (a FIFO would hold the node, a device
        // would be read for ever): the log says what stands at the path.
        const char* kind = FileKindOf(path);
        if (std::strcmp(kind, "missing") != 0 && std::strcmp(kind, "a file") != 0) {
            char line[sizeof path + 64];
            std::snprintf(line, sizeof line, "\t\t\tDoor info file %s is %s, not a file.\n", path,
                          kind);
            LogBeforeStart(line);
        }
        return Fails(failure, "Unable To Find Door Info File!", "Please Check Setup");
    }

    const char* error = nullptr;
    if (door.config.bbsType == kBbsLastus) {
        error = ReadLastus(handle);
    } else {
        long length = 0;
        refusal[0] = '\0';
        char* buffer = ReadWholeFile(handle, kPcboardSize, &length);
        if (buffer == nullptr) {
            FileClose(handle);
            return Fails(failure, "Unable To Allocate Dynamic Memory!", "Check Amount Of Memory",
                         refusal[0] != '\0' ? refusal : nullptr);
        }
        switch (door.config.bbsType) {
            case kBbsDorinfo:
                error = ReadDorinfo(buffer, length);
                break;
            case kBbsPcboard:
                error = ReadPcboard(buffer);
                break;
            case kBbsDoorSys:
                error = ReadDoorSys(buffer, length);
                break;
            case kBbsSfdoors:
                error = ReadSfdoors(buffer, length);
                break;
            case kBbsChainTxt:
                error = ReadChainTxt(buffer, length);
                break;
            case kBbsCallinfo:
                error = ReadCallinfo(buffer, length);
                break;
            case kBbsDoor32:
                error = ReadDoor32(buffer, length);
                break;
            default:
                break;  // the configuration check refuses other types
        }
        FileClose(handle);
        delete[] buffer;
    }
    // DOOR32.SYS names no COM port: its comm type or handle was wrong.
    if (error != nullptr)
        return Fails(failure, error,
                     door.config.bbsType == kBbsDoor32 ? "Comm Type 0, 1 Or 2 With An Open Handle"
                                                       : "Only Com Ports 1,2,3,4 Supported");

    size_t length = std::strlen(door.callerName);
    while (length > 0 && door.callerName[length - 1] == ' ') door.callerName[--length] = '\0';
    if (door.minutesLeft > 999) door.minutesLeft = 999;
    return 1;
}

void LoadDropFile() {
    StartFailure failure;
    if (ReadDropFile(&failure)) return;
    FatalError(failure.message, failure.hint);
    if (failure.logLine != nullptr) LogBeforeStart(failure.logLine);
    std::exit(1);
}
