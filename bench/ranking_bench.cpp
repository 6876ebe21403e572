// The three rankings of a call at 1,000,000 active players (and 100,000 for
// the slope), each beside reading Gibb.USR once in the same run: the rank on
// the statistics card (RankText), the score board's first page (the ranking
// loaded, its first ten put in order and their records read) and the
// bulletins (WriteBulletins); then the full sort they replaced. Each runs in
// a child of its own, whose peak memory above its start is reported.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "game/score_board.h"
#include "game/statistics.h"
#include "platform/files.h"
#include "players/bulletins.h"
#include "state/door_state.h"
#include "state/types.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;

// Month 1's Gibb.USR with `players` active records.
void WritePlayers(int players) {
    std::string bytes = fixtures::PlayerFileHead(0, 60, 1);
    bytes.reserve(60 + static_cast<size_t>(players) * sizeof(PlayerRecord));
    for (int i = 0; i < players; ++i) bytes += fixtures::Bytes(bench::SpreadPlayer(i));
    std::ofstream("Gibb.USR", std::ios::binary)
        .write(bytes.data(), static_cast<long>(bytes.size()));
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

void ReadOnce() {
    int handle = FileOpen("Gibb.USR", kFileRead);
    std::vector<char> block(1024 * sizeof(PlayerRecord));
    long sum = 0;
    for (long n; (n = FileRead(handle, block.data(), block.size())) > 0;) sum += block[n - 1];
    FileClose(handle);
    if (sum == 42) std::puts("");
}

void FirstBoardPage() {
    int handle;
    int32_t count;
    RankEntry* ranking = OpenRanking(&handle, &count);
    if (ranking == nullptr) std::exit(1);
    OrderRankingPrefix(ranking, count, 0, 10);
    PlayerRecord record;
    for (int i = 0; i < 10 && i < count; ++i) {
        FileSeek(handle, ranking[i].offset);
        FileRead(handle, &record, sizeof record);
    }
    FileClose(handle);
    delete[] ranking;
}

void RankOnCard() {
    char text[24];
    RankText(text);
}

void Bulletins() {
    WriteBulletins();
}

// The way all three ranked before: every active record, fully sorted.
void FullSort() {
    int handle;
    int32_t count;
    RankEntry* ranking = OpenRanking(&handle, &count);
    if (ranking == nullptr) std::exit(1);
    std::stable_sort(ranking, ranking + count,
                     [](const RankEntry& a, const RankEntry& b) { return a.score > b.score; });
    FileClose(handle);
    delete[] ranking;
}

struct Figure {
    double ms;
    long peakKb;
};

// Median milliseconds of `op` over kRuns, and its peak memory above the
// child's start, in a child of its own.
Figure Measure(void (*op)()) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::exit(1);
    pid_t child = fork();
    if (child == 0) {
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts here
        long start = StatusKb("VmHWM:");
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            Clock::time_point t = Clock::now();
            op();
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        }
        std::sort(times.begin(), times.end());
        Figure f{times[kRuns / 2], StatusKb("VmHWM:") - start};
        if (write(pipeFds[1], &f, sizeof f) != sizeof f) _exit(1);
        _exit(0);
    }
    Figure f{};
    if (read(pipeFds[0], &f, sizeof f) != sizeof f) std::exit(1);
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return f;
}

}  // namespace

int main() {
    char dir[] = "/tmp/gbrankXXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return 1;
    ResetDoorState();
    door.config.solvePoints = 10;
    door.config.failPoints = 3;
    door.config.champPoints = 5;
    std::strcpy(door.config.bulletinPath, "bull.txt");
    std::strcpy(door.config.ansiBulletinPath, "bull.ans");
    std::strcpy(door.callerRecord.name, "PLAYER 500000");
    door.callerRecord.active = 1;
    door.callerRecord.solved = 500;
    door.callerRecordPos = 0;

    struct Row {
        const char* name;
        void (*op)();
    } rows[] = {{"read Gibb.USR once", ReadOnce},
                {"statistics: RankText", RankOnCard},
                {"score board: first page", FirstBoardPage},
                {"bulletins: WriteBulletins", Bulletins},
                {"(before) full sort", FullSort}};
    bool ok = true;
    double at[2][5] = {};
    const int sizes[2] = {100000, 1000000};
    for (int s = 0; s < 2; ++s) {
        WritePlayers(sizes[s]);
        ReadOnce();  // in the page cache, as for a node that just read it
        std::printf("%d players:\n", sizes[s]);
        for (int r = 0; r < 5; ++r) {
            Figure f = Measure(rows[r].op);
            at[s][r] = f.ms;
            double ratio = f.ms / at[s][0];
            std::printf("  %-27s %8.1f ms %6.2fx the read  peak +%6.1f MB\n", rows[r].name, f.ms,
                        ratio, f.peakKb / 1024.0);
            if (s == 1 && r >= 1 && r <= 3 && (ratio > 3.0 || f.peakKb > 16 * 1024)) ok = false;
        }
    }
    std::printf("1,000,000 against 100,000:");
    for (int r = 0; r < 5; ++r) std::printf(" %s %.1fx;", rows[r].name, at[1][r] / at[0][r]);
    std::printf("\ngoal (each within 3x the read, peak below 16 MB): %s\n", ok ? "met" : "NOT met");
    for (const char* name : {"Gibb.USR", "Gibb.LCK", "bull.txt", "bull.ans"}) unlink(name);
    if (chdir("/") == 0) rmdir(dir);
    return ok ? 0 : 1;
}
