// LeaveDoor: the exit status, the reason's message in the log, the abandoned
// play settled as a failure, and the PCBoard time credit written back.
#include "leave/leave_door.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "log/activity_log.h"
#include "players/player_file.h"
#include "puzzles/puzzle_slot.h"
#include "state/door_state.h"
#include "tests/unit/store_fixture.h"

namespace {

using store_test::ReadBytes;
using store_test::WriteBytes;

// Each case sets up the global door state and files in the parent, then leaves inside a death-test
// child that inherits a copy of that state. What the child changes in memory is lost when it
// exits, so the checks rest on its exit status and on the files it leaves behind, read back by the
// parent.
class LeaveDoorTest : public store_test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::strcpy(door.config.logPath, "calls.log");
        std::strcpy(door.config.bulletinPath, "NONE");
        std::strcpy(door.config.ansiBulletinPath, "NONE");
        // The PCBoard cases override this with 2, the type for which the drop file is rewritten.
        door.config.bbsType = 1;
        door.config.solvePoints = 20;
        door.config.failPoints = 10;
        door.config.champPoints = 5;
        std::strcpy(door.callerName, "SYSOP");
        std::strcpy(door.speedText, "Local");
    }
    // A PCBOARD.SYS of `size` bytes whose credit field at offset 78 holds `credit`.
    static std::string PcboardSys(size_t size, int16_t credit) {
        std::string bytes(size, '\0');
        // A repeating A to Z pattern makes a shifted or overwritten byte show up in a comparison.
        // Sizes below 80 keep the pattern throughout, because the two-byte credit field would not
        // fit.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + i % 26);
        if (size >= 80) {
            // Low byte first: 30 is stored as 1E 00 and -5 as FB FF.
            bytes[78] = static_cast<char>(credit & 0xFF);
            bytes[79] = static_cast<char>((credit >> 8) & 0xFF);
        }
        return bytes;
    }
    static int16_t CreditIn(const std::string& bytes) {
        // The unsigned casts stop sign extension. For FB 00, a signed low byte would widen to
        // FFFFFFFB and swamp the high byte.
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[78]) |
                                    static_cast<uint8_t>(bytes[79]) << 8);
    }
};

// Opens the log, then leaves; runs in a death-test child.
[[noreturn]] void OpenLogAndLeave(int reason) {
    OpenLogFiles(false);
    LeaveDoor(reason);
}

TEST_F(LeaveDoorTest, ExitStatusIsTheReasonAndItsMessageIsLogged) {
    const struct {
        int reason;
        const char* logged;  // nullptr: no message
    } cases[] = {
        {0, nullptr},
        {1, "\t\t\tCarrier Lost!\r\n"},
        {3, "\t\t\tNo Fossil Loaded or Port Unavailable!\r\n"},
        {4, "\t\t\tIncompatible Fossil!\r\n"},
        {5, "\t\t\tError Sending (90 Second Timeout)!\r\n"},
        {7, "\t\t\tCTS/RTS Flow Control Problem!\r\n"},
        {8, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // A log left by the previous reason could satisfy, or spoil, this round's search.
        std::remove("calls.log");
        EXPECT_EXIT(OpenLogAndLeave(c.reason), ::testing::ExitedWithCode(c.reason), "");
        std::string log = ReadBytes("calls.log");
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        } else {
            // Reason messages are recognised by their three leading tabs, so a run without a
            // message must contain no such run of tabs.
            EXPECT_EQ(log.find("\t\t\t"), std::string::npos) << log;
        }
        size_t last = log.rfind("Gibbetron Exited: -- ");
        ASSERT_NE(last, std::string::npos) << log;
        // The first line end after the last exit line must be the final two bytes: in a 100-byte
        // log, at index 98.
        EXPECT_EQ(log.find("\r\n", last), log.size() - 2) << "the end is the last line";
    }
}

