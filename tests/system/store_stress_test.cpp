// Many nodes at once on one working directory: forked processes claim and
// release slots, credit champions, record and fail plays, log and write their
// callers' records while some are killed; afterwards nothing is lost or torn.
// The same run again with the nodes on two machines' network views of one
// folder, each with its own cache.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "log/activity_log.h"
#include "platform/files.h"
#include "players/player_file.h"
#include "puzzles/daily_limit.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_log.h"
#include "puzzles/puzzle_slot.h"
#include "tests/two_clients_mount.h"
#include "tests/unit/store_fixture.h"

using store_test::ReadBytes;
using store_test::WriteBytes;

namespace {

constexpr int kNodes = 8;
constexpr int kSlots = 4;
// The run ends once nodes were killed this many times and made this many
// plays, an eighth of them at least between two kills.
constexpr int kKills = 8;
constexpr int kPlays = 320;

// Counts kept by the nodes in shared memory. "Started" is counted before a
// file operation and "done" after it, so a node killed in between leaves the
// file anywhere in [done, started], and never below done.
struct Tally {
    std::atomic<int> started{0};
    std::atomic<int> done{0};
};

struct Shared {
    std::atomic<int> holder[kSlots + 1];  // the pid playing each slot
    std::atomic<int> overlaps;
    std::atomic<int> plays;
    std::atomic<int> ready;     // callers in the player file
    std::atomic<int> stop;      // set when the run is over
    Tally credits[kNodes + 1];  // champScores given to NODEk
    Tally solved[kNodes + 1];
    Tally failed[kNodes + 1];
    Tally slotFailures[kSlots + 1];
    Tally recordedPlays;
    Tally logLines[kNodes + 1];  // each node's own lines in the activity log
    Tally puzzleLogLines;
};

Shared* shared = nullptr;

std::string Slot(int n) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "LAST\r\n12/01/26 at 10:00:00\r\nSTRESS PUZZLE %d\r\nNODE%d\r\n0\r\nTopic %d\r\n"
                  "\r\n60\r\n100\r\n8\r\n25\r\nNONE\r\n",
                  n, n, n);
    return text;
}

// A process that has stopped (gone or a zombie not yet reaped).
bool Stopped(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z';
}

// Where each node runs: its machine's view of the working directory.
std::string nodeFolders[kNodes + 1];

void NodeStarts(int node) {
    if (!nodeFolders[node].empty() && chdir(nodeFolders[node].c_str()) != 0) _exit(3);
    ResetDoorState();
    door.config.puzzleCount = kSlots;
    door.config.solvePoints = 10;
    door.config.failPoints = 5;
    door.config.champPoints = 3;
    std::snprintf(door.config.logPath, sizeof door.config.logPath, "gb53.log");
    std::snprintf(door.config.puzzleLogPath, sizeof door.config.puzzleLogPath, "puzzles.log");
    OpenLogFiles(false);
    std::snprintf(door.callerName, sizeof door.callerName, "node%d", node);
    OpenPlayerFile();
}

