// The player file at 10,000 and 100,000 players: opening it for the
// last-added caller, a monthly reset, the ranking load and a merged write;
// how the times grow (linear), the read calls made and the peak memory.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/score_board.h"
#include "platform/files.h"
#include "players/player_file.h"
#include "state/door_state.h"
#include "state/types.h"

namespace {

// The limit applies to the peak of the whole process, so whatever any row or WritePlayerFile holds
// in memory counts toward it.
constexpr double kMemoryBudgetMb = 32.0;

// Gives 1 to 12, since tm_mon counts from 0.
int ThisMonth() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return local.tm_mon + 1;
}

// Writes Gibb.USR with `players` active players in blocks (never the whole
// file in memory); the last one is "LAST PLAYER".
void WritePlayerFile(int players, int month) {
    // The plain name resolves in the current directory, so main moves to its temporary directory
    // before the first call. An existing file is replaced.
    std::ofstream out("Gibb.USR", std::ios::binary | std::ios::trunc);
    // The 60 bytes match recordsOffset below: the first record follows the head directly, and the
    // bytes not filled in stay zero.
    char head[60] = {};
    PlayerFileHeader header{};
    // 24 is the length of the text without its closing null, which is not copied.
    std::memcpy(header.signature, "Gibbetron v5.3! Users\r\n\x1a", 24);
    header.statsMonth = static_cast<uint8_t>(month);
    header.recordsOffset = 60;
    std::memcpy(head, &header, sizeof header);
    std::strcpy(head + 34, "No One!");
    out.write(head, sizeof head);
    std::vector<PlayerRecord> block;
    block.reserve(1000);
    for (int i = 0; i < players; ++i) {
        PlayerRecord r{};
        if (i == players - 1)
            std::strcpy(r.name, "LAST PLAYER");
        else
            std::snprintf(r.name, sizeof r.name, "PLAYER %d", i);
        std::strcpy(r.bestPuzzle, "None");
        r.active = 1;
        // Spreads the solved counts over 0 to 999 so that file order is not score order: players
        // 0, 1 and 2 get 0, 919 and 838.
        r.solved = static_cast<uint16_t>((i * 7919) % 1000);
        r.failed = static_cast<uint16_t>((i * 104729) % 300);
        r.champScores = static_cast<uint16_t>(i % 17);
        block.push_back(r);
        // The second test writes out a short last block: 1,500 players would go out as 1,000 and
        // then 500.
        if (block.size() == 1000 || i == players - 1) {
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * sizeof(PlayerRecord)));
            block.clear();
        }
    }
}

// Read calls made by this process so far.
long ReadCalls() {
    // Each line is a name and a number. Reading this file is a read call too, so a difference
    // between two results can include the looking itself.
    std::ifstream io("/proc/self/io");
    std::string key;
    long value;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    // Without a counter both readings are -1, and Measure reports 0 reads.
    return -1;
}

// ru_maxrss is in kilobytes on Linux and never falls, so one call at the end covers the whole run.
double PeakMb() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct Figure {
    double ms;
    long reads;  // read calls of one run
};

// The median of five runs of `run`, each after `prepare` (not timed).
Figure Measure(const std::function<void()>& prepare, const std::function<void()>& run) {
    std::vector<double> times;
    long reads = 0;
    for (int i = 0; i < 5; ++i) {
        prepare();
        // Taken after prepare and before the clock starts, so neither the preparation's reads nor
        // the time spent on this lookup enters the figures.
        long before = ReadCalls();
        auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // Overwritten on each pass: the count kept is the last run's, not the median's.
        reads = ReadCalls() - before;
    }
    std::sort(times.begin(), times.end());
    // The middle of five sorted times, so one slow run does not shift it: 5, 5, 6, 9 and 40 give
    // 6.
    return {times[2], reads};
}

// The reset comes first so that it cannot undo the settings. The name is in lower case, while
// WritePlayerFile stores it in capitals.
void StartCall() {
    ResetDoorState();
    door.config.solvePoints = 20;
    door.config.failPoints = 10;
    door.config.champPoints = 5;
    std::strcpy(door.callerName, "last player");
}

// The index into figure is the index into main's sizes: 0 for 10,000 players, 1 for 100,000.
struct Row {
    const char* what;
    Figure figure[2];
};

}  // namespace

