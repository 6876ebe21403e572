// CPU time of the real door while it waits, for each kind of wait (title,
// main menu, score board, play with and without a clock, the new puzzle's
// editor, the sysop's chat, the menu with the sysop watching the node from
// another terminal, and a headless node at the menu), as a share of
// one core, beside a loop that sleeps one second a pass measured in the
// same run (the floor); then how soon the door has ended after the caller
// hangs up (the wait woke, the call was closed and the process ended).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::kCaller;
using e2e::kConsole;

constexpr int kWaitSeconds = 8;
constexpr double kBudget = 0.0002;  // 0.02% of one core
constexpr double kHangupBudgetMs = 100;

std::string Players() {
    std::string bytes = e2e::PlayerFileHead();
    for (const char* name : {"ALPHA", "BETA", "GAMMA"}) {
        PlayerRecord r{};
        std::strcpy(r.name, name);
        std::strcpy(r.bestPuzzle, "None");
        r.active = 1;
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return bytes;
}

// A slot file: the puzzle, its champion ALPHA, the seconds allowed.
std::string Slot(const std::string& puzzle, int seconds) {
    std::string lines[] = {"<none>", "12/01/26 at 10:00:00",  puzzle, "ALPHA", "0",  "General",
                           "",       std::to_string(seconds), "9",    "8",     "25", "NONE"};
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

// CPU share of `pid` over kWaitSeconds.
double Share(pid_t pid) {
    double before = e2e::CpuSeconds(pid);
    Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kWaitSeconds));
    double cpu = e2e::CpuSeconds(pid) - before;
    return cpu / std::chrono::duration<double>(Clock::now() - start).count();
}

double FloorShare() {
    pid_t child = fork();
    if (child == 0) {
        for (;;) sleep(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    double share = Share(child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return share;
}

struct Kind {
    const char* name;
    bool headless;
    bool watched;  // `gb53setup watch` shows the node's screen meanwhile
    // Brings the door to the wait; false when a screen did not come.
    std::function<bool(e2e::Door&)> reach;
};

bool Keys(e2e::Door& door, e2e::Which which, const std::string& keys, const std::string& until) {
    if (!keys.empty()) door.SendKeys(which, keys);
    if (!door.WaitForText(which, until, 20000)) {
        std::printf("no \"%s\" after \"%s\"\n%s", until.c_str(), keys.c_str(),
                    door.ScreenText(which).c_str());
        return false;
    }
    door.WaitIdle();
    return true;
}

bool AtMenu(e2e::Door& door) {
    return door.PassStartScreens(kCaller);
}

bool AtGuess(e2e::Door& door) {
    return AtMenu(door) && Keys(door, kCaller, "6", "ENTER=Puzzle #") &&
           Keys(door, kCaller, "\r", "Press RETURN - Q To Quit") &&
           Keys(door, kCaller, "\r", "Guess Letter:");
}

}  // namespace

int main() {
    std::vector<Kind> kinds = {
        {"title", false, false,
         [](e2e::Door& door) { return Keys(door, kCaller, "", "Press RETURN:"); }},
        {"main menu", false, false, AtMenu},
        {"main menu, watched", false, true, AtMenu},
        {"score board", false, false,
         [](e2e::Door& door) {
             return AtMenu(door) && Keys(door, kCaller, "3", "-Press Any Key");
         }},
        {"play, no clock", false, false, AtGuess},
        {"play, with a clock", false, false,
         [](e2e::Door& door) {
             door.WriteFile("champ1", Slot("TIME WILL TELL", 3000));
             return AtGuess(door);
         }},
        {"new puzzle editor", false, false,
         [](e2e::Door& door) {
             door.WriteFile("champ1", Slot("AB", 0));
             return AtGuess(door) && Keys(door, kCaller, "A", "Guess Letter:") &&
                    Keys(door, kCaller, "B", "Congratulations") &&
                    Keys(door, kCaller, "\r", "Enter an acceptable puzzle now");
         }},
        {"sysop chat", false, false,
         [](e2e::Door& door) {
             if (!AtMenu(door)) return false;
             door.SendKey(kConsole, e2e::Key::F10);
             return Keys(door, kCaller, "", "Chat Mode Engaged");
         }},
        {"headless, main menu", true, false, AtMenu},
    };

    double floor = FloorShare();
    std::printf("%-22s %10s %12s %12s\n", "wait", "% of core", "x floor", "hang-up ms");
    std::printf("%-22s %10.4f %12s %12s\n", "sleep(1) loop (floor)", floor * 100, "1.00", "");
    bool ok = true;
    for (const Kind& kind : kinds) {
        e2e::Door door;
        door.CreateConfig({"bbsType=4", "dropFilePath=DOOR.SYS", "bulletinPath=NONE",
                           "ansiBulletinPath=NONE", "puzzleCount=1"});
        door.WriteFile("door.sys", bench::DoorSys());
        door.WriteFile("Gibb.USR", Players());
        door.WriteFile("champ1", Slot("HELLO WORLD", 0));
        e2e::StartOptions options;
        options.callerLine = true;
        options.console = !kind.headless;
        // GB53_BENCH_DOOR names another build of the door to compare with.
        if (const char* other = std::getenv("GB53_BENCH_DOOR")) options.program = other;
        door.Start({"gb53.cfg", "/S"}, options);
        if (!kind.reach(door)) return 1;
        std::unique_ptr<e2e::Terminal> watcher;
        if (kind.watched) {
            watcher = std::make_unique<e2e::Terminal>(
                door.Dir(),
                std::vector<std::string>{GB53SETUP_PATH, "watch", std::to_string(door.Pid())});
            if (!watcher->WaitForText("Enter Choice:", 20000)) return 1;
            watcher->WaitIdle(door.Pid());
        }
        double share = Share(door.Pid());
        Clock::time_point hangup = Clock::now();
        door.HangUp();
        // Until the process has ended: the wait woke, and the call was closed.
        while (door.Running() && Clock::now() - hangup < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - hangup).count();
        int status = door.WaitExit(5000);
        std::printf("%-22s %10.4f %12.2f %12.1f%s\n", kind.name, share * 100,
                    floor > 0 ? share / floor : 0.0, ms, status == 1 ? "" : "  (not status 1)");
        if (share > kBudget || ms > kHangupBudgetMs || status != 1) ok = false;
    }
    std::printf("budget: %.2f%% of a core a wait, hang-up noticed within %.0f ms: %s\n",
                kBudget * 100, kHangupBudgetMs, ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
