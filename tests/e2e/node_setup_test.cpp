// A sysop's set-up of several nodes with gb53setup: one node's configuration
// made from another's, and a path whose folder is missing warned of by the
// tool and logged by the door.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;

std::string Field(const std::string& shown, const std::string& name) {
    size_t at = shown.find("\n" + name + "=");
    if (at == std::string::npos) return "<missing>";
    at += name.size() + 2;
    return shown.substr(at, shown.find('\n', at) - at);
}

// A local call on `config`, straight back to the BBS.
void CallAndLeave(e2e::Door& door, const std::string& config) {
    door.Start({config, "/LOCAL", "/TEST", "/S"});
    ASSERT_TRUE(door.PassStartScreens(kConsole)) << door.ScreenText(kConsole);
    door.SendKeys(kConsole, "7");
    ASSERT_TRUE(door.WaitForText(kConsole, "Return To BBS")) << door.ScreenText(kConsole);
    door.SendKeys(kConsole, "Y");
    EXPECT_EQ(door.WaitExit(), 8);
}

// The README's recipe: node 2 from node 1, only its drop file changed.
TEST(NodeSetup, TheSecondNodeKeepsTheBoardsNameAndSysop) {
    e2e::Door door;
    door.CreateConfig({"bbsType=4", "dropFilePath=/var/bbs/node1/DOOR.SYS", "bbsName=My Board",
                       "sysopName=Jane Doe", "puzzleLogPath=puzzles.log", "logPath=node1.log"},
                      "node1.cfg");
    e2e::RunResult made = door.Setup({"config", "create", "node2.cfg", "from=node1.cfg",
                                      "dropFilePath=/var/bbs/node2/DOOR.SYS", "logPath=node2.log"});
    ASSERT_EQ(made.status, 0) << made.output;
    std::string one = door.Setup({"config", "show", "node1.cfg"}).output;
    std::string two = door.Setup({"config", "show", "node2.cfg"}).output;
    EXPECT_EQ(Field(two, "dropFilePath"), "/var/bbs/node2/DOOR.SYS");
    EXPECT_EQ(Field(two, "logPath"), "node2.log");
    for (const char* same : {"bbsType", "bbsName", "sysopName", "puzzleLogPath", "puzzleCount"})
        EXPECT_EQ(Field(two, same), Field(one, same)) << same;

    // The goodbye of a call on node 2 thanks the board's sysop by name.
    CallAndLeave(door, "node2.cfg");
    EXPECT_NE(door.Out().find("Thank Your SysOp: Jane Doe"), std::string::npos);
    EXPECT_NE(door.ReadFile("node2.log").find("Gibbetron Activated"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        const char* says;
    } refused[] = {
        {{"config", "create", "node3.cfg", "from=no-such.cfg"}, "no-such.cfg: cannot be read"},
        {{"config", "create", "node3.cfg", "from=node1.cfg", "puzzleCount=30"}, "puzzleCount"},
        {{"config", "create", "node2.cfg", "from=node1.cfg"}, "already exists"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.says);
        e2e::RunResult r = door.Setup(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_FALSE(door.Exists("node3.cfg"));
}

TEST(NodeSetup, AMissingBulletinFolderIsWarnedOfAndLogged) {
    e2e::Door door;
    door.CreateConfig({});
    e2e::RunResult set = door.Setup({"config", "set", "gb53.cfg", "bulletinPath=no-such/gibb.txt",
                                     "ansiBulletinPath=gibb.ans", "logPath=gb53.log"});
    EXPECT_EQ(set.status, 0);
    EXPECT_NE(set.output.find("warning: bulletinPath: the folder no-such does not exist"),
              std::string::npos)
        << set.output;
    EXPECT_EQ(set.output.find("ansiBulletinPath"), std::string::npos) << set.output;
    EXPECT_EQ(Field(door.Setup({"config", "show", "gb53.cfg"}).output, "bulletinPath"),
              "no-such/gibb.txt");

    CallAndLeave(door, "gb53.cfg");
    std::string log = door.ReadFile("gb53.log");
    EXPECT_NE(log.find("\t\t\tBulletin not written: no-such/gibb.txt (No such file or directory)"),
              std::string::npos)
        << log;
    // The other bulletin is written all the same.
    EXPECT_TRUE(door.Exists("gibb.ans"));
    EXPECT_EQ(log.find("gibb.ans"), std::string::npos) << log;
}

}  // namespace
