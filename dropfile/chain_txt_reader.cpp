// CHAIN.TXT: name on line 2, graphics on line 14, seconds left on line 16,
// speed on line 20 ("KB" for a local call), port on line 21, line settings
// on line 30. The port is checked before the speed rule is finished.
#include <cstring>

#include "dropfile/drop_readers.h"
#include "state/door_state.h"

const char* ReadChainTxt(char* buffer, long length) {
    DropLines lines;
    SplitDropLines(buffer, length, 30, &lines);

    door.displayMode = lines.line[14][0] == '0' ? kTextMode : kAnsiMode;
    if (std::strcmp(lines.line[30], "8N1") != 0) door.displayMode = kText7E1Mode;

    door.comPort = static_cast<int16_t>(DropChar(lines.line[21], 1) - '0');
    SetSpeedText(lines.line[20]);
    if (std::strcmp(door.speedText, "KB") == 0) MarkLocalCall();
    if (PortCheckFails()) return "Error In Chain.TXT!";
    // A locked speed turns even a local call's "Local" into its digits.
    FinishSpeedRule("115200", true);

    SetCallerName(lines.line[2], kDropNameWidth);
    door.minutesLeft = DropMinutes(lines.line[16]) / 60;
    return nullptr;
}
