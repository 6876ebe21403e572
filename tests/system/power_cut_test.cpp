// Power cuts during every kind of save, on a file system (tests/powercut)
// that keeps only what was synced: the power goes after each step in turn,
// and afterwards every file holds its old content or its new one, never a
// torn or empty one; with no cut, the new content has lasted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "players/player_file.h"
#include "puzzles/puzzle_slot.h"
#include "state/door_state.h"
#include "tests/fixtures.h"
#include "tests/unit/store_fixture.h"

namespace {

using store_test::ReadBytes;
using store_test::WriteBytes;

// Runs the door's real save code on the power-cut file system, mounted on a temporary folder by a
// child process. The fixture makes that folder the working directory, so the relative file names
// of the save code land on it. Each test hands CutEveryStep the files to watch, a setup that
// writes the old content and a save that changes it. CutEveryStep learns the new content from an
// uncut run, then repeats setup and save with the cut one step later each time until a save gets
// through. The tests share the global `door`, which SetUp resets.
class PowerCut : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "/dev/fuse is missing";
        char pattern[] = "/tmp/gb53-powercut-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mount_ = pattern;
        struct stat outside;
        // The device number before mounting, to tell the mounted folder from the plain one below.
        ASSERT_EQ(stat(mount_.c_str(), &outside), 0);
        server_ = fork();
        if (server_ == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execl(POWERCUT_FS_PATH, POWERCUT_FS_PATH, mount_.c_str(), nullptr);
            // Reached only if the exec failed; _exit ends the child without running the test
            // program's own clean-up a second time.
            _exit(127);
        }
        // Mounted when the folder is another device holding the control file.
        for (int i = 0; i < 400; i++) {
            struct stat inside;
            if (stat((mount_ + "/.powercut").c_str(), &inside) == 0 &&
                inside.st_dev != outside.st_dev)
                break;
            // 400 tries 5 ms apart give the mount about two seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        previous_ = std::filesystem::current_path();
        // Must come after the mount: a process that entered earlier would stay in the plain folder
        // underneath.
        std::filesystem::current_path(mount_);
        // Stops the test here if the wait ran out, before anything is written to the ordinary
        // disk.
        ASSERT_TRUE(store_test::Exists(".powercut")) << "the power-cut file system did not mount";
        ResetDoorState();
        door.config.puzzleCount = 25;
        door.config.solvePoints = 20;
        door.config.failPoints = 10;
        door.config.champPoints = 5;
        WriteBytes("Gibb.LCK", "");
        // Makes the lock file last, so that it is still there after every "reboot".
        Control("sync");
    }
    void TearDown() override {
        // Leaves the mount first, as a working directory inside it would keep it busy. TearDown
        // also runs after a skipped or failed SetUp, so each part checks how far that got.
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        // The check matters: server_ is -1 if there was no fork or it failed, and kill with -1
        // signals every process it may.
        if (server_ > 0) {
            kill(server_, SIGTERM);  // it unmounts as it ends
            int status;
            waitpid(server_, &status, 0);
            // Detaches a mount the server left behind; the folder can be removed only once nothing
            // is mounted on it.
            umount2(mount_.c_str(), MNT_DETACH);
        }
        if (!mount_.empty()) rmdir(mount_.c_str());
    }

    void Control(const std::string& command) {
        int fd = open(".powercut", O_WRONLY);
        ASSERT_GE(fd, 0);
        // The command must go out in one write, because the file system reads each write as a
        // command of its own.
        ASSERT_EQ(write(fd, command.data(), command.size()), static_cast<ssize_t>(command.size()))
            << command;
        close(fd);
    }
    bool PowerWent() {
        return ReadBytes(".powercut").find("cut 1") != std::string::npos;
    }
    // Every file but the lock file removed, and that state made to last.
    void Clear() {
        // The removals last only from the caller's next "sync". The control file does not show up
        // in the listing.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (entry.path().filename() != "Gibb.LCK") std::filesystem::remove(entry.path());
    }

    // Runs `save` after `setup`, first whole to learn the new content of
    // `files`, then with the power cut after each step in turn.
    void CutEveryStep(const std::vector<std::string>& files, const std::function<void()>& setup,
                      const std::function<void()>& save) {
        std::map<std::string, std::string> before, after;
        Clear();
        setup();
        for (const std::string& f : files) before[f] = ReadBytes(f);
        save();
        for (const std::string& f : files) after[f] = ReadBytes(f);
        // If old and new content were the same, the comparisons below could not tell a finished
        // save from a lost one.
        for (const std::string& f : files) ASSERT_NE(before[f], after[f]) << f << " did not change";
        // A save of 5 steps is cut for step 0 to 4; with step 5 it runs whole, must have lasted,
        // and ends the loop.
        for (int step = 0; step < 500; step++) {
            SCOPED_TRACE("power cut after step " + std::to_string(step));
            Control("reboot");
            Clear();
            setup();
            // Setup's result becomes the lasting old content. Arming comes after it, so only the
            // steps of the save are counted.
            Control("sync");
            Control("arm " + std::to_string(step));
            save();
            // Asked before "reboot", which clears the mark.
            bool cut = PowerWent();
            // Needed without a cut too: it drops whatever the save did not sync, so the files read
            // next are what really lasted.
            Control("reboot");
            for (const std::string& f : files) {
                std::string now = ReadBytes(f);
                if (cut)
                    EXPECT_TRUE(now == before[f] || now == after[f])
                        << f << ": " << now.size() << " bytes, neither the old " << before[f].size()
                        << " nor the new " << after[f].size();
                else
                    EXPECT_EQ(now, after[f]) << f << " was not synced";
            }
            if (HasFailure() || !cut) {
                // One write and one sync are two steps, so the first uncut run cannot come before
                // step 2.
                EXPECT_GE(step, 2) << "a save writes and syncs at the least";
                return;
            }
        }
        ADD_FAILURE() << "the save never ran to its end";
    }

