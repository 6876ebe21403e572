// CPU time of a /LOCAL door waiting at the main menu for 10 seconds, alone
// and with a sysop watching it, as a share of one core (the door's user + system time over the wall time), set
// against a busy-polling wait of the kind a DOS door runs, measured alike.
#include <poll.h>
#include <sys/wait.h>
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
constexpr int kBusySeconds = 2;
constexpr double kBudget = 0.002;  // 0.2% of one core

using e2e::CpuSeconds;

// A child that polls a quiet pipe without waiting, as a busy loop does, for
// kBusySeconds: its share of one core.
double BusyLoopShare() {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    pid_t child = fork();
    if (child == 0) {
        struct pollfd quiet = {fds[0], POLLIN, 0};
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kBusySeconds + 1);
        while (std::chrono::steady_clock::now() < end) poll(&quiet, 1, 0);
        _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    double cpuBefore = CpuSeconds(child);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kBusySeconds));
    double cpu = CpuSeconds(child) - cpuBefore;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    waitpid(child, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    return cpu / wall;
}

// The door's CPU time over kWaitSeconds of waiting.
void IdleCpu(pid_t pid, double* cpu, double* wall) {
    double cpuBefore = CpuSeconds(pid);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kWaitSeconds));
    *cpu = CpuSeconds(pid) - cpuBefore;
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

    double cpu = 0;
    double wall = 0;
    IdleCpu(door.Pid(), &cpu, &wall);
    // The same wait with the sysop watching from another terminal.
    double watchedCpu = 0;
    double watchedWall = 0;
    {
        e2e::Terminal watcher(door.Dir(), {GB53SETUP_PATH, "watch", std::to_string(door.Pid())});
        if (!watcher.WaitForText("Enter Choice:", 20000)) return 1;
        watcher.WaitQuiet();
        IdleCpu(door.Pid(), &watchedCpu, &watchedWall);
    }
    door.SendKey(e2e::kConsole, e2e::Key::F8);
    int status = door.WaitExit();

    double share = cpu / wall;
    double watchedShare = watchedCpu / watchedWall;
    double busy = BusyLoopShare();
    std::printf(
        "idle door at the main menu: %.4f s CPU in %.1f s = %.3f%% of one core (budget %.1f%%)\n"
        "the same, watched:          %.4f s CPU in %.1f s = %.3f%% of one core\n"
        "busy-polling loop:          %.1f%% of one core\n"
        "idle door / busy loop:      1 : %.0f\n",
        cpu, wall, share * 100, kBudget * 100, watchedCpu, watchedWall, watchedShare * 100,
        busy * 100, share > 0 ? busy / share : 0.0);
    if (status != 0) {
        std::printf("the door ended with status %d instead of 0 after F8\n", status);
        return 1;
    }
    return share <= kBudget && watchedShare <= kBudget ? 0 : 1;
}
