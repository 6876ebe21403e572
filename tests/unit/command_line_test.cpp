// The door's switches: any letter case, the ones that may not be repeated,
// the argument count, anything unknown.
#include "main/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ReadSwitches over a copy of the arguments: 1 or 0, and the flags.
int Read(std::vector<std::string> args, unsigned* flags) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    return ReadSwitches(static_cast<int>(argv.size()), argv.data(), flags);
}

TEST(CommandLine, SwitchesAndErrors) {
    const struct {
        std::vector<std::string> args;
        int good;
        unsigned flags;
    } cases[] = {
        {{"gb53"}, 0, 0},
        {{"gb53", "gb53.cfg"}, 1, 0},
        {{"gb53", "gb53.cfg", "/test", "/s", "/Bw", "/local"},
         1,
         kSwitchTest | kSwitchNoSound | kSwitchMono | kSwitchLocal},
        {{"gb53", "gb53.cfg", "/NoMusic"}, 1, kSwitchNoMusic},
        {{"gb53", "gb53.cfg", "/telnet", "/TELNET"}, 1, kSwitchTelnet},
        {{"gb53", "gb53.cfg", "/NOMUSIC", "/nomusic", "/BW", "/BW"},
         1,
         kSwitchNoMusic | kSwitchMono},
        {{"gb53", "gb53.cfg", "/TEST", "/test"}, 0, 0},
        {{"gb53", "gb53.cfg", "/S", "/S"}, 0, 0},
        {{"gb53", "gb53.cfg", "/NOMUSICX"}, 0, 0},
        {{"gb53", "gb53.cfg", "NOMUSIC"}, 0, 0},
        {{"gb53", "gb53.cfg", "/BW", "/BW", "/BW", "/BW", "/BW"}, 0, 0},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        unsigned flags = 0;
        int good = Read(c.args, &flags);
        EXPECT_EQ(good, c.good);
        EXPECT_EQ(good ? flags : 0u, c.flags);
    }
}

// Every switch has its own flag and a meaning to show.
TEST(CommandLine, TableHasOneFlagAndMeaningEach) {
    unsigned seen = 0;
    for (int i = 0; i < kDoorSwitchCount; i++) {
        const DoorSwitch& entry = kDoorSwitches[i];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.name[0], '/');
        EXPECT_EQ(seen & entry.flag, 0u);
        EXPECT_EQ(entry.flag & (entry.flag - 1), 0u);
        EXPECT_GT(std::string(entry.meaning).size(), 5u);
        seen |= entry.flag;
    }
}

}  // namespace