// One node's calls: visits of random slots until the run is over.
[[noreturn]] void RunNode(int node) {
    NodeStarts(node);
    // Every caller is in the player file before anyone is credited as a
    // champion (a credit for a name not yet there is given to no one).
    shared->ready++;
    while (shared->ready.load() < kNodes) std::this_thread::yield();
    std::mt19937 random(static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(node));
    int pid = getpid();
    while (shared->stop.load() == 0) {
        int n = 1 + static_cast<int>(random() % kSlots);
        PuzzleSlot slot;
        door.missCount = 0;
        if (ClaimPuzzleSlot(n, &slot) != kSlotPlayable ||
            DailyLimitResult(n, std::atoi(slot.playsPerDay)) == 1 ||
            LockPuzzleSlot(n, &slot) != kSlotPlayable) {
            FreePuzzleSlot(&slot);
            continue;
        }
        int before = 0;
        if (!shared->holder[n].compare_exchange_strong(before, pid)) {
            if (!Stopped(before)) shared->overlaps++;
            shared->holder[n] = pid;
        }
        shared->plays++;
        shared->recordedPlays.started++;
        RecordPlay();
        shared->recordedPlays.done++;
        char line[64];
        std::snprintf(line, sizeof line, "\t\t\tvisit of node %d to slot %d\n", node, n);
        shared->logLines[node].started++;
        LogWrite(line);
        shared->logLines[node].done++;
        if (random() % 4 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
        int champion = std::atoi(slot.champion + 4);
        if (random() % 2 == 0) {
            shared->credits[champion].started++;
            CreditChampion(&slot);
            shared->credits[champion].done++;
            UpdateFailRecord(&slot);
            shared->failed[node].started++;
            door.callerRecord.failed++;
            door.callerRecord.currentRun = 0;
            WriteCallerRecord();
            shared->failed[node].done++;
            door.missCount = 6;
            shared->slotFailures[n].started++;
        } else {
            shared->solved[node].started++;
            door.callerRecord.solved++;
            door.callerRecord.lettersRight += 3;
            WriteCallerRecord();
            shared->solved[node].done++;
            shared->puzzleLogLines.started++;
            AppendToPuzzleLog(slot.puzzle, slot.champion, 0);
            shared->puzzleLogLines.done++;
            door.missCount = 8;
        }
        shared->holder[n] = 0;
        UnlockPuzzleSlot(&slot);
        if (door.missCount == 6) shared->slotFailures[n].done++;
        FreePuzzleSlot(&slot);
    }
    SaveCallerRecord();
    _exit(0);
}

pid_t StartNode(int node) {
    pid_t pid = fork();
    if (pid == 0) RunNode(node);
    return pid;
}

void ExpectWithin(int value, const Tally& tally, const std::string& what) {
    EXPECT_GE(value, tally.done.load()) << what << " lost an update";
    EXPECT_LE(value, tally.started.load()) << what << " counted more than was given";
}

class StoreStressTest : public store_test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(memory, MAP_FAILED);
        shared = new (memory) Shared();
    }
    void TearDown() override {
        munmap(shared, sizeof(Shared));
        shared = nullptr;
        StoreTest::TearDown();
    }
};

