// PCBOARD.SYS: a binary record read at fixed offsets (graphics 11, speed 13,
// "Local" 18, time credit 78, name 84, minutes 109, port digit 125), and the
// time credit written back at the call's end.
#include <cstdio>
#include <cstring>

#include "dropfile/drop_file.h"
#include "dropfile/drop_readers.h"
#include "log/activity_log.h"
#include "platform/files.h"
#include "state/door_state.h"

namespace {

// The minutes PCBoard gives back after the door, a little-endian int16.
constexpr long kPcboardCreditOffset = 78;

}  // namespace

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

    SetCallerName(buffer + 84, kDropNameWidth);
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    door.minutesLeft = static_cast<int16_t>(bytes[109] | bytes[110] << 8);
    if (PortCheckFails()) return "Error In PCBoard.SYS!";
    return nullptr;
}

void WritePcboardTimeCredit(double minutes) {
    int handle = FileOpen(door.config.dropFilePath, kFileReadWrite);
    if (handle == -1) return;
    uint8_t buffer[kPcboardSize];
    long n = FileRead(handle, buffer, sizeof buffer);
    FileSeek(handle, 0);
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, "\t\t\tPCBoard time credit: %d minutes\n",
                  static_cast<int>(minutes));
    LogWrite(line);
    if (n >= kPcboardCreditOffset + 2) {
        int old = static_cast<int16_t>(buffer[kPcboardCreditOffset] |
                                       buffer[kPcboardCreditOffset + 1] << 8);
        // The sum is cut, not the minutes alone (-5 + 2.5 gives -2).
        uint16_t credit = static_cast<uint16_t>(static_cast<int>(old + minutes));
        buffer[kPcboardCreditOffset] = static_cast<uint8_t>(credit & 0xFF);
        buffer[kPcboardCreditOffset + 1] = static_cast<uint8_t>(credit >> 8);
    }
    // Exactly what was read goes back: the file never grows.
    if (n > 0) FileWrite(handle, buffer, static_cast<size_t>(n));
    FileClose(handle);
}
