// The score board with 100,000 active players: milliseconds from the caller's
// key '3' to the whole high page on his screen, end to end through the real
// door, and the ranking step alone in this process.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files.h"
#include "players/score_board.h"
#include "state/door_state.h"
#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

constexpr int kPlayers = 100000;
constexpr double kBudgetMs = 200.0;

double MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::string LargePlayerFile() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    std::string bytes(60, '\0');
    PlayerFileHeader h{};
    std::memcpy(h.signature, "Gibbetron v5.3! Users\r\n\x1a", 24);
    h.statsMonth = static_cast<uint8_t>(local.tm_mon + 1);
    h.recordsOffset = 60;
    std::memcpy(&bytes[0], &h, sizeof h);
    std::memcpy(&bytes[34], "No One!", 7);
    bytes.reserve(60 + (kPlayers + 1) * sizeof(PlayerRecord));
    for (int i = 0; i <= kPlayers; ++i) {
        PlayerRecord r{};
        if (i == kPlayers / 2) {
            std::strcpy(r.name, "SYSOP");
        } else {
            std::snprintf(r.name, sizeof r.name, "PLAYER %d", i);
        }
        std::strcpy(r.bestPuzzle, "None");
        r.active = 1;
        r.solved = static_cast<uint16_t>((i * 7919u) % 1000u);
        r.failed = static_cast<uint16_t>((i * 104729u) % 300u);
        r.champScores = static_cast<uint16_t>(i % 17);
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return bytes;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    std::string file = LargePlayerFile();

    // End to end: the door on a console pty, the key '3' at the main menu.
    e2e::Door gb53;
    gb53.CreateConfig({"solvePoints=20", "failPoints=10", "champPoints=5"});
    gb53.WriteFile("Gibb.USR", file);
    gb53.Start({"gb53.cfg", "/LOCAL", "/TEST"});
    if (!gb53.WaitForText(e2e::kConsole, "Press RETURN:", 20000)) return 1;
    gb53.SendKeys(e2e::kConsole, "\r");
    if (!gb53.WaitForText(e2e::kConsole, "User Name:", 20000)) return 1;
    gb53.WaitQuiet(e2e::kConsole);
    gb53.SendKeys(e2e::kConsole, "\r");
    std::vector<double> endToEnd;
    for (int run = 0; run < 7; ++run) {
        if (!gb53.WaitForText(e2e::kConsole, "Enter Choice:", 20000)) return 1;
        gb53.WaitQuiet(e2e::kConsole);
        auto start = std::chrono::steady_clock::now();
        gb53.SendKeys(e2e::kConsole, "3");
        if (!gb53.WaitForText(e2e::kConsole, "-Press Any Key-", 20000)) return 1;
        endToEnd.push_back(MillisSince(start));
        gb53.WaitQuiet(e2e::kConsole);
        gb53.SendKeys(e2e::kConsole, "q");
        gb53.WaitForTextGone(e2e::kConsole, "-Press Any Key-", 20000);
    }

    // In this process: open, reserve and LoadRanking of the same file.
    if (chdir(gb53.Dir().c_str()) != 0) return 1;
    ResetDoorState();
    door.config.solvePoints = 20;
    door.config.failPoints = 10;
    door.config.champPoints = 5;
    std::vector<double> ranking;
    int32_t count = 0;
    for (int run = 0; run < 7; ++run) {
        auto start = std::chrono::steady_clock::now();
        int handle = OpenRankingFile();
        std::vector<RankEntry> entries(RankingCapacity(handle));
        count = LoadRanking(handle, entries.data(), static_cast<int32_t>(entries.size()));
        FileClose(handle);
        ranking.push_back(MillisSince(start));
    }

    double e2e = Median(endToEnd);
    std::printf("score board, %d active players (median of 7 runs)\n", count);
    std::printf(
        "  key '3' to the high page on screen: %.1f ms (max %.1f), %.2f of the %.0f ms "
        "budget\n",
        e2e, *std::max_element(endToEnd.begin(), endToEnd.end()), e2e / kBudgetMs, kBudgetMs);
    std::printf("  LoadRanking alone: %.1f ms, %.2f of the budget\n", Median(ranking),
                Median(ranking) / kBudgetMs);
    return e2e <= kBudgetMs ? 0 : 2;
}