TEST_F(LeaveDoorTest, PcboardGetsTheSysopsMinutesBackAtOffset78) {
    door.config.bbsType = 2;
    std::strcpy(door.config.dropFilePath, "PCBOARD.SYS");
    // The expected credit is the old value plus seconds / 60, cut toward zero only after adding.
    // So -5 + 2.5 = -2.5 gives -2, where cutting the minutes first would give -3. 32767 + 2 =
    // 32769 wraps to -32767 in 16 bits.
    const struct {
        const char* what;
        size_t size;
        double chatSeconds;
        int16_t before, after;
        const char* logged;
    } cases[] = {
        {"150 seconds of chat", 128, 150.0, 30, 32, "\t\t\tPCBoard time credit: 2 minutes\r\n"},
        {"no chat: rewritten unchanged", 128, 0.0, 30, 30,
         "\t\t\tPCBoard time credit: 0 minutes\r\n"},
        {"only the first 128 bytes are read", 300, 600.0, -5, 5,
         "\t\t\tPCBoard time credit: 10 minutes\r\n"},
        {"exactly 80 bytes", 80, 61.0, 7, 8, "\t\t\tPCBoard time credit: 1 minutes\r\n"},
        {"wraps as a 16-bit value", 128, 120.0, 32767, -32767,
         "\t\t\tPCBoard time credit: 2 minutes\r\n"},
        {"the sum is cut, not the minutes alone", 128, 150.0, -5, -2,
         "\t\t\tPCBoard time credit: 2 minutes\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("calls.log");
        std::string original = PcboardSys(c.size, c.before);
        WriteBytes("PCBOARD.SYS", original);
        // Set in the parent before the child starts, which is how the child sees it.
        door.sysopCredit = c.chatSeconds;
        EXPECT_EXIT(OpenLogAndLeave(0), ::testing::ExitedWithCode(0), "");
        std::string now = ReadBytes("PCBOARD.SYS");
        // Must stop the case on failure, since the lines below index bytes 78 and 79.
        ASSERT_EQ(now.size(), c.size) << "the file keeps its length";
        EXPECT_EQ(CreditIn(now), c.after);
        // Putting the old credit bytes back lets one comparison cover the rest of the file.
        now[78] = original[78];
        now[79] = original[79];
        EXPECT_EQ(now, original) << "nothing else changes";
        EXPECT_NE(ReadBytes("calls.log").find(c.logged), std::string::npos)
            << ReadBytes("calls.log");
    }
}

TEST_F(LeaveDoorTest, ShortOrMissingPcboardFileIsNeverLengthenedOrCreated) {
    door.config.bbsType = 2;
    std::strcpy(door.config.dropFilePath, "PCBOARD.SYS");
    door.sysopCredit = 300.0;
    // 79 is the boundary: the file holds the credit's low byte but not its high byte.
    for (size_t size : {0, 1, 79}) {
        SCOPED_TRACE(size);
        std::string original = PcboardSys(size, 0);
        WriteBytes("PCBOARD.SYS", original);
        EXPECT_EXIT(OpenLogAndLeave(0), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadBytes("PCBOARD.SYS"), original);
    }
    std::remove("PCBOARD.SYS");
    // The loop's runs also wrote logs, and the last check concerns only the run with no drop file.
    std::remove("calls.log");
    EXPECT_EXIT(OpenLogAndLeave(0), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(store_test::Exists("PCBOARD.SYS"));
    EXPECT_EQ(ReadBytes("calls.log").find("PCBoard"), std::string::npos);
}

TEST_F(LeaveDoorTest, OtherBbsTypesLeaveTheDropFileAlone) {
    door.config.bbsType = 4;
    std::strcpy(door.config.dropFilePath, "PCBOARD.SYS");
    std::string original = PcboardSys(128, 9);
    WriteBytes("PCBOARD.SYS", original);
    // Ten minutes would turn the 9 into 19, so an unwanted write could not go unnoticed.
    door.sysopCredit = 600.0;
    EXPECT_EXIT(OpenLogAndLeave(0), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes("PCBOARD.SYS"), original);
}

// The caller's line drops in the middle of a play of slot 2.
[[noreturn]] void LeaveDuringAPlay() {
    OpenPlayerFile();
    PuzzleSlot slot{};
    // Status 99 differs from the expected 1, so a failed lock cannot pass for a lost carrier.
    if (LockPuzzleSlot(2, &slot) != kSlotPlayable) std::exit(99);
    FreePuzzleSlot(&slot);
    door.missCount = 3;
    OpenLogFiles(false);
    LeaveDoor(kLeaveCarrierLost);
}

TEST_F(LeaveDoorTest, AnAbandonedPlayCountsAsFailedOnce) {
    PuzzleSlot slot{};
    ASSERT_EQ(ReadPuzzleSlot(2, &slot), 1);  // the default slot file
    // This zero baseline is what makes the later "1" mean exactly one added failure.
    EXPECT_STREQ(slot.timesFailed, "0");
    FreePuzzleSlot(&slot);

    EXPECT_EXIT(LeaveDuringAPlay(), ::testing::ExitedWithCode(1), "");

    // The slot is read again from disk because the child's play never touched the parent's copy.
    ASSERT_EQ(ReadPuzzleSlot(2, &slot), 1);
    EXPECT_STREQ(slot.lock, "") << "the lock is released";
    EXPECT_STREQ(slot.timesFailed, "1") << "one more failure, counted once";
    FreePuzzleSlot(&slot);
    PlayerRecord record{};
    int32_t offset = 0;
    char name[] = "SYSOP";
    ASSERT_EQ(FindPlayerRecord(name, &record, &offset), 1);
    EXPECT_EQ(record.failed, 1) << "the caller's record is saved with the failure";
    EXPECT_NE(ReadBytes("calls.log").find("\t\t\tCarrier Lost!\r\n"), std::string::npos);
}

}  // namespace
