// CPU time of a /LOCAL door waiting at the main menu for 10 seconds, as a
// share of one core (the door's user + system time over the wall time).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"

namespace {

constexpr int kWaitSeconds = 10;
constexpr double kBudget = 0.002;  // 0.2% of one core

// CPU time of every thread of a process, in seconds, from the scheduler's
// nanosecond counts (finer than the 10 ms ticks of /proc/<pid>/stat).
double CpuSeconds(pid_t pid) {
    double total = 0;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream file(task.path() / "schedstat");
        unsigned long long onCpu = 0;
        if (file >> onCpu) total += static_cast<double>(onCpu) / 1e9;
    }
    return total;
}

}  // namespace

int main() {
    e2e::Door door;
    door.CreateConfig();
    door.Start({"gb53.cfg", "/LOCAL"});
    if (!door.WaitForText(e2e::kConsole, "Press RETURN:", 20000)) return 1;
    door.SendKeys(e2e::kConsole, "\r");
    if (!door.WaitForText(e2e::kConsole, "User Name:", 20000)) return 1;
    door.WaitQuiet(e2e::kConsole);
    door.SendKeys(e2e::kConsole, "\r");
    if (!door.WaitForText(e2e::kConsole, "Enter Choice:", 20000)) return 1;
    door.WaitQuiet(e2e::kConsole);

    double cpuBefore = CpuSeconds(door.Pid());
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kWaitSeconds));
    double cpu = CpuSeconds(door.Pid()) - cpuBefore;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    door.SendKey(e2e::kConsole, e2e::Key::F8);
    int status = door.WaitExit();

    double share = cpu / wall;
    std::printf(
        "idle door at the main menu: %.3f s CPU in %.1f s = %.3f%% of one core (budget %.1f%%; "
        "a busy-polling loop uses 100%%)\n",
        cpu, wall, share * 100, kBudget * 100);
    if (status != 0) {
        std::printf("the door ended with status %d instead of 0 after F8\n", status);
        return 1;
    }
    return share <= kBudget ? 0 : 1;
}
