// The score board with 100,000 active players, and with 10,000 for the ratio:
// milliseconds from the caller's key to the page on his screen, end to end
// through the real door on an ANSI caller's line (the high page after '3',
// the first page of rows after the next key), and the ranking step alone in
// this process.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "game/score_board.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

// The exit status holds two medians of the 100,000-player run against this limit: the high page
// and the first rows. The maxima and the ranking time are only printed.
constexpr double kBudgetMs = 200.0;
// An odd count gives Median a true middle: of seven sorted times it takes index 3, the fourth.
constexpr int kRuns = 7;

double MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// This month's Gibb.USR with `players` active records and the caller JANE
// DOE in the middle.
std::string LargePlayerFile(int players) {
    std::string bytes = e2e::PlayerFileHead();
    // The reservation only saves regrowing the string while records are appended; the contents
    // don't depend on it.
    bytes.reserve(60 + players * sizeof(PlayerRecord));
    for (int i = 0; i < players; ++i) {
        PlayerRecord r = bench::SpreadPlayer(i);
        // With 10,000 players this is record 5,000. The whole name field is zeroed first, so
        // nothing of the longer spread name stays behind the new one in the file's bytes.
        if (i == players / 2) {
            std::memset(r.name, 0, sizeof r.name);
            std::strcpy(r.name, "JANE DOE");
        }
        bytes += fixtures::Bytes(r);
    }
    return bytes;
}

// Takes a copy, so the caller's order survives the sort. The list must not be empty, since the
// middle element is read unconditionally.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    int32_t count = 0;
    double highPage = 0;  // key '3' to the high page, median
    double highPageMax = 0;
    double firstRows = 0;  // next key to the first ten rows, median
    double firstRowsMax = 0;
    double ranking = 0;  // open, reserve and LoadRanking in this process
};

// Starts an ANSI caller on a DORINFO1.DEF line and brings him to the menu.
bool StartCaller(e2e::Door& gb53, int players) {
    gb53.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF", "solvePoints=20", "failPoints=10",
                       "champPoints=5"});
    std::string drop;
    // JANE and DOE here must match the name LargePlayerFile puts in the middle record.
    for (const char* line : {"TEST BBS", "JANE", "DOE", "COM1", "38400 BAUD,N,8,1", "0", "JANE",
                             "DOE", "SOMEWHERE", "2", "100", "60", "-1"})
        drop += std::string(line) + "\r\n";
    gb53.WriteFile("DORINFO1.DEF", drop);
    gb53.WriteFile("Gibb.USR", LargePlayerFile(players));
    e2e::StartOptions options;
    options.callerLine = true;
    gb53.Start({"gb53.cfg", "/TEST"}, options);
    if (!gb53.WaitForText(e2e::kCaller, "Press RETURN:", 20000)) {
        std::fprintf(stderr, "%s\n", gb53.ScreenText(e2e::kCaller).c_str());
        return false;
    }
    gb53.WaitIdle();
    gb53.SendKeys(e2e::kCaller, "\r");
    if (!gb53.WaitForText(e2e::kCaller, "User Name:", 20000)) return false;
    gb53.WaitIdle();
    gb53.SendKeys(e2e::kCaller, "\r");
    return true;
}

