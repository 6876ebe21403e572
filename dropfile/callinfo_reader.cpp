// CALLINFO.BBS: name on line 1, minutes on line 5, colour on line 6, the
// line's parity on line 27, local on line 28, port on line 29, speed on 31.
#include <cstring>

#include "dropfile/drop_readers.h"
#include "state/door_state.h"

const char* ReadCallinfo(char* buffer, long length) {
    DropLines lines;
    SplitDropLines(buffer, length, 36, &lines);

    SetCallerName(lines.line[1], kDropNameWidth);
    SetSpeedText(lines.line[31]);
    FinishSpeedRule("115200", true);
    door.minutesLeft = DropMinutes(lines.line[5]);

    door.displayMode = std::strcmp(lines.line[6], "COLOR") == 0 ? kAnsiMode : kTextMode;
    if (lines.line[27][0] == '7') door.displayMode = kText7E1Mode;

    // "COM1", or the bare digit "1" as some BBSes write it.
    const char* port = lines.line[29];
    bool bareDigit = port[0] >= '0' && port[0] <= '9' && port[1] == '\0';
    door.comPort = static_cast<int16_t>(DropChar(port, bareDigit ? 1 : 4) - '0');
    if (door.comPort == 0 || lines.line[28][0] == 'L') MarkLocalCall();
    if (PortCheckFails()) return "Error In Callinfo.BBS!";
    return nullptr;
}
