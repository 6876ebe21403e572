// SFDOORS.DAT: name on line 2, speed on line 5 (0 for a local call), port on
// line 6, minutes on line 7, ANSI on line 10.
#include <cstring>

#include "dropfile/drop_readers.h"
#include "state/door_state.h"

const char* ReadSfdoors(char* buffer, long length) {
    DropLines lines;
    SplitDropLines(buffer, length, 28, &lines);

    SetCallerName(lines.line[2], kDropNameWidth);
    SetSpeedText(lines.line[5]);
    // A locked speed replaces only a real connect speed.
    bool connected = DropNumber(door.speedText) != 0;
    FinishSpeedRule("115200", connected);

    door.comPort = static_cast<int16_t>(DropChar(lines.line[6], 1) - '0');
    if (door.portSpeed == 0) MarkLocalCall();
    if (PortCheckFails()) return "Error In SFDoors.DAT!";

    door.minutesLeft = DropMinutes(lines.line[7]);
    door.displayMode = std::strcmp(lines.line[10], "TRUE") == 0 ? kAnsiMode : kTextMode;
    return nullptr;
}