    void Caller(const char* name) {
        std::snprintf(door.callerName, sizeof door.callerName, "%s", name);
    }

    std::string mount_;
    std::filesystem::path previous_;
    pid_t server_ = -1;
};

// Records follow the head in the order given. `statsMonth` goes into the head, so a test can make
// the file look a month old.
std::string Players(int statsMonth, const std::vector<PlayerRecord>& records) {
    std::string bytes = fixtures::PlayerFileHead(0, 60, statsMonth);
    for (const PlayerRecord& r : records) bytes += fixtures::Bytes(r);
    return bytes;
}

PlayerRecord Scored(const char* name, int solved) {
    PlayerRecord r = fixtures::NewPlayer(name);
    r.solved = static_cast<uint16_t>(solved);
    return r;
}

TEST_F(PowerCut, TheSlotAfterALoss) {
    fixtures::SlotLines slot;
    slot.puzzle = "HELLO WORLD";
    slot.champion = "ALPHA";
    slot.timesFailed = "4";
    slot.lock = "LOCK";
    CutEveryStep(
        {"champ1"}, [&] { WriteBytes("champ1", slot.Bytes()); },
        [] {
            PuzzleSlot read;
            ASSERT_EQ(ReadPuzzleSlot(1, &read), 1);
            door.currentSlot = 1;
            // Six misses stand for a lost game, which the unlock counts in the slot.
            door.missCount = 6;
            UnlockPuzzleSlot(&read);
        });
}

TEST_F(PowerCut, AWinnersNewPuzzle) {
    fixtures::SlotLines slot;
    slot.puzzle = "HELLO WORLD";
    slot.champion = "ALPHA";
    slot.lock = "LOCK";
    CutEveryStep(
        {"champ2"}, [&] { WriteBytes("champ2", slot.Bytes()); },
        [] {
            PuzzleSlot read;
            ASSERT_EQ(ReadPuzzleSlot(2, &read), 1);
            door.currentSlot = 2;
            door.missCount = 0;
            // Five lines change and the unlock comes last. Since the file must equal the old or
            // the new one as a whole, a cut may not leave, say, the new puzzle with the old
            // champion.
            SetSlotLine(&read, kLastPuzzleLine, "HELLO WORLD");
            SetSlotLine(&read, kEnteredAtLine, "12/25/26 at 10:00:00");
            SetSlotLine(&read, kPuzzleLine, "A NEW PUZZLE");
            SetSlotLine(&read, kChampionLine, "SYSOP");
            SetSlotLine(&read, kTimesFailedLine, "0");
            UnlockPuzzleSlot(&read);
        });
}

TEST_F(PowerCut, ANewPlayer) {
    CutEveryStep(
        {"Gibb.USR"}, [] { WriteBytes("Gibb.USR", Players(0, {fixtures::NewPlayer("ALPHA")})); },
        [&] {
            // This name is not in the file, so opening it has to add a record.
            Caller("NEWBIE");
            OpenPlayerFile();
        });
}

TEST_F(PowerCut, ARecordUpdate) {
    CutEveryStep(
        {"Gibb.USR"},
        [&] {
            WriteBytes("Gibb.USR", Players(0, {Scored("ALPHA", 1), Scored("SYSOP", 2)}));
            Caller("SYSOP");
            // Opened in setup, so its steps are synced before the cut is armed and only the
            // record's write is tested.
            OpenPlayerFile();
        },
        [] {
            door.callerRecord.solved = 7;
            door.callerRecord.lettersRight = 40;
            WriteCallerRecord();
        });
}

TEST_F(PowerCut, TheMonthlyReset) {
    struct tm now {};
    time_t seconds = time(nullptr);
    localtime_r(&seconds, &now);
    // tm_mon counts from 0, so it is already last month's number counted from 1: in March it is 2,
    // February. January gives 0 and becomes 12.
    int lastMonth = now.tm_mon == 0 ? 12 : now.tm_mon;
    CutEveryStep(
        {"Gibb.USR"},
        [&] {
            WriteBytes("Gibb.USR", Players(lastMonth, {Scored("ALPHA", 3), Scored("BETA", 5),
                                                       Scored("SYSOP", 5), Scored("GAMMA", 0)}));
        },
        [&] {
            // SYSOP is already in the file, so the change comes from the month in the head and not
            // from an added player.
            Caller("SYSOP");
            OpenPlayerFile();
        });
}

TEST_F(PowerCut, AConfigurationSet) {
    auto setup = [](const std::vector<const char*>& args) {
        std::vector<char*> argv = {const_cast<char*>(GB53SETUP_PATH)};
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        pid_t child = fork();
        if (child == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // The raw wait status: 0 only if the program exited normally with code 0.
        return status;
    };
    CutEveryStep(
        {"gb53.cfg"},
        [&] {
            ASSERT_EQ(setup({"config", "create", "gb53.cfg", "bbsName=Old Board"}), 0);
        },
        [&] {
            // The status is not checked here, since a cut may make the program fail; only the file
            // it leaves counts.
            setup({"config", "set", "gb53.cfg", "bbsName=New Board", "puzzleCount=7"});
        });
}

}  // namespace
