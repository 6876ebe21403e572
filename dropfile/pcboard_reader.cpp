// PCBOARD.SYS: a binary record read at fixed offsets (graphics 11, speed 13,
// "Local" 18, name 84, minutes 109, port digit 125).
#include <cstring>

#include "dropfile/drop_readers.h"
#include "state/door_state.h"

const char* ReadPcboard(const char* buffer) {
    char graphics = buffer[11];
    door.displayMode = graphics == 'Y' ? kAnsiMode : graphics == '7' ? kText7E1Mode : kTextMode;
    door.comPort = static_cast<int16_t>(buffer[125] - '0');

    // The five-character speed field, blank-padded.
    char speed[6];
    size_t length = strnlen(buffer + 13, 5);
    std::memcpy(speed, buffer + 13, length);
    while (length > 0 && speed[length - 1] == ' ') --length;
    speed[length] = '\0';
    SetSpeedText(speed);
    FinishSpeedRule("11520", true);
    if (std::memcmp(buffer + 18, "Local", 5) == 0) MarkLocalCall();

    SetCallerName(buffer + 84, 25);
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    door.minutesLeft = static_cast<int16_t>(bytes[109] | bytes[110] << 8);
    if (PortCheckFails()) return "Error In PCBoard.SYS!";
    return nullptr;
}
