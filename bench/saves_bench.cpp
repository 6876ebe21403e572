// What keeping the files safe costs, on the real door:
//  - the start of the call that begins a new month with 1,000,000 players
//    (the monthly reset of Gibb.USR, and the caller found), against `cat` of
//    the same file, and the door's peak memory;
//  - a lost play with its saves synced to the disk, against the same play
//    with fsync made a no-op (GB53_NOSYNC_SHIM preloaded).
//   saves_bench [players]    (default 1000000)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Gibb.USR of `count` active players, stamped last month.
std::string LastMonthsPlayers(int count) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    int lastMonth = local.tm_mon == 0 ? 12 : local.tm_mon;
    std::string bytes = fixtures::PlayerFileHead(0, 60, lastMonth);
    bytes.reserve(bytes.size() + static_cast<size_t>(count) * sizeof(PlayerRecord) + 1024);
    for (int i = 0; i < count; i++) bytes += fixtures::Bytes(bench::SpreadPlayer(i));
    bytes += fixtures::Bytes(fixtures::NewPlayer("SYSOP"));
    return bytes;
}

// A copy of `path` beside it, synced (dd conv=fsync): what any rewrite of
// the whole file costs at the least.
double SyncedCopySeconds(const std::string& path) {
    std::string command =
        "dd if='" + path + "' of='" + path + ".copy' bs=1M conv=fsync 2>/dev/null";
    Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    double seconds = Seconds(start);
    unlink((path + ".copy").c_str());
    return seconds;
}

// The file handed to the door on the disk, so that its writing back does
// not fall into a figure.
void Settle(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    fsync(fd);
    close(fd);
}

// The best of three reads of `path` by cat, the file in the page cache.
double CatSeconds(const std::string& path) {
    std::string command = "cat '" + path + "' > /dev/null";
    double best = 1e9;
    for (int i = 0; i < 4; i++) {
        Clock::time_point start = Clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        if (i > 0) best = std::min(best, Seconds(start));
    }
    return best;
}

long PeakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

bool Leave(e2e::Door& door) {
    if (!door.PassStartScreens(kConsole)) return false;
    door.SendKeys(kConsole, "7");
    if (!door.WaitForText(kConsole, "Return To BBS")) return false;
    door.SendKeys(kConsole, "Y");
    return door.WaitExit() == 8;
}

// A call's start: from the door's start to its title.
double StartToTitle(e2e::Door& door, long* peakKb, bool synced = true) {
    e2e::StartOptions options;
    if (!synced) options.env["LD_PRELOAD"] = GB53_NOSYNC_SHIM;
    // GB53_BENCH_DOOR names another build of the door to compare with.
    if (const char* other = std::getenv("GB53_BENCH_DOOR")) options.program = other;
    Clock::time_point start = Clock::now();
    door.Start({"gb53.cfg", "/LOCAL", "/S"}, options);
    if (!door.WaitForText(kConsole, "Champions Write The Next Puzzle", 120000)) return -1;
    double seconds = Seconds(start);
    if (peakKb) *peakKb = PeakKilobytes(door.Pid());
    return Leave(door) ? seconds : -1;
}

bool Keys(e2e::Door& door, const std::string& keys, const std::string& until) {
    door.SendKeys(kConsole, keys);
    return door.WaitForText(kConsole, until);
}

