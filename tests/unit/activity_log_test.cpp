// The activity log and the capture file: appending, text mode on disk, the
// start and end lines of a call.
#include "log/activity_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "puzzles/daily_limit.h"
#include "puzzles/puzzle_log.h"
#include "state/door_state.h"
#include "tests/unit/store_fixture.h"

namespace {

using store_test::ReadBytes;
using store_test::WriteBytes;

class ActivityLogTest : public store_test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::strcpy(door.config.logPath, "calls.log");
        std::strcpy(door.callerName, "SYSOP");
        std::strcpy(door.speedText, "Local");
    }
    void TearDown() override {
        CloseLogFiles();
        StoreTest::TearDown();
    }
};

TEST_F(ActivityLogTest, NoneOpensNothingAndEveryWriteIsHarmless) {
    std::strcpy(door.config.logPath, "NONE");
    OpenLogFiles(false);
    EXPECT_EQ(door.logHandle, -1);
    EXPECT_EQ(door.captureHandle, -1);
    LogWrite("\t\t\tnothing\n");
    LogCallStart();
    LogCallEnd();
    CaptureWrite("x\n", 2);
    CloseLogFiles();
    EXPECT_FALSE(store_test::Exists("NONE"));
    EXPECT_FALSE(store_test::Exists("OUT."));
}

TEST_F(ActivityLogTest, LowerCaseNoneIsAFileName) {
    std::strcpy(door.config.logPath, "none");
    OpenLogFiles(false);
    LogWrite("x\n");
    CloseLogFiles();
    EXPECT_EQ(ReadBytes("none"), "x\r\n");
}

TEST_F(ActivityLogTest, CallBlocksAppendInCrLf) {
    WriteBytes("calls.log", "earlier\r\n");
    for (int call = 0; call < 2; ++call) {
        OpenLogFiles(false);
        LogCallStart();
        LogWrite("\t\t\tAn event\n");
        LogCallEnd();
        CloseLogFiles();
    }
    std::string block =
        "\xC4\r\nGibbetron Activated: [A-Z][a-z]+day; [A-Z][a-z]+ [0-9]{2}, [0-9]{4} at "
        "[01][0-9]:[0-5][0-9] [AP]M\r\n"
        "\t\t\tSYSOP \\(Com0:Local\\)\r\n\t\t\tAn event\r\nGibbetron Exited: -- "
        "[01][0-9]:[0-5][0-9] [AP]M\r\n";
    EXPECT_TRUE(std::regex_match(ReadBytes("calls.log"), std::regex("earlier\r\n" + block + block)))
        << ReadBytes("calls.log");
}

// The call's first lines are in the file for every other node at once; only
// their fsync waits, on a descriptor of that same file, which the log's
// closing gives back.
TEST_F(ActivityLogTest, CallStartIsWrittenAtOnceAndSyncedLater) {
    OpenLogFiles(false);
    LogCallStart();
    ASSERT_GE(door.logSyncHandle, 0);
    EXPECT_NE(ReadBytes("calls.log").find("\t\t\tSYSOP (Com0:Local)\r\n"), std::string::npos);
    struct stat kept {};
    struct stat file {};
    ASSERT_EQ(fstat(door.logSyncHandle, &kept), 0);
    ASSERT_EQ(stat("calls.log", &file), 0);
    EXPECT_EQ(kept.st_ino, file.st_ino);
    int handle = door.logSyncHandle;
    CloseLogFiles();
    EXPECT_EQ(door.logSyncHandle, -1);
    EXPECT_EQ(fcntl(handle, F_GETFD), -1);  // closed, not leaked

    std::strcpy(door.config.logPath, "NONE");
    OpenLogFiles(false);
    LogCallStart();
    EXPECT_EQ(door.logSyncHandle, -1);
}

TEST_F(ActivityLogTest, CaptureIsEmptiedAtOpenAndKeepsTheBytesAsSent) {
    WriteBytes("OUT.", "old contents");
    std::strcpy(door.config.logPath, "NONE");
    OpenLogFiles(true);
    std::string text;
    for (int i = 0; i < 1500; ++i) text += "\x1b[0m\n\r\n";
    CaptureWrite(text.data(), text.size());
    CaptureWrite("\x07", 1);
    CloseLogFiles();
    EXPECT_EQ(ReadBytes("OUT."), text + "\x07");
}

// An append that cannot be made is never dropped without a word: the log
// says which file and why.
TEST_F(ActivityLogTest, FailedAppendsToSharedFilesAreLogged) {
    ASSERT_EQ(mkdir("puzzles.log", 0755), 0);  // no file can be added to there
    ASSERT_EQ(mkdir("today.usr", 0755), 0);
    std::strcpy(door.config.puzzleLogPath, "puzzles.log");
    std::strcpy(door.callerName, "ANN");
    door.currentSlot = 3;
    OpenLogFiles(false);
    AppendToPuzzleLog("OLD PUZZLE", "BOB", 2);
    // The play's entry is a save the caller is told of: the store says so.
    EXPECT_FALSE(RecordPlay());
    EXPECT_EQ(errno, EISDIR);
    CloseLogFiles();
    std::string log = ReadBytes("calls.log");
    EXPECT_NE(log.find("\t\t\tCould not add to puzzles.log: Is a directory\r\n"), std::string::npos)
        << log;
}

// The log itself failing goes to standard error (a headless node's BBS
// keeps it), once until it works again.
TEST_F(ActivityLogTest, AFailingLogIsReportedOnStandardErrorOnce) {
    OpenLogFiles(false);
    LogWrite("first\n");
    std::remove("calls.log");
    ASSERT_EQ(mkdir("calls.log", 0755), 0);
    testing::internal::CaptureStderr();
    LogWrite("lost\n");
    LogWrite("lost too\n");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Error: the activity log " + std::filesystem::current_path().string() +
                        "/calls.log cannot be written: Is a directory\n");
    rmdir("calls.log");
    LogWrite("back\n");
    CloseLogFiles();
    EXPECT_EQ(ReadBytes("calls.log"), "back\r\n");
}

}  // namespace