bool Measure(int players, Figures* f) {
    e2e::Door gb53;
    if (!StartCaller(gb53, players)) return false;
    std::vector<double> high;
    std::vector<double> rows;
    for (int run = 0; run < kRuns; ++run) {
        // Each run has to begin at the menu; the 'q' that ends the previous run leads back to it.
        if (!gb53.WaitForText(e2e::kCaller, "Enter Choice:", 20000)) return false;
        gb53.WaitIdle();
        // The clock starts after WaitIdle, so settling time from the previous screen is not
        // counted.
        auto start = std::chrono::steady_clock::now();
        gb53.SendKeys(e2e::kCaller, "3");
        if (!gb53.WaitForText(e2e::kCaller, "-Press Any Key-", 20000)) return false;
        high.push_back(MillisSince(start));
        gb53.WaitIdle();
        start = std::chrono::steady_clock::now();
        gb53.SendKeys(e2e::kCaller, " ");
        // The two prompts differ in the space after "Key", so neither wait can be satisfied by the
        // other page's prompt.
        if (!gb53.WaitForText(e2e::kCaller, "-Press Any Key - (Q) to quit-", 20000)) return false;
        rows.push_back(MillisSince(start));
        gb53.WaitIdle();
        gb53.SendKeys(e2e::kCaller, "q");
        // The old prompt must be off the screen, or the next run's wait for it could succeed at
        // once and record a time far too short.
        gb53.WaitForTextGone(e2e::kCaller, "(Q) to quit", 20000);
    }
    f->highPage = Median(high);
    f->highPageMax = *std::max_element(high.begin(), high.end());
    f->firstRows = Median(rows);
    f->firstRowsMax = *std::max_element(rows.begin(), rows.end());

    char here[4096];
    // The ranking file is opened without a path, so this process moves into the door's folder to
    // read the same players. The working folder belongs to the whole process, hence the return to
    // it at the end.
    if (getcwd(here, sizeof here) == nullptr || chdir(gb53.Dir().c_str()) != 0) return false;
    ResetDoorState();
    // These points repeat the solvePoints, failPoints and champPoints given in StartCaller; change
    // them together, or the two rankings score differently.
    door.config.solvePoints = 20;
    door.config.failPoints = 10;
    door.config.champPoints = 5;
    std::vector<double> ranking;
    for (int run = 0; run < kRuns; ++run) {
        // The timed stretch covers opening, sizing and zeroing the entries, loading and closing.
        // Freeing the vector comes after the time is taken.
        auto start = std::chrono::steady_clock::now();
        int handle = OpenRankingFile();
        std::vector<RankEntry> entries(RankingCapacity(handle));
        f->count = LoadRanking(handle, entries.data(), static_cast<int32_t>(entries.size()));
        FileClose(handle);
        ranking.push_back(MillisSince(start));
    }
    f->ranking = Median(ranking);
    // The door stays up during the in-process timing and is sent away only now, through its own
    // menu and confirmation.
    gb53.SendKeys(e2e::kCaller, "7");
    gb53.WaitForText(e2e::kCaller, "Return To BBS", 20000);
    gb53.SendKeys(e2e::kCaller, "Y");
    gb53.WaitExit();
    return chdir(here) == 0;
}

}  // namespace

int main() {
    Figures small;
    Figures large;
    // A failure with 10,000 players skips the larger run. Exit status 1 means a screen never came,
    // 2 that a median was over budget, 0 that both were within it.
    if (!Measure(10000, &small) || !Measure(100000, &large)) {
        std::fprintf(stderr, "the door did not show the score board\n");
        return 1;
    }
    std::printf("score board on an ANSI caller's line (median of %d runs, max in brackets)\n",
                kRuns);
    for (const Figures* f : {&small, &large}) {
        std::printf(
            "  %6d active: key '3' to the high page %.1f ms (%.1f), %.2f of the %.0f ms "
            "budget; next key to the first rows %.1f ms (%.1f); LoadRanking alone %.1f ms\n",
            f->count, f->highPage, f->highPageMax, f->highPage / kBudgetMs, kBudgetMs, f->firstRows,
            f->firstRowsMax, f->ranking);
    }
    // Ten times the players: 10.00x would be growth in step with the count, 1.00x no growth.
    std::printf("  100,000 against 10,000: high page %.2fx, first rows %.2fx, LoadRanking %.2fx\n",
                large.highPage / small.highPage, large.firstRows / small.firstRows,
                large.ranking / small.ranking);
    return large.highPage <= kBudgetMs && large.firstRows <= kBudgetMs ? 0 : 2;
}