// One lost play from the slot prompt back to it: the slot locked, six
// misses, the champion credited, the record and the slot rewritten.
double LostPlay(bool synced) {
    e2e::Door door;
    door.CreateConfig({"logPath=gb53.log", "puzzleCount=1"});
    door.WriteFile("Gibb.USR", e2e::PlayerFileHead() +
                                   fixtures::Bytes(fixtures::NewPlayer("ALPHA")) +
                                   fixtures::Bytes(fixtures::NewPlayer("SYSOP")));
    fixtures::SlotLines slot;
    slot.puzzle = "QUIZ";
    slot.champion = "ALPHA";
    slot.playsPerDay = "100";
    door.WriteFile("champ1", slot.Bytes());
    e2e::StartOptions options;
    if (!synced) options.env["LD_PRELOAD"] = GB53_NOSYNC_SHIM;
    door.Start({"gb53.cfg", "/LOCAL", "/S"}, options);
    if (!door.PassStartScreens(kConsole)) return -1;
    std::vector<double> plays;
    for (int i = 0; i < 5; i++) {
        if (!Keys(door, "6", "ENTER=Puzzle #1") || !Keys(door, "\r", "Press RETURN - Q To Quit"))
            return -1;
        door.WaitIdle();
        Clock::time_point start = Clock::now();
        if (!Keys(door, "\r", "Guess Letter:")) return -1;
        for (char c : std::string("ABCDE")) {
            door.SendKeys(kConsole, std::string(1, c));
            door.WaitIdle();
        }
        if (!Keys(door, "F", "Press RETURN") || !Keys(door, "\r", "ENTER=Puzzle #1")) return -1;
        plays.push_back(Seconds(start));
        door.SendKeys(kConsole, "Q");
        if (!door.WaitForText(kConsole, "Enter Choice:")) return -1;
        door.WaitIdle();
    }
    door.SendKeys(kConsole, "7");
    door.WaitForText(kConsole, "Return To BBS");
    door.SendKeys(kConsole, "Y");
    door.WaitExit();
    std::sort(plays.begin(), plays.end());
    return plays[plays.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int players = argc > 1 ? std::atoi(argv[1]) : 1000000;
    {
        e2e::Door door;
        door.CreateConfig({"logPath=gb53.log"});
        std::string lastMonth = LastMonthsPlayers(players);
        door.WriteFile("Gibb.USR", lastMonth);
        Settle(door.PathOf("Gibb.USR"));
        double cat = CatSeconds(door.PathOf("Gibb.USR"));
        double copy = SyncedCopySeconds(door.PathOf("Gibb.USR"));
        long peakKb = 0;
        double reset = StartToTitle(door, &peakKb);
        double plain = StartToTitle(door, nullptr);
        door.WriteFile("Gibb.USR", lastMonth);
        Settle(door.PathOf("Gibb.USR"));
        CatSeconds(door.PathOf("Gibb.USR"));
        double unsyncedReset = StartToTitle(door, nullptr, false);
        if (cat <= 0 || reset < 0 || plain < 0 || unsyncedReset < 0) {
            std::fprintf(stderr, "saves_bench: a call did not run\n");
            return 1;
        }
        std::printf("Gibb.USR, %d players: %.1f MB\n", players + 1,
                    static_cast<double>(players + 1) * sizeof(PlayerRecord) / 1e6);
        std::printf("  cat of the file                 %8.3f s   1.00\n", cat);
        std::printf("  dd copy of it, synced           %8.3f s  %5.2f x cat\n", copy, copy / cat);
        std::printf("  new month's call, to its title  %8.3f s  %5.2f x cat   peak %ld KB\n", reset,
                    reset / cat, peakKb);
        std::printf("  the same, fsync a no-op         %8.3f s  %5.2f x cat\n", unsyncedReset,
                    unsyncedReset / cat);
        std::printf("  same month's call, to its title %8.3f s  %5.2f x cat\n", plain, plain / cat);
    }
    double synced = LostPlay(true);
    double unsynced = LostPlay(false);
    if (synced < 0 || unsynced < 0) {
        std::fprintf(stderr, "saves_bench: a play did not run\n");
        return 1;
    }
    std::printf("A lost play (median of 5), RETURN to the slot prompt again:\n");
    std::printf("  fsync a no-op                   %8.3f s   1.00\n", unsynced);
    std::printf("  saves synced                    %8.3f s  %5.2f x\n", synced, synced / unsynced);
    return 0;
}
