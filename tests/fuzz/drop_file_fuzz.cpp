// The drop-file readers on any bytes: the first byte picks the BBS type, the
// second a locked speed; the rest is the file.
#include "dropfile/drop_file.h"
#include "tests/fuzz/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two selector bytes are needed; an input of exactly two bytes still runs, with an empty drop
    // file.
    if (size < 2) return 0;
    fuzz::Begin();
    static const uint16_t kLocked[] = {0, 0, 0, 0, 24, 192, 576, 1152};
    // Set after Begin, which resets the door's state. The remainder plus one gives types 1 to
    // kBbsTypeCount, never 0.
    door.config.bbsType = static_cast<int16_t>(1 + data[0] % kBbsTypeCount);
    // A second byte of 13 picks entry 5, a speed of 192; half of all byte values pick 0.
    door.config.lockedSpeed = kLocked[data[1] % 8];
    std::strcpy(door.config.dropFilePath, "drop.dat");
    fuzz::WriteFile("drop.dat", data + 2, size - 2);
    StartFailure failure{};
    int read = ReadDropFile(&failure);
    // The checks before `if (read)` hold for a refused file too: whatever the reader leaves in the
    // name and speed must be short and printable.
    size_t name = std::strlen(door.callerName);
    fuzz::Check(name <= 25, "a name of at most 25 characters");
    fuzz::Check(fuzz::PlainText(door.callerName), "no control byte in the name");
    fuzz::Check(fuzz::PlainText(door.speedText), "no control byte in the speed");
    fuzz::Check(std::strlen(door.speedText) <= 7, "a speed of at most 7 characters");
    if (read) {
        // An empty name passes first, which keeps `name - 1` from wrapping below zero.
        fuzz::Check(name == 0 || door.callerName[name - 1] != ' ', "the name is trimmed");
        fuzz::Check(door.comPort >= 0 && door.comPort <= 4, "a port of 0 to 4");
        fuzz::Check(!(door.minutesLeft > 999), "at most 999 minutes");
    }
    return 0;
}
