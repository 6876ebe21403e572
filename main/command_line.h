// The door's command line: the switches after the configuration path, as one
// table that the parser, the usage text and the manual page's check share.
#pragma once

enum DoorSwitchId { kSwitchTest, kSwitchNoSound, kSwitchMonochrome, kSwitchLocal };

struct DoorSwitch {
    const char* name;  // upper case; the argument is compared after upper-casing
    DoorSwitchId id;
    const char* meaning;
};

extern const DoorSwitch kDoorSwitches[];
extern const int kDoorSwitchCount;

// Reads argv[2..]: sets the test and local modes, `soundOn` and
// `monochrome`. False on a wrong argument count, an unknown switch or a
// repeated "/TEST" or "/S". Upper-cases the switches in place.
bool ReadSwitches(int argc, char** argv, bool* testMode, bool* localMode);

// "--help" or "/?" as the only argument.
bool AskedForHelp(int argc, char** argv);
// The short usage on standard output, pointing to the manual page.
void PrintUsage();
