// Many callers at once on the real door: 1, 4, 16 and 64 nodes in one folder
// with 25 puzzles, each node a door process on its own pseudo-terminal that
// plays whole visits (title, statistics, menu, a slot asked for until one is
// free, a play lost letter by letter, back to the BBS), one caller after
// another. Printed for each count: the claim's latency (the slot number's
// RETURN to the answer, granted or refused) and a guess's (a letter to its
// answer), median and p99, the door's CPU per completed play, plays a second
// and the refused claims a second; then the ratios the door is held to: the
// claim's p99 against the guess's of the same run, and the CPU per play at 64
// nodes against that at 16. Last, the memory of a node at the main menu with
// 64 nodes there (PSS: the pages the nodes share counted in part).
//
//   many_callers_bench [seconds per count] [path of the door]
//
// GB53_BENCH_DEBUG=1 prints what a visit that did not end had been sent.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSlots = 25;
const char* door = GB53_PATH;

struct Figures {
    std::vector<double> claimMs;
    std::vector<double> guessMs;
    double cpuSeconds = 0;
    long plays = 0;
    long refused = 0;
};

std::mutex figuresMutex;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t at = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

void WriteText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// A fresh folder: the puzzles (none solvable by the letters played), the
// nodes' configurations and no players yet.
bool Prepare(const std::string& dir, int nodes) {
    if (!Run("rm -rf '" + dir + "' && mkdir -p '" + dir + "'")) return false;
    for (int n = 1; n <= kSlots; n++) {
        const char* lines[] = {"<none>",
                               "12/01/26 at 10:00:00",
                               "HELLO WORLD",
                               "No Body",
                               "0",
                               "General",
                               "",
                               "0",
                               "9",
                               "8",
                               "25",
                               "NONE"};
        std::string text;
        for (const char* line : lines) text += std::string(line) + "\r\n";
        WriteText(dir + "/champ" + std::to_string(n), text);
    }
    // Each node's caller is on its standard input, as a BBS hands it over.
    if (symlink("/dev/fd/0", (dir + "/COM1").c_str()) != 0) return false;
    for (int node = 1; node <= nodes; node++) {
        std::string name = "node" + std::to_string(node);
        if (!Run(std::string("cd '") + dir + "' && '" + GB53SETUP_PATH + "' config create " + name +
                 ".cfg bbsType=1 dropFilePath=" + name +
                 ".def puzzleCount=25 logPath=gb53.log >/dev/null"))
            return false;
    }
    return true;
}

// One door process on a pseudo-terminal, read for the texts a caller waits for.
struct Visit {
    int master = -1;
    pid_t pid = -1;
    std::string seen;  // what came since the last text waited for

    int slave = -1;  // held open here too, so the master reads no end before the door opens it

    bool Start(int node) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
        slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0) return false;
        std::string config = "node" + std::to_string(node) + ".cfg";
        pid = fork();
        if (pid == 0) {
            setsid();
            if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            execl(door, door, config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid > 0;
    }
    // Reads until nothing has come for `quietMs`: the door is waiting for a
    // key (one sent while it still draws may be taken for type-ahead and dropped).
    void Quiet(int quietMs = 30) {
        struct pollfd p {
            master, POLLIN, 0
        };
        char buffer[8192];
        while (poll(&p, 1, quietMs) > 0) {
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) return;
            seen.append(buffer, static_cast<size_t>(got));
        }
    }
    void Send(const std::string& keys) {
        (void)!write(master, keys.data(), keys.size());
    }
    // Waits for any of `texts`; the index found, -1 on time-out or end.
    const char* waited = "";
    int WaitFor(std::initializer_list<const char*> texts, int timeoutMs = 10000) {
        waited = *texts.begin();
        Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int index = 0;
            for (const char* text : texts) {
                size_t at = seen.find(text);
                if (at != std::string::npos) {
                    seen.erase(0, at + std::strlen(text));
                    return index;
                }
                index++;
            }
            int left = static_cast<int>(Ms(until - Clock::now()));
            if (left <= 0) return -1;
            struct pollfd p {
                master, POLLIN, 0
            };
            if (poll(&p, 1, left) <= 0) continue;
            char buffer[8192];
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) return -1;
            seen.append(buffer, static_cast<size_t>(got));
            all.append(buffer, static_cast<size_t>(got));
        }
    }
    std::string all;  // everything, for GB53_BENCH_DEBUG
    // Ends the process; its CPU seconds, or -1 when it had to be killed.
    double End(bool kill) {
        if (kill) ::kill(pid, SIGKILL);
        for (int i = 0; i < 500; i++) {
            int status = 0;
            struct rusage usage {};
            if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                close(master);
                close(slave);
                if (kill || !WIFEXITED(status)) return -1;
                return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            }
            usleep(10000);
            if (i == 300) ::kill(pid, SIGKILL);
        }
        close(master);
        close(slave);
        return -1;
    }
};