// The run and its checks; the nodes work in `folders` in turn (the current
// directory when empty), the checks read the current directory.
void RunNodesAndCheck(const std::vector<std::string>& folders) {
    for (int node = 1; node <= kNodes; node++)
        nodeFolders[node] = folders.empty() ? "" : folders[node % folders.size()];
    for (int n = 1; n <= kSlots; n++) WriteBytes("champ" + std::to_string(n), Slot(n));
    pid_t nodes[kNodes + 1] = {};
    for (int node = 1; node <= kNodes; node++) nodes[node] = StartNode(node);

    // Kill a node now and then, at random moments, and start it again (the
    // same caller calls back).
    // Each kill waits for the nodes to have played on since the last one.
    std::mt19937 random(12345);
    int kills = 0;
    int playsAtKill = 0;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((kills < kKills || shared->plays.load() < kPlays) &&
           std::chrono::steady_clock::now() < giveUp) {
        while (shared->plays.load() < playsAtKill + kPlays / kKills &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
        playsAtKill = shared->plays.load();
        int node = 1 + static_cast<int>(random() % kNodes);
        kill(nodes[node], SIGKILL);
        waitpid(nodes[node], nullptr, 0);
        kills++;
        nodes[node] = StartNode(node);
    }
    shared->stop = 1;
    for (int node = 1; node <= kNodes; node++) {
        int status = 0;
        waitpid(nodes[node], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "node " << node;
    }
    std::printf("%d plays on %d nodes, %d of them killed and started again\n", shared->plays.load(),
                kNodes, kills);
    EXPECT_GE(kills, 5);
    EXPECT_GT(shared->plays.load(), 200) << "too few plays to tell anything";
    EXPECT_EQ(shared->overlaps.load(), 0) << "a slot was played by two nodes at once";

    // Every slot file is whole, still holds its puzzle, and counts its failures.
    for (int n = 1; n <= kSlots; n++) {
        SCOPED_TRACE("slot " + std::to_string(n));
        std::string bytes = ReadBytes("champ" + std::to_string(n));
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 12);
        std::string puzzleLine =
            "\r\nSTRESS PUZZLE " + std::to_string(n) + "\r\nNODE" + std::to_string(n) + "\r\n";
        EXPECT_NE(bytes.find(puzzleLine), std::string::npos);
        PuzzleSlot slot;
        ASSERT_EQ(ReadPuzzleSlot(n, &slot), 1);
        ExpectWithin(std::atoi(slot.timesFailed), shared->slotFailures[n], "timesFailed");
        FreePuzzleSlot(&slot);
    }

    // The player file: one record per caller, each counter within what was given.
    std::string file = ReadBytes("Gibb.USR");
    ASSERT_EQ(file.size(), 60u + kNodes * 114u) << "a caller was added twice or lost";
    PlayerFileHeader header;
    std::memcpy(&header, file.data(), sizeof header);
    EXPECT_EQ(std::memcmp(header.signature, "Gibbetron v5.3! Users", 21), 0);
    EXPECT_EQ(+header.recordsOffset, 60);
    for (int node = 1; node <= kNodes; node++) {
        char name[26];
        std::snprintf(name, sizeof name, "NODE%d", node);
        SCOPED_TRACE(name);
        PlayerRecord record;
        int32_t offset;
        ASSERT_EQ(FindPlayerRecord(name, &record, &offset), 1);
        ExpectWithin(+record.champScores, shared->credits[node], "champScores");
        ExpectWithin(+record.solved, shared->solved[node], "solved");
        ExpectWithin(+record.failed, shared->failed[node], "failed");
        EXPECT_EQ(+record.active, 1);
    }

    // today.usr: the date line and whole pairs, one per recorded play; no
    // caller over the slot's 100 plays.
    std::string today = ReadBytes("today.usr");
    size_t lines = std::count(today.begin(), today.end(), '\n');
    ASSERT_GE(lines, 1u);
    EXPECT_EQ(today.back(), '\n');
    EXPECT_EQ(std::count(today.begin(), today.end(), '\r'), static_cast<long>(lines));
    ExpectWithin(static_cast<int>((lines - 1) / 2), shared->recordedPlays, "today.usr pairs");
    for (int node = 1; node <= kNodes; node++) {
        std::strcpy(door.callerName, ("NODE" + std::to_string(node)).c_str());
        for (int n = 1; n <= kSlots; n++) EXPECT_NE(DailyLimitResult(n, 101), 1);
    }

    // The activity log and the puzzle log: whole lines only, none lost.
    std::string log = ReadBytes("gb53.log");
    for (int node = 1; node <= kNodes; node++) {
        std::string own = "\t\t\tvisit of node " + std::to_string(node) + " to slot ";
        int count = 0;
        for (size_t at = log.find(own); at != std::string::npos; at = log.find(own, at + 1)) {
            count++;
            EXPECT_EQ(log.substr(at + own.size() + 1, 2), "\r\n") << "a torn line at " << at;
        }
        ExpectWithin(count, shared->logLines[node], "log lines of node " + std::to_string(node));
    }
    std::string puzzles = ReadBytes("puzzles.log");
    ASSERT_EQ(puzzles.rfind(" Puzzles Entered ", 0), 0u) << "the heading first";
    EXPECT_EQ(puzzles.find(" Puzzles Entered ", 1), std::string::npos) << "one heading";
    size_t entries = 0;
    for (size_t at = puzzles.find("\"STRESS PUZZLE "); at != std::string::npos;
         at = puzzles.find("\"STRESS PUZZLE ", at + 1)) {
        entries++;
        size_t end = puzzles.find("\r\n", at);
        EXPECT_EQ(end - at, 77u) << "a torn or mixed entry at " << at;
    }
    ExpectWithin(static_cast<int>(entries), shared->puzzleLogLines, "puzzle log entries");

    // The record names one of the puzzles, with a count of at least one.
    FailRecord record;
    ASSERT_EQ(ReadFailRecord(&record), 1);
    EXPECT_EQ(std::strncmp(record.puzzle, "STRESS PUZZLE ", 14), 0);
    EXPECT_GE(std::atoi(record.failCount), 1);
    FreeFailRecord(&record);

    // A node killed while it holds a slot leaves "LOCK"; the next claim
    // clears it (on the other machine's view when there are two).
    pid_t holder = fork();
    if (holder == 0) {
        NodeStarts(1);
        PuzzleSlot slot;
        if (ClaimPuzzleSlot(2, &slot) != kSlotPlayable || LockPuzzleSlot(2, &slot) != kSlotPlayable)
            _exit(1);
        for (;;) pause();
    }
    std::string locked;
    for (int i = 0; i < 500 && locked.find("\r\nLOCK\r\n") == std::string::npos; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        locked = ReadBytes("champ2");
    }
    ASSERT_NE(locked.find("\r\nLOCK\r\n"), std::string::npos);
    nodeFolders[3] = folders.empty() ? "" : folders[0];
    NodeStarts(3);
    PuzzleSlot slot;
    EXPECT_EQ(ClaimPuzzleSlot(2, &slot), kSlotLocked);  // still held
    FreePuzzleSlot(&slot);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    // A network client gives a dead process's locks back a moment later.
    for (int i = 0; i < 200 && !folders.empty() && FileByteHeldElsewhere(kLockSlotInPlay + 2); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ClaimPuzzleSlot(2, &slot), kSlotPlayable);
    EXPECT_STREQ(slot.lock, "");
    FreePuzzleSlot(&slot);
    EXPECT_EQ(ReadBytes("champ2").find("\r\nLOCK\r\n"), std::string::npos);
    EXPECT_NE(ReadBytes("gb53.log").find("\t\t\tCleared stale lock on puzzle #2\r\n"),
              std::string::npos);

    // Nodes killed during a rewrite leave its new file beside the old one;
    // the next rewrite of the same file clears it.
    auto strays = [] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            std::string name = entry.path().filename().string();
            if (name[0] == '.' && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
                count++;
        }
        return count;
    };
    int left = strays();
    std::strcpy(door.callerName, "SWEEPER");
    for (int n = 1; n <= kSlots; n++) {
        ASSERT_EQ(LockPuzzleSlot(n, &slot), kSlotPlayable);
        UnlockPuzzleSlot(&slot);
        FreePuzzleSlot(&slot);
    }
    ASSERT_EQ(ReadFailRecord(&record), 1);
    PuzzleSlot failed = fixtures::ReadSlot(record.enteredBy, record.puzzle, "999999", record.since);
    EXPECT_EQ(UpdateFailRecord(&failed), 1);
    FreeFailRecord(&record);
    std::printf("%d new files of killed rewrites stood before the last rewrites\n", left);
    EXPECT_EQ(strays(), 0);
}

TEST_F(StoreStressTest, NodesSharingOneDirectoryLoseNothing) {
    RunNodesAndCheck({});
}

TEST_F(StoreStressTest, NodesOnTwoMachinesSharingOneFolderLoseNothing) {
    std::string unavailable = fixtures::TwoClientsMount::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    std::string top = std::filesystem::current_path().string();
    std::filesystem::create_directory("folder");
    std::filesystem::create_directory("mount");
    fixtures::TwoClientsMount mount;
    ASSERT_TRUE(mount.Mount(top + "/folder", top + "/mount"));
    std::filesystem::current_path("folder");
    RunNodesAndCheck({mount.View('a'), mount.View('b')});
    std::filesystem::current_path(top);
    mount.Unmount();
}

}  // namespace
