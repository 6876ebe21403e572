// DOOR.SYS: port on line 1, node number on line 4, speed on line 5, name on
// line 10, minutes on line 19, graphics on line 20.
#include <cstdlib>
#include <cstring>

#include "dropfile/drop_readers.h"
#include "state/door_state.h"

const char* ReadDoorSys(char* buffer, long length) {
    DropLines lines;
    SplitDropLines(buffer, length, 52, &lines);

    SetSpeedText(lines.line[5]);
    FinishSpeedRule("115200", true);

    door.comPort = static_cast<int16_t>(DropChar(lines.line[1], 4) - '0');  // "COM1:"
    if (door.comPort == 0) MarkLocalCall();
    if (PortCheckFails()) return "Error In DOOR.SYS!";

    const char* graphics = lines.line[20];
    door.displayMode = std::strcmp(graphics, "GR") == 0   ? kAnsiMode
                       : std::strcmp(graphics, "7E") == 0 ? kText7E1Mode
                                                          : kTextMode;
    SetCallerName(lines.line[10], kDropNameWidth);
    door.minutesLeft = DropMinutes(lines.line[19]);
    int node = std::atoi(lines.line[4]);
    if (node > 0 && node < 10000) door.nodeNumber = static_cast<int16_t>(node);
    return nullptr;
}
