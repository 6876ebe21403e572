// DORINFOx.DEF: port on line 4, speed and line settings on line 5, the name
// on lines 7 and 8, graphics on line 10, minutes on line 12.
#include <cstring>

#include "dropfile/drop_readers.h"
#include "state/door_state.h"

const char* ReadDorinfo(char* buffer, long length) {
    DropLines lines;
    SplitDropLines(buffer, length, 13, &lines);

    // "2400 BAUD,N,8,1": the speed, then the line settings after the blank.
    const char* speedLine = lines.line[5];
    const char* blank = std::strchr(speedLine, ' ');
    size_t speedLength = blank ? static_cast<size_t>(blank - speedLine) : std::strlen(speedLine);
    char speed[sizeof(door.speedText)];
    if (speedLength > sizeof(speed) - 1) speedLength = sizeof(speed) - 1;
    std::memcpy(speed, speedLine, speedLength);
    speed[speedLength] = '\0';
    const char* settings = blank ? blank + 1 : "";
    SetSpeedText(speed);
    FinishSpeedRule("115200", true);

    door.comPort = static_cast<int16_t>(DropChar(lines.line[4], 4) - '0');
    if (door.comPort == 0) MarkLocalCall();
    if (PortCheckFails()) return "Error In DORINFOx.DEF!";

    door.displayMode = std::strcmp(settings, "BAUD,E,7,1") == 0 ? kText7E1Mode : kTextMode;

    // First name (at most 24 characters), a blank, as much of the last name
    // as fits in 25.
    char name[sizeof door.callerName];
    size_t first = strnlen(lines.line[7], 24);
    std::memcpy(name, lines.line[7], first);
    name[first] = ' ';
    size_t last = strnlen(lines.line[8], 25 - first - 1);
    std::memcpy(name + first + 1, lines.line[8], last);
    name[first + 1 + last] = '\0';
    SetCallerName(name, kDropNameWidth);

    // 2 means ANSI; so does 1, which is what most BBSes write for an ANSI caller.
    long graphics = DropNumber(lines.line[10]);
    if (door.displayMode != kText7E1Mode)
        door.displayMode = graphics == 1 || graphics == 2 ? kAnsiMode : kTextMode;
    door.minutesLeft = DropMinutes(lines.line[12]);
    return nullptr;
}
