// LASTUSxx.DAT: the first 1083 bytes of the caller's record (name 0, flags
// 146, speed 1024, port 1026 with 256 for a local call, minutes 1030).
#include <cstdio>
#include <cstring>

#include "dropfile/drop_readers.h"
#include "platform/files.h"
#include "state/door_state.h"

namespace {

uint16_t WordAt(const uint8_t* record, int offset) {
    return static_cast<uint16_t>(record[offset] | record[offset + 1] << 8);
}

}  // namespace

const char* ReadLastus(int handle) {
    // A short file reads as zeros past its end.
    uint8_t record[kLastusSize] = {};
    long got = 0;
    while (got < kLastusSize) {
        long n = FileRead(handle, record + got, static_cast<size_t>(kLastusSize - got));
        if (n <= 0) break;
        got += n;
    }
    FileClose(handle);

    uint16_t flags = WordAt(record, 146);
    door.displayMode = (flags & 0x20) || (flags & 0x100) ? kAnsiMode : kTextMode;

    door.portSpeed = WordAt(record, 1024);
    std::snprintf(door.speedText, sizeof(door.speedText), "%u", door.portSpeed);
    FinishSpeedRule("", true);  // the word cannot hold 115200

    char name[kDropNameWidth + 1] = {};
    std::memcpy(name, record, kDropNameWidth);
    SetCallerName(name, kDropNameWidth);
    door.minutesLeft = WordAt(record, 1030);

    uint16_t port = WordAt(record, 1026);
    if (port == 256) {
        MarkLocalCall();
    } else {
        door.comPort = port < 4 ? static_cast<int16_t>(port + 1) : -1;
    }
    if (PortCheckFails()) return "Error In LASTUSxx.DAT!";
    return nullptr;
}
