// The door's command line: the configuration file's path, then switches.
#pragma once

// What each switch sets; ReadSwitches gathers them.
enum SwitchFlag : unsigned {
    kSwitchTest = 1u << 0,     // copy what is sent into "OUT."
    kSwitchNoSound = 1u << 1,  // the local speaker stays silent
    kSwitchMono = 1u << 2,     // monochrome console
    kSwitchLocal = 1u << 3,    // the sysop plays at the console, no drop file
    kSwitchNoMusic = 1u << 4,  // no ANSI music sequences to the caller
    kSwitchTelnet = 1u << 5,   // the line speaks raw telnet: decode it, ask for character mode
    kSwitchUtf8 = 1u << 6,     // the caller's terminal speaks UTF-8, both ways
    kSwitchDetect = 1u << 7,   // ask the caller's terminal which character set it shows
};

struct DoorSwitch {
    const char* name;     // as matched, after upper-casing the argument
    unsigned flag;        // a SwitchFlag
    bool once;            // given twice is a command-line error
    const char* meaning;  // one line, for usage texts and manual pages
};

extern const DoorSwitch kDoorSwitches[];
extern const int kDoorSwitchCount;

// The report of a bad command line (FatalError's hint).
extern const char kCommandLineHint[];

// Upper-cases each switch in place (ASCII letters) and sets *flags from them;
// 1 when the command line is good, 0 for a "Command Line Error".
int ReadSwitches(int argc, char** argv, unsigned* flags);

// "--help" or "/?" as the only argument.
bool AskedForHelp(int argc, char** argv);
// The short usage on standard output, made from the table, pointing to the
// manual page.
void PrintUsage();
