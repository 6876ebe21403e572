// The statistics card and the bulletins at 1,000,000 active players, end to
// end through the real door on an ANSI caller's line, beside reading
// Gibb.USR once (in this process, from the page cache) in the same run: the
// menu's '2' to the card drawn (its "User Name:" prompt), and the 'Y' that leaves to the
// closing screen's last line (the caller's save, the bulletins' pass and
// their writes). Prints each as a ratio of the read (goal: within 3). Given
// another door, its calls are taken turn about with these and shown beside.
//
//   card_bulletins_bench [players] [other gb53]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "platform/files.h"
#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

constexpr int kRuns = 5;
constexpr double kGoal = 3.0;

double MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// This month's Gibb.USR with `players` active records, JANE DOE in the middle.
std::string LargePlayerFile(int players) {
    std::string bytes = e2e::PlayerFileHead();
    bytes.reserve(60 + static_cast<size_t>(players) * sizeof(PlayerRecord));
    for (int i = 0; i < players; ++i) {
        PlayerRecord r = bench::SpreadPlayer(i);
        if (i == players / 2) {
            std::memset(r.name, 0, sizeof r.name);
            std::strcpy(r.name, "JANE DOE");
        }
        bytes += fixtures::Bytes(r);
    }
    return bytes;
}

double ReadOnceMs(const std::string& path) {
    auto start = std::chrono::steady_clock::now();
    int handle = FileOpen(path.c_str(), kFileRead);
    std::vector<char> block(1024 * sizeof(PlayerRecord));
    long sum = 0;
    for (long n; (n = FileRead(handle, block.data(), block.size())) > 0;) sum += block[n - 1];
    FileClose(handle);
    if (sum == 42) std::puts("");
    return MillisSince(start);
}

struct Call {
    double card = -1;
    double leaving = -1;
};

// One whole call: the caller's own card at the start, the card again from
// the menu, and the way out.
bool OneCall(e2e::Door& gb53, const std::string& program, Call* call) {
    e2e::StartOptions options;
    options.callerLine = true;
    options.program = program;
    gb53.Start({"gb53.cfg", "/TEST"}, options);
    if (!gb53.WaitForText(e2e::kCaller, "Press RETURN:", 60000)) return false;
    gb53.WaitIdle();
    gb53.SendKeys(e2e::kCaller, "\r");
    if (!gb53.WaitForText(e2e::kCaller, "User Name:", 60000)) return false;
    gb53.WaitIdle();
    gb53.SendKeys(e2e::kCaller, "\r");
    if (!gb53.WaitForText(e2e::kCaller, "Enter Choice:", 60000)) return false;
    gb53.WaitIdle();
    auto start = std::chrono::steady_clock::now();
    gb53.SendKeys(e2e::kCaller, "2");
    if (!gb53.WaitForText(e2e::kCaller, "User Name:", 60000)) return false;
    call->card = MillisSince(start);
    gb53.WaitIdle();
    gb53.SendKeys(e2e::kCaller, "\r");
    if (!gb53.WaitForText(e2e::kCaller, "Enter Choice:", 60000)) return false;
    gb53.WaitIdle();
    gb53.SendKeys(e2e::kCaller, "7");
    if (!gb53.WaitForText(e2e::kCaller, "Return To BBS", 60000)) return false;
    gb53.WaitIdle();
    start = std::chrono::steady_clock::now();
    gb53.SendKeys(e2e::kCaller, "Y");
    if (!gb53.WaitForText(e2e::kCaller, "Untie Your Noose!", 60000)) return false;
    call->leaving = MillisSince(start);
    gb53.WaitExit();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int players = argc > 1 ? std::atoi(argv[1]) : 1000000;
    e2e::Door gb53;
    gb53.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF", "solvePoints=20", "failPoints=10",
                       "champPoints=5", "bulletinPath=bull.txt", "ansiBulletinPath=bull.ans"});
    std::string drop;
    for (const char* line : {"TEST BBS", "JANE", "DOE", "COM1", "38400 BAUD,N,8,1", "0", "JANE",
                             "DOE", "SOMEWHERE", "2", "100", "60", "-1"})
        drop += std::string(line) + "\r\n";
    gb53.WriteFile("DORINFO1.DEF", drop);
    gb53.WriteFile("Gibb.USR", LargePlayerFile(players));
    std::string file = gb53.Dir() + "/Gibb.USR";

    // The door under test first; then, given one, the other door.
    std::vector<std::string> programs = {""};
    if (argc > 2) programs.push_back(argv[2]);
    std::vector<double> reads;
    std::vector<std::vector<double>> cards(programs.size()), leavings(programs.size());
    for (int run = 0; run < kRuns; ++run) {
        reads.push_back(ReadOnceMs(file));
        for (size_t p = 0; p < programs.size(); ++p) {
            Call call;
            if (!OneCall(gb53, programs[p], &call)) {
                std::fprintf(stderr, "the call did not go as scripted:\n%s\n",
                             gb53.ScreenText(e2e::kCaller).c_str());
                return 1;
            }
            cards[p].push_back(call.card);
            leavings[p].push_back(call.leaving);
        }
    }
    double read = Median(reads);
    std::printf("%d active players, median of %d calls, turn about with the read\n", players,
                kRuns);
    std::printf("  read Gibb.USR once:                 %8.1f ms\n", read);
    bool met = true;
    for (size_t p = 0; p < programs.size(); ++p) {
        double card = Median(cards[p]);
        double leaving = Median(leavings[p]);
        if (programs.size() > 1) std::printf("  %s:\n", p == 0 ? "this door" : programs[p].c_str());
        std::printf("  statistics card (\'2\' to card):      %8.1f ms  %.2f x the read\n", card,
                    card / read);
        std::printf("  leaving with bulletins ('Y' to end): %7.1f ms  %.2f x the read\n", leaving,
                    leaving / read);
        if (p == 0) met = card / read <= kGoal && leaving / read <= kGoal;
    }
    return met ? 0 : 2;
}
