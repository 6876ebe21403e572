// What the real door sends its caller, counted in write calls: a scripted
// ANSI call (title, statistics card, main menu, score board pages, the card
// again, leaving) run under strace on a pseudo-terminal line. Each screen's
// bytes and writes, the whole call's bytes per write (single-key echoes
// left out), and each screen's write pattern replayed through a
// pseudo-terminal against `cat` sending the same bytes through another.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::kCaller;

constexpr int kReplays = 300;  // each screen sent this many times for its rate

// This month's players: enough for two pages of the score board.
std::string Players(int count) {
    std::string bytes = e2e::PlayerFileHead();
    for (int i = 0; i < count; ++i) {
        PlayerRecord r{};
        std::snprintf(r.name, sizeof r.name, i == 3 ? "JOE CALLER" : "PLAYER %d", i);
        std::strcpy(r.bestPuzzle, "None");
        r.active = 1;
        r.solved = static_cast<uint16_t>(i * 7 % 23);
        r.failed = static_cast<uint16_t>(i % 5);
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return bytes;
}

// One screen: what the door wrote to the line between two reads of the
// caller's keys.
struct Screen {
    std::string name;
    std::vector<long> writes;  // sizes
    long Bytes() const {
        long total = 0;
        for (long n : writes) total += n;
        return total;
    }
};

// The line's writes from strace's log, cut into screens at each read from
// the line (the caller's key).
std::vector<Screen> ReadTrace(const std::string& path, const std::vector<std::string>& names) {
    std::ifstream in(path);
    std::string text;
    std::regex open(R"(openat\(AT_FDCWD, "COM1", [^)]*\) = (\d+))");
    std::regex call(R"((write|read)\((\d+), .*, (\d+)\) += (\d+))");
    std::regex resumed(R"(^(\d+) +<\.\.\. (write|read) resumed>.* = (\d+))");
    std::regex unfinished(R"(^(\d+) +(write|read)\((\d+), .*<unfinished)");
    int lineFd = -1;
    std::vector<Screen> screens(1);
    std::vector<std::pair<int, std::string>> pending;  // pid, "w"/"r" for fd lineFd
    auto take = [&](const std::string& kind, long n) {
        if (kind == "read") {
            if (n > 0 && !screens.back().writes.empty()) screens.emplace_back();
        } else if (n > 0) {
            screens.back().writes.push_back(n);
        }
    };
    while (std::getline(in, text)) {
        std::smatch m;
        if (std::regex_search(text, m, open)) {
            lineFd = std::stoi(m[1]);
        } else if (std::regex_search(text, m, unfinished)) {
            if (std::stoi(m[3]) == lineFd) pending.push_back({std::stoi(m[1]), m[2]});
        } else if (std::regex_search(text, m, resumed)) {
            int pid = std::stoi(m[1]);
            for (size_t i = 0; i < pending.size(); ++i) {
                if (pending[i].first != pid) continue;
                take(pending[i].second, std::stol(m[3]));
                pending.erase(pending.begin() + static_cast<long>(i));
                break;
            }
        } else if (std::regex_search(text, m, call) && std::stoi(m[2]) == lineFd) {
            take(m[1], std::stol(m[4]));
        }
    }
    for (size_t i = 0; i < screens.size(); ++i)
        screens[i].name =
            i < names.size() ? names[i] : std::string("screen ").append(std::to_string(i));
    return screens;
}

void OpenRawPty(int* master, int* slave) {
    if (openpty(master, slave, nullptr, nullptr, nullptr) != 0) std::exit(1);
    termios raw{};
    tcgetattr(*slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(*slave, TCSANOW, &raw);
}

// Reads `expected` bytes from the master: seconds from `start` to the last.
double Receive(int master, size_t expected, Clock::time_point start) {
    std::vector<char> buffer(65536);
    size_t got = 0;
    while (got < expected) {
        ssize_t n = read(master, buffer.data(), buffer.size());
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds until `expected` bytes have come through a raw pty from a child
// that runs `send` with the pty's slave end (and never returns).
template <typename Send>
double ThroughPty(size_t expected, Send send) {
    int master, slave;
    OpenRawPty(&master, &slave);
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) send(slave);
    double seconds = Receive(master, expected, start);
    waitpid(child, nullptr, 0);
    close(master);
    close(slave);
    return seconds;
}

// The screen's writes, kReplays times over, from a child into a pty.
double Replay(const Screen& screen) {
    std::string bytes(65536, 'x');
    return ThroughPty(static_cast<size_t>(screen.Bytes()) * kReplays, [&](int slave) {
        for (int r = 0; r < kReplays; ++r)
            for (long n : screen.writes)
                if (write(slave, bytes.data(), static_cast<size_t>(n)) != n) _exit(1);
        _exit(0);
    });
}

// `cat` sending the same bytes through a pty.
double Cat(const Screen& screen, const std::string& file) {
    {
        std::ofstream out(file, std::ios::binary);
        std::string bytes(static_cast<size_t>(screen.Bytes()) * kReplays, 'x');
        out << bytes;
    }
    return ThroughPty(static_cast<size_t>(screen.Bytes()) * kReplays, [&](int slave) {
        dup2(slave, 1);
        execlp("cat", "cat", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
}

}  // namespace

int main() {
    e2e::Door door;
    door.CreateConfig(
        {"bbsType=4", "dropFilePath=DOOR.SYS", "bulletinPath=NONE", "ansiBulletinPath=NONE"});
    door.WriteFile("door.sys", bench::DoorSys());
    door.WriteFile("Gibb.USR", Players(20));
    std::string trace = door.PathOf("trace.log");
    e2e::StartOptions options;
    options.callerLine = true;
    options.program = "/usr/bin/strace";
    // GB53_BENCH_DOOR names another build of the door to compare with.
    const char* program =
        std::getenv("GB53_BENCH_DOOR") ? std::getenv("GB53_BENCH_DOOR") : GB53_PATH;
    door.Start({"-f", "-qq", "-s", "0", "-e", "trace=openat,read,write", "-o", trace, program,
                "gb53.cfg", "/TEST", "/S"},
               options);

    // Each step: the key, and the text that says its screen is whole.
    struct Step {
        const char* name;
        const char* keys;
        const char* until;
    } steps[] = {
        {"title", "", "Press RETURN:"},
        {"statistics card", "\r", "User Name:"},
        {"main menu", "\r", "Enter Choice:"},
        {"score board: high page", "3", "-Press Any Key"},
        {"score board: page 1", " ", "(Q) to quit"},
        {"score board: page 2", " ", "-Press Any Key-"},
        {"main menu again", " ", "Enter Choice:"},
        {"statistics card again", "2", "User Name:"},
        {"main menu, third", "\r", "Enter Choice:"},
        {"leaving", "7", "Return To BBS"},
        {"farewell", "Y", ""},
    };
    std::vector<std::string> names;
    for (const Step& step : steps) {
        names.push_back(step.name);
        if (*step.keys) door.SendKeys(kCaller, step.keys);
        if (*step.until && !door.WaitForText(kCaller, step.until, 20000)) {
            std::printf("no \"%s\" after %s\n%s", step.until, step.name,
                        door.ScreenText(kCaller).c_str());
            return 1;
        }
        door.WaitIdle();
    }
    int status = door.WaitExit(20000);
    std::vector<Screen> screens = ReadTrace(trace, names);

    long bytes = 0, writes = 0, echoes = 0;
    std::printf("%-26s %7s %7s %9s %14s\n", "screen", "bytes", "writes", "B/write", "replay/cat");
    bool screensOk = true, rateOk = true;
    for (const Screen& screen : screens) {
        long b = screen.Bytes();
        long w = static_cast<long>(screen.writes.size());
        for (long n : screen.writes) {
            if (n == 1) {
                ++echoes;
                b -= 1;
                w -= 1;
            }
        }
        bytes += b;
        writes += w;
        double ratio = 0;
        if (screen.Bytes() > 0) ratio = Cat(screen, door.PathOf("cat.bin")) / Replay(screen);
        std::printf("%-26s %7ld %7zu %9.0f %14.2f\n", screen.name.c_str(), screen.Bytes(),
                    screen.writes.size(), w > 0 ? static_cast<double>(b) / w : 0.0, ratio);
        bool goal = screen.name == "main menu" || screen.name == "score board: page 1" ||
                    screen.name == "statistics card again";
        if (goal && screen.writes.size() > 2) screensOk = false;
        if (screen.Bytes() > 0 && ratio < 0.5) rateOk = false;
    }
    double perWrite = writes > 0 ? static_cast<double>(bytes) / writes : 0;
    std::printf(
        "whole call: %ld bytes in %ld writes (%ld single-byte echoes left out): %.0f bytes a "
        "write (goal >= 1024)\n"
        "menu, score-board page and statistics card in at most 2 writes each: %s\n"
        "every screen's replay at least 0.5 of cat's rate: %s\n",
        bytes, writes, echoes, perWrite, screensOk ? "yes" : "NO", rateOk ? "yes" : "NO");
    if (status != 8) {
        std::printf("the door ended with %d, not 8\n", status);
        return 1;
    }
    return screensOk && rateOk && perWrite >= 1024 ? 0 : 1;
}