// The letters played: none is in the puzzle.
constexpr char kMisses[] = "QZXJKVMPYBCFGNSTU";

// One caller's visit; true when it played to the end.
bool PlayVisit(int node, long number, Figures* mine) {
    std::string drop = "TEST BBS\r\nJANE\r\nDOE\r\nCOM1\r\n9600 BAUD,N,8,1\r\n0\r\nN" +
                       std::to_string(node) + "\r\nV" + std::to_string(number) +
                       "\r\nSOMEWHERE\r\n2\r\n100\r\n60\r\n-1\r\n";
    WriteText("node" + std::to_string(node) + ".def", drop);
    Visit visit;
    if (!visit.Start(node)) return false;
    std::vector<double> claims;
    std::vector<double> guesses;
    long refused = 0;
    bool played = false;
    // Waits for `text`, then answers `keys` (once the screen is drawn where
    // the door drops type-ahead: the title and the menu).
    auto answer = [&visit](const char* text, const std::string& keys, bool quiet = false) {
        if (visit.WaitFor({text}) != 0) return false;
        if (quiet) visit.Quiet();
        visit.Send(keys);
        return true;
    };
    bool ok = answer("Press RETURN:", "\r", true) && answer("Press RETURN:", "\r", true) &&
              answer("Enter Choice:", "6", true);
    int slot = static_cast<int>((node * 7 + number) % kSlots) + 1;
    while (ok && !played) {
        ok = visit.WaitFor({"Puzzle # to attempt"}) == 0;
        if (!ok) break;
        Clock::time_point asked = Clock::now();
        visit.Send(std::to_string(slot) + "\r");
        int claim = visit.WaitFor({"Press RETURN - Q To Quit", "LOCKED"});
        claims.push_back(Ms(Clock::now() - asked));
        if (claim == 1) {
            refused++;
            slot = slot % kSlots + 1;
            ok = answer("Press RETURN:", "\r");
            continue;
        }
        ok = claim == 0;
        if (ok) visit.Send("\r");
        ok = ok && visit.WaitFor({"Guess Letter:"}) == 0;
        for (const char* letter = kMisses; ok && *letter; ++letter) {
            Clock::time_point sent = Clock::now();
            visit.Send(std::string(1, *letter));
            int shown = visit.WaitFor({"\xe2\x88\x99", "\xf9", "Press RETURN:"});
            guesses.push_back(Ms(Clock::now() - sent));
            ok = shown >= 0;
            played = shown == 2;
            if (played) break;
        }
    }
    if (ok && played) {
        visit.Send("\r");
        ok = answer("Puzzle # to attempt", "Q") && answer("Enter Choice:", "7", true) &&
             answer("Return To BBS", "Y");
    }
    if (!(ok && played) && std::getenv("GB53_BENCH_DEBUG"))
        std::fprintf(stderr, "node %d: no \"%s\" after %zu bytes: %s\n", node, visit.waited,
                     visit.all.size(), visit.all.c_str());
    double cpu = visit.End(!(ok && played));
    if (cpu < 0) return false;
    std::lock_guard<std::mutex> hold(figuresMutex);
    mine->claimMs.insert(mine->claimMs.end(), claims.begin(), claims.end());
    mine->guessMs.insert(mine->guessMs.end(), guesses.begin(), guesses.end());
    mine->cpuSeconds += cpu;
    mine->plays++;
    mine->refused += refused;
    return true;
}

