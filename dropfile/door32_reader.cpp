// DOOR32.SYS: comm type on line 1, its handle on line 2, speed on line 3, the
// real name on line 6 and the alias on line 7, minutes on line 9, emulation
// on line 10, the node number on line 11. The handle may be the caller's line
// itself.
#include <cstdlib>
#include <cstring>

#include "dropfile/drop_readers.h"
#include "platform/serial_device.h"
#include "state/door_state.h"

namespace {

constexpr int kDoor32Lines = 11;

// A whole line of decimal digits with an optional minus sign and blanks
// around it; false for anything else.
bool WholeNumber(const char* text, long* value) {
    while (*text == ' ' || *text == '\t') ++text;
    const char* start = text;
    if (*text == '-') ++text;
    const char* digits = text;
    while (*text >= '0' && *text <= '9') ++text;
    if (text == digits || text - digits > 9) return false;
    while (*text == ' ' || *text == '\t') ++text;
    if (*text != '\0') return false;
    *value = std::strtol(start, nullptr, 10);
    return true;
}

}  // namespace

const char* ReadDoor32(char* buffer, long length) {
    const char* error = "Error In DOOR32.SYS!";
    DropLines lines;
    SplitDropLines(buffer, length, kDoor32Lines, &lines);
    if (lines.count < kDoor32Lines) return error;

    long commType = 0;
    long handle = 0;
    if (!WholeNumber(lines.line[1], &commType) || commType < 0 || commType > 2) return error;
    if (!WholeNumber(lines.line[2], &handle)) return error;

    SetSpeedText(lines.line[3]);
    FinishSpeedRule("115200", true);

    // Comm type 0 is written for a local call, but also for a remote caller
    // on a standard-I/O door, and nothing in the file tells the two apart: the
    // terminal is taken as the caller's line, so no caller ever reaches the
    // sysop's keys (a local sysop plays with /LOCAL for those).
    door.lineHandle = -1;
    if (commType == 0) {
        door.comPort = 1;
        door.lineHandle = 0;
    } else if (handle > 0) {
        if (!SerialDescriptorOpen(static_cast<int>(handle))) return error;
        door.comPort = 1;
        door.lineHandle = static_cast<int32_t>(handle);
    } else if (commType == 2 && (handle == 0 || handle == -1)) {
        door.comPort = 1;
        door.lineHandle = 0;  // the caller on standard input and output
    } else {
        return error;
    }
    // A comm type 2 socket carries bytes as they are: the BBS behind it has
    // decoded telnet and escapes 255 itself. Only /TELNET says otherwise.
    if (PortCheckFails()) return error;

    SetCallerName(lines.line[7][0] != '\0' ? lines.line[7] : lines.line[6], 25);
    door.minutesLeft = DropMinutes(lines.line[9]);
    long emulation = 0;
    door.displayMode = WholeNumber(lines.line[10], &emulation) && emulation >= 1 && emulation <= 4
                           ? kAnsiMode
                           : kTextMode;
    long node = 0;
    if (WholeNumber(lines.line[11], &node) && node > 0 && node < 10000)
        door.nodeNumber = static_cast<int16_t>(node);
    return nullptr;
}