int main() {
    const int sizes[2] = {10000, 100000};
    Row rows[] = {{"OpenPlayerFile, last-added caller", {}},
                  {"OpenPlayerFile with the monthly reset", {}},
                  {"ranking load (LoadRanking)", {}},
                  {"block read of every record", {}},
                  {"merged write after another node's reset", {}}};
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/gb53-players-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    std::filesystem::path dir = pattern;
    if (chdir(pattern) != 0) return 1;
    int month = ThisMonth();
    // March gives (3 + 10) % 12 + 1 = 2, and January gives 12.
    int otherMonth = (month + 10) % 12 + 1;  // last month: a reset is due

    for (int s = 0; s < 2; ++s) {
        int players = sizes[s];
        WritePlayerFile(players, month);
        rows[0].figure[s] = Measure([] { StartCall(); }, [] { OpenPlayerFile(); });
        rows[1].figure[s] = Measure(
            [&] {
                // Written anew before each run, because one reset would leave none due for the
                // next.
                WritePlayerFile(players, otherMonth);
                StartCall();
            },
            [] { OpenPlayerFile(); });
        std::vector<RankEntry> entries;
        // Reads the file as the last reset above left it. The entries outlive each run, so later
        // runs reuse their memory.
        rows[2].figure[s] =
            Measure([] {},
                    [&] {
                        int handle = OpenRankingFile();
                        entries.resize(RankingCapacity(handle));
                        LoadRanking(handle, entries.data(), static_cast<int32_t>(entries.size()));
                        FileClose(handle);
                    });
        // Swapping with an empty vector releases the memory, which clear() would keep.
        std::vector<RankEntry>().swap(entries);
        long long total = 0;
        // A plain pass that holds one record at a time and ranks nothing, to set beside the
        // ranking load.
        rows[3].figure[s] =
            Measure([] {},
                    [&] {
                        int handle = FileOpen("Gibb.USR", kFileRead);
                        PlayerFileHeader header;
                        FileRead(handle, &header, sizeof header);
                        long length = FileLength(handle);
                        PlayerRecordReader reader;
                        StartRecordReader(&reader, handle, RecordsStart(header, length), length);
                        PlayerRecord record;
                        int32_t offset;
                        while (NextPlayerRecord(&reader, &record, &offset))
                            total += PlayerScore(record);
                        EndRecordReader(&reader);
                        FileClose(handle);
                    });
        // The caller opened the file, then another node's reset moved every
        // record: his write finds him again by name.
        rows[4].figure[s] = Measure(
            [&] {
                WritePlayerFile(players, month);
                StartCall();
                OpenPlayerFile();
                door.callerRecord.solved++;
                // The file itself stays put: the remembered position is shifted instead, after the
                // open so that opening cannot overwrite it.
                door.callerRecordPos += 26;
            },
            [] { WriteCallerRecord(); });
        if (total == 42) std::printf(" ");  // keeps the loop's work
    }

    std::printf("player file: median of 5 runs at %d and %d players\n", sizes[0], sizes[1]);
    // The sizes in these headings are fixed text and must change along with the sizes array.
    std::printf("  %-42s %10s %10s %7s %14s\n", "", "10,000", "100,000", "ratio", "reads at 100k");
    // 2 ms against 19 ms prints 9.5x. The tiny minimum keeps a zero time from being divided by.
    for (const Row& row : rows)
        std::printf("  %-42s %8.2fms %8.2fms %6.1fx %14ld\n", row.what, row.figure[0].ms,
                    row.figure[1].ms, row.figure[1].ms / std::max(row.figure[0].ms, 1e-6),
                    row.figure[1].reads);
    std::printf("  (ten times the players: a ratio near 10 is linear growth)\n");
    double peak = PeakMb();
    std::printf("  peak memory %.1f MB, %.2f of the %.0f MB budget\n", peak, peak / kMemoryBudgetMb,
                kMemoryBudgetMb);

    // Leaves the directory before it is removed.
    if (chdir("/") != 0) return 1;
    // With an error code, a failed removal does not throw or change the result.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    // Only memory decides between 0 and 2. The times are for reading, and 1 means a directory step
    // failed.
    return peak <= kMemoryBudgetMb ? 0 : 2;
}
