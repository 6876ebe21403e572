// Which build is installed: --version of both programs names the release and
// the formats, and touches nothing in the folder it is run in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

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

// gb53setup config beside a settings file a later build wrote: its names
// listed as not known and left as they are; a bad line named.
TEST(Release, ConfigShowListsALaterBuildsSettingsAndSetKeepsThem) {
    e2e::Door door;
    door.CreateConfig();
    const std::string later = "# written by a later build\nsomeLaterSetting=on\n";
    door.WriteFile("gb53.cfg.ini", later);
    e2e::RunResult shown = door.Setup({"config", "show", "gb53.cfg"});
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_NE(shown.output.find("gb53.cfg.ini: settings added after 5.3, version 1"),
              std::string::npos)
        << shown.output;
    EXPECT_NE(shown.output.find("# not known to this build (a newer build's?), left as it is: "
                                "someLaterSetting=on"),
              std::string::npos)
        << shown.output;
    EXPECT_EQ(door.Setup({"config", "set", "gb53.cfg", "sysopName=Jo"}).status, 0);
    EXPECT_EQ(door.ReadFile("gb53.cfg.ini"), later);
    EXPECT_EQ(door.Setup({"config", "set", "gb53.cfg", "someLaterSetting=off"}).status, 1);
    EXPECT_EQ(door.ReadFile("gb53.cfg.ini"), later);
    // Another node's configuration made from this one takes its file too.
    EXPECT_EQ(door.Setup({"config", "create", "node2.cfg", "from=gb53.cfg"}).status, 0);
    EXPECT_EQ(door.ReadFile("node2.cfg.ini"), later);

    door.WriteFile("gb53.cfg.ini", later + "no equals sign\n");
    shown = door.Setup({"config", "show", "gb53.cfg"});
    EXPECT_EQ(shown.status, 1);
    EXPECT_NE(shown.output.find("gb53.cfg.ini:3: expected name=value"), std::string::npos)
        << shown.output;
}

// A packet sealed as every version's frame seals it: the line count and the
// CRC-32 of everything before the CRC's line.
std::string Sealed(const std::string& body) {
    std::string text = body;
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    text += "lines " + std::to_string(lines) + "\n";
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text) {
        crc ^= c;
        for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    char line[32];
    std::snprintf(line, sizeof line, "crc32 %08x\n", ~crc);
    return text + line;
}

TEST(Release, StandingsOfALaterVersionAreKeptAsideAndListedByLeagueShow) {
    e2e::Door board;
    board.CreateConfig();
    ASSERT_EQ(board
                  .Setup({"league", "join", "league=GBL", "address=99:1/2", "hub=99:1/1",
                          "outbound=" + board.PathOf("out"), "inbound=" + board.PathOf("fromhub"),
                          "board=Board Two"})
                  .status,
              0);
    fs::create_directories(board.PathOf("fromhub"));
    // The frame is the same in every version; what follows its first line is
    // the later version's own.
    board.WriteFile("fromhub/s.gst",
                    Sealed("GIBBETRON-LEAGUE 9\nkind standings\nsomething new 1 2 3\nend\n"));
    e2e::RunResult imported = board.Setup({"league", "import"});
    EXPECT_EQ(imported.status, 0) << imported.output;
    EXPECT_NE(imported.output.find("version 9, newer than this build reads"), std::string::npos)
        << imported.output;
    EXPECT_NE(board.ReadFile("league/league.log").find("upgrade to read it"), std::string::npos);
    EXPECT_TRUE(board.Exists("league/newer/s.gst"));
    EXPECT_FALSE(board.Exists("league/bad/s.gst"));

    e2e::RunResult shown = board.Setup({"league", "show"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.output.find("no standings installed yet"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("newer than this build reads"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("league/newer/s.gst  version 9"), std::string::npos)
        << shown.output;
}

}  // namespace
