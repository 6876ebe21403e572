// The command line's switches: one table that parsing, usage texts and the
// manual pages share.
#include "main/command_line.h"

#include <cstdio>
#include <cstring>

// Turns the arguments after the configuration path into flag bits and prints the usage text. Each
// argument is upper-cased, looked up by exact match and OR-ed in; the first that fails ends the
// parse. A name here must be in capitals, or it can never match.
const DoorSwitch kDoorSwitches[] = {
    {"/TEST", kSwitchTest, true, "copy everything sent to the caller into the file OUT."},
    {"/S", kSwitchNoSound, true, "no sound on the local speaker"},
    {"/BW", kSwitchMono, false, "monochrome console"},
    {"/LOCAL", kSwitchLocal, false, "no drop file: the sysop plays at the console, 999 minutes"},
    {"/NOMUSIC", kSwitchNoMusic, false,
     "no ANSI music to the caller (VT-style terminals, clients without music)"},
    {"/TELNET", kSwitchTelnet, false,
     "the line carries raw telnet (a telnet server or socat, no BBS): decode it"},
    {"/UTF8", kSwitchUtf8, false,
     "the caller's terminal speaks UTF-8 (no BBS translates): send and read UTF-8"},
    {"/DETECT", kSwitchDetect, false,
     "ask the caller's terminal whether it shows UTF-8 or CP437 (always with /TELNET)"},
};
// Taken here because the header declares the array without its size.
const int kDoorSwitchCount = sizeof kDoorSwitches / sizeof kDoorSwitches[0];

const char kCommandLineHint[] =
    "\xCD\xCDSYNTAX\xCD\xCD\xAF> GB53 <Config Filespec> {/TEST} {/S} {/BW} {/LOCAL}";

namespace {

void UpperCaseAscii(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

const DoorSwitch* FindSwitch(const char* name) {
    for (const DoorSwitch& entry : kDoorSwitches)
        if (std::strcmp(name, entry.name) == 0) return &entry;
    return nullptr;
}

}  // namespace

int ReadSwitches(int argc, char** argv, unsigned* flags) {
    *flags = 0;
    // The path and at most four switches; the path itself is neither checked nor upper-cased.
    if (argc < 2 || argc > 6) return 0;
    for (int i = 2; i < argc; ++i) {
        UpperCaseAscii(argv[i]);
        const DoorSwitch* entry = FindSwitch(argv[i]);
        // In "/TEST /test" the second finds its bit set and fails, while a repeated /BW sets the
        // same bit again. On failure *flags keeps the bits gathered so far.
        if (entry == nullptr || (entry->once && (*flags & entry->flag))) return 0;
        *flags |= entry->flag;
    }
    return 1;
}

bool AskedForHelp(int argc, char** argv) {
    // Case counts here, unlike for the switches.
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "/?") == 0);
}

void PrintUsage() {
    std::printf("usage: gb53 <configuration file> [switch...]\n       gb53 --version\n");
    // Names are padded to 9 columns (/NOMUSIC takes 8); a longer one would push its meaning out of
    // line.
    for (const DoorSwitch& entry : kDoorSwitches)
        std::printf("  %-9s %s\n", entry.name, entry.meaning);
    std::printf(
        "Switches may be given in any letter case. The BBS starts the door in its\n"
        "working directory; the exit status tells it how the call ended.\n"
        "See gb53(6) for the details; gb53setup(8) makes the configuration file.\n");
}