Figures RunNodes(const std::string& dir, int nodes, int seconds) {
    Figures figures;
    if (!Prepare(dir, nodes) || chdir(dir.c_str()) != 0) {
        std::printf("could not prepare %s\n", dir.c_str());
        return figures;
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int node = 1; node <= nodes; node++) {
        threads.emplace_back([node, &stop, &figures] {
            for (long number = 1; !stop.load(); number++) PlayVisit(node, number, &figures);
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (std::thread& t : threads) t.join();
    if (chdir("/") != 0) return figures;
    return figures;
}

// The proportional set size of `pid` in KB (its share of pages it has with
// the other nodes counted in part), or -1.
long PssKb(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/smaps_rollup").c_str(), "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Pss: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// `nodes` callers brought to the main menu at once; their median PSS in KB.
long MenuPss(const std::string& dir, int nodes) {
    if (!Prepare(dir, nodes) || chdir(dir.c_str()) != 0) return -1;
    std::vector<Visit> visits(static_cast<size_t>(nodes));
    bool ok = true;
    for (int node = 1; node <= nodes; node++) {
        WriteText("node" + std::to_string(node) + ".def",
                  "TEST BBS\r\nJANE\r\nDOE\r\nCOM1\r\n9600 BAUD,N,8,1\r\n0\r\nM" +
                      std::to_string(node) + "\r\nCALLER\r\nSOMEWHERE\r\n2\r\n100\r\n60\r\n-1\r\n");
        ok = visits[static_cast<size_t>(node - 1)].Start(node) && ok;
    }
    for (Visit& v : visits) {
        for (const char* text : {"Press RETURN:", "Press RETURN:"}) {
            ok = ok && v.WaitFor({text}) == 0;
            v.Quiet();
            v.Send("\r");
        }
        ok = ok && v.WaitFor({"Enter Choice:"}) == 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> pss;
    for (Visit& v : visits) pss.push_back(static_cast<double>(PssKb(v.pid)));
    for (Visit& v : visits) v.End(true);
    if (chdir("/") != 0 || !ok) return -1;
    return static_cast<long>(Quantile(pss, 0.5));
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 8;
    // The folders are changed to: a door named from here is found again.
    static char absolute[4096];
    if (argc > 2) door = realpath(argv[2], absolute) ? absolute : argv[2];
    signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/gb53-callers-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    std::string top = pattern;
    std::printf("door %s, %d s a count, %u cores\n\n", door, seconds,
                std::thread::hardware_concurrency());
    std::printf("%5s %10s %10s %10s %10s %9s %9s %9s %10s\n", "nodes", "claim p50", "claim p99",
                "guess p50", "guess p99", "claim/gs", "CPU/play", "plays/s", "refused/s");
    double cpuPerPlay16 = 0;
    double cpuPerPlay64 = 0;
    bool fine = true;
    for (int nodes : {1, 4, 16, 64}) {
        Figures f = RunNodes(top + "/n" + std::to_string(nodes), nodes, seconds);
        double claim99 = Quantile(f.claimMs, 0.99);
        double guess99 = Quantile(f.guessMs, 0.99);
        double cpuPerPlay = f.plays > 0 ? f.cpuSeconds * 1000 / static_cast<double>(f.plays) : 0;
        if (nodes == 16) cpuPerPlay16 = cpuPerPlay;
        if (nodes == 64) cpuPerPlay64 = cpuPerPlay;
        double ratio = guess99 > 0 ? claim99 / guess99 : 0;
        std::printf("%5d %8.2fms %8.2fms %8.2fms %8.2fms %9.2f %7.2fms %9.1f %10.1f\n", nodes,
                    Quantile(f.claimMs, 0.5), claim99, Quantile(f.guessMs, 0.5), guess99, ratio,
                    cpuPerPlay, static_cast<double>(f.plays) / seconds,
                    static_cast<double>(f.refused) / seconds);
        if (f.plays == 0) fine = false;
        if (nodes >= 16 && ratio > 1.5) fine = false;
    }
    double cpuRatio = cpuPerPlay16 > 0 ? cpuPerPlay64 / cpuPerPlay16 : 0;
    std::printf("\nCPU per play, 64 nodes against 16: %.2f (goal at most 1.5)\n", cpuRatio);
    std::printf("claim p99 against guess p99 at 16 and 64 nodes: goal at most 1.5\n");
    if (cpuRatio > 1.5) fine = false;
    long pss = MenuPss(top + "/menu", 64);
    std::printf("memory at the main menu, 64 nodes: PSS %ld KB a node (median; goal at most 340)\n",
                pss);
    if (pss < 0 || pss > 340) fine = false;
    Run("rm -rf '" + top + "'");
    std::printf("%s\n", fine ? "within the goals" : "OUTSIDE THE GOALS");
    return fine ? 0 : 1;
}
