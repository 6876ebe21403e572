// Which build is installed: --version of both programs names the release and
// the formats, and touches nothing in the folder it is run in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/fixtures.h"

namespace {

// Every entry of a folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, long>> Listing(const std::string& dir) {
    std::map<std::string, std::pair<uintmax_t, long>> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        struct stat st {};
        stat(entry.path().c_str(), &st);
        entries[entry.path().filename()] = {static_cast<uintmax_t>(st.st_size),
                                            st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec};
    }
    return entries;
}

TEST(Release, VersionOfBothProgramsNamesTheReleaseAndFormatsAndTouchesNothing) {
    fixtures::TempDir dir(false);
    e2e::RunResult made =
        e2e::RunProgram(dir.Path(), {GB53SETUP_PATH, "config", "create", "gb53.cfg"});
    ASSERT_EQ(made.status, 0) << made.output;
    const auto before = Listing(dir.Path());
    struct Program {
        const char* path;
        const char* name;
    };
    for (const Program& program :
         {Program{GB53_PATH, "gb53"}, Program{GB53SETUP_PATH, "gb53setup"}}) {
        SCOPED_TRACE(program.name);
        e2e::RunResult run = e2e::RunProgram(dir.Path(), {program.path, "--version"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(
            run.output.rfind(std::string(program.name) + " (Gibbetron) " GB53_RELEASE "\n", 0), 0u)
            << run.output;
        for (const char* format : {"configuration record  5.3", "Gibb.USR", "league packets"})
            EXPECT_NE(run.output.find(format), std::string::npos) << run.output;
    }
    // No Gibb.LCK, no log, the configuration as it was.
    EXPECT_EQ(Listing(dir.Path()), before);
}

// The settings file beside the configuration at the door's start: a newer
// build's setting is passed over, a line that is no setting stops the door
// with the file and line named.
TEST(Release, TheDoorPassesOverANewerSettingAndStopsAtABadLine) {
    struct Case {
        const char* lines;
        const char* refusal;  // nullptr: the call starts
    } cases[] = {
        {"# from a later build\r\nsomeLaterSetting=yes\r\n", nullptr},
        {"# settings\nsomeLaterSetting=yes\nnot a setting\n",
         "Bad Setting In 'gb53.cfg.ini' Line 3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        e2e::Door door;
        door.CreateConfig();
        door.WriteFile("gb53.cfg.ini", c.lines);
        door.Start({"gb53.cfg", "/LOCAL"});
        if (c.refusal == nullptr) {
            ASSERT_TRUE(door.PassStartScreens(e2e::kConsole)) << door.ScreenText(e2e::kConsole);
            door.SendKeys(e2e::kConsole, "7");
            ASSERT_TRUE(door.WaitForText(e2e::kConsole, "Return To BBS"));
            door.SendKeys(e2e::kConsole, "Y");
            EXPECT_EQ(door.WaitExit(), 8);
        } else {
            EXPECT_EQ(door.WaitExit(), 1);
            std::string screen = door.ScreenText(e2e::kConsole);
            EXPECT_NE(screen.find(c.refusal), std::string::npos) << screen;
            EXPECT_NE(screen.find("expected name=value"), std::string::npos) << screen;
        }
    }
}

}  // namespace
