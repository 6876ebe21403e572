// The door's switches, their parser and the usage text made from them.
#include "main/command_line.h"

#include <cstdio>
#include <cstring>

#include "state/door_state.h"

const DoorSwitch kDoorSwitches[] = {
    {"/TEST", kSwitchTest, "copy everything sent to the caller into the file OUT."},
    {"/S", kSwitchNoSound, "no sound"},
    {"/BW", kSwitchMonochrome, "monochrome console"},
    {"/LOCAL", kSwitchLocal, "no drop file: the sysop plays at the console, 999 minutes"},
};
const int kDoorSwitchCount = sizeof kDoorSwitches / sizeof kDoorSwitches[0];

namespace {

void UpperCaseAscii(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

const DoorSwitch* FindSwitch(const char* name) {
    for (const DoorSwitch& entry : kDoorSwitches)
        if (std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

}  // namespace

bool ReadSwitches(int argc, char** argv, bool* testMode, bool* localMode) {
    if (argc < 2 || argc > 6) return false;
    for (int i = 2; i < argc; ++i) {
        UpperCaseAscii(argv[i]);
        const DoorSwitch* given = FindSwitch(argv[i]);
        if (given == nullptr) return false;
        switch (given->id) {
            case kSwitchTest:
                if (*testMode) return false;
                *testMode = true;
                break;
            case kSwitchNoSound:
                if (door.soundOn != 1) return false;
                door.soundOn = 0;
                break;
            case kSwitchMonochrome:
                door.monochrome = 1;
                break;
            case kSwitchLocal:
                *localMode = true;
                break;
        }
    }
    return true;
}

bool AskedForHelp(int argc, char** argv) {
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "/?") == 0);
}

void PrintUsage() {
    std::printf("usage: gb53 <configuration file> [switch...]\n");
    for (const DoorSwitch& entry : kDoorSwitches)
        std::printf("  %-9s %s\n", entry.name, entry.meaning);
    std::printf(
        "Switches may be given in any letter case. The BBS starts the door in its\n"
        "working directory; the exit status tells it how the call ended.\n"
        "See gb53(6) for the details; gb53setup(8) makes the configuration file.\n");
}
