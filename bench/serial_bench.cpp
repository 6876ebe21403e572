// A 64 KB burst of ANSI screens sent with SendString to a caller on a
// pseudo-terminal, against `cat` moving the same bytes through the same kind
// of pseudo-terminal: both rates, their ratio, and bytes per write call.
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "comm/serial_port.h"
#include "platform/clock.h"
#include "platform/serial_device.h"
#include "state/door_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both sides must move exactly this many bytes, 65,536, since Receive ends the program on any
// other total.
constexpr size_t kBurst = 64 * 1024;
constexpr int kRounds = 15;

// Screens as the door sends them: cursor moves, colour changes, text lines.
std::vector<std::string> Screens() {
    std::vector<std::string> screens;
    size_t total = 0;
    for (int n = 0; total < kBurst; ++n) {
        std::string screen = "\x1b[2J";
        for (int row = 1; row <= 23; ++row) {
            char line[160];
            // The colour digit runs through 0 to 7 with screen and row: screen 2, row 7 gives 9 %
            // 8 = 1, so the sequence holds 31.
            std::snprintf(line, sizeof(line),
                          "\x1b[%d;1H\x1b[0;3%d;40m\xB3 Screen %3d row %2d \x1b[1;33m%s\xB3", row,
                          (n + row) % 8, n, row, "The quick brown fox jumps over the lazy dog.");
            screen += line;
        }
        // The last screen is cut to make the total exact. A full one is 2,042 bytes, so 32 of them
        // make 65,344 and the 33rd keeps only 192.
        if (total + screen.size() > kBurst) screen.resize(kBurst - total);
        total += screen.size();
        screens.push_back(screen);
    }
    return screens;
}

// Reads `expected` bytes from the master: seconds from the first to the last.
double Receive(int master, size_t expected) {
    // A read may return any part of the burst, so the loop adds up the pieces until all have come.
    std::vector<char> buffer(65536);
    size_t got = 0;
    Clock::time_point first{};
    while (got < expected) {
        ssize_t n = read(master, buffer.data(), buffer.size());
        if (n <= 0) break;
        // The clock starts when the first piece has arrived, which leaves out the time the sender,
        // or cat's start, took before it.
        if (got == 0) first = Clock::now();
        got += static_cast<size_t>(n);
    }
    // A short count would give a false rate, so the program ends instead of returning a time.
    if (got != expected) {
        std::fprintf(stderr, "received %zu of %zu bytes\n", got, expected);
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - first).count();
}

void OpenRawPty(int* master, int* slave) {
    if (openpty(master, slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("openpty");
        std::exit(1);
    }
    // Raw mode stops the terminal from echoing or rewriting bytes, so the master sees exactly what
    // was written and the byte count holds.
    termios raw{};
    tcgetattr(*slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(*slave, TCSANOW, &raw);
}

double DoorRound(const std::vector<std::string>& screens, long* writes) {
    int master, slave;
    OpenRawPty(&master, &slave);
    // The link left by the round before must go first, as symlink fails on an existing name. In
    // the first round there is none, and that failure does not matter.
    unlink("COM1");
    if (symlink(ttyname(slave), "COM1") != 0) std::exit(1);
    // Fields set before the reset would not be kept, so it comes first, and OpenPort, which reads
    // them, last.
    ResetDoorState();
    door.comPort = 1;
    door.portSpeed = 1152;
    door.displayMode = 1;
    door.minutesLeft = 60;
    door.startTime = NowSeconds();
    OpenPort();
    double seconds = 0;
    // The reader runs in its own thread because a pseudo-terminal holds only a little unread data;
    // a sender with nobody reading would block.
    std::thread caller([&] { seconds = Receive(master, kBurst); });
    // Taken after OpenPort, so writes made while opening are not counted.
    long before = SerialWriteCalls();
    for (const std::string& screen : screens) SendString(screen.c_str());
    caller.join();
    *writes = SerialWriteCalls() - before;
    // ClosePort still flushes and drains the line, so both ends stay open until it returns.
    ClosePort();
    close(master);
    close(slave);
    return seconds;
}

double CatRound(const char* file) {
    int master, slave;
    OpenRawPty(&master, &slave);
    pid_t child = fork();
    if (child == 0) {
        dup2(slave, 1);
        execlp("cat", "cat", file, static_cast<char*>(nullptr));
        // Reached only when cat could not be started; _exit leaves without running the parent's
        // exit handlers in the child.
        _exit(127);
    }
    double seconds = Receive(master, kBurst);
    waitpid(child, nullptr, 0);
    close(master);
    // The parent's own slave end keeps the terminal alive after cat exits, until the whole burst
    // has been read.
    close(slave);
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    char dir[] = "/tmp/gbbenchXXXXXX";
    // COM1 and burst.bin are relative names, so everything is made inside this fresh directory.
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return 1;
    std::vector<std::string> screens = Screens();
    std::string all;
    for (const std::string& screen : screens) all += screen;
    if (FILE* f = std::fopen("burst.bin", "wb")) {
        std::fwrite(all.data(), 1, all.size(), f);
        std::fclose(f);
    }

    std::vector<double> doorSeconds, catSeconds;
    long writes = 0;
    // The two senders take turns, so a change in the machine's load falls on both.
    for (int round = 0; round < kRounds; ++round) {
        doorSeconds.push_back(DoorRound(screens, &writes));
        catSeconds.push_back(CatRound("burst.bin"));
    }
    // Bytes over seconds over a million: a median of 0.001 s is about 65.5 MB/s.
    double doorRate = kBurst / Median(doorSeconds) / 1e6;
    double catRate = kBurst / Median(catSeconds) / 1e6;
    // DoorRound overwrites the count each time, so this is the last round's. The limit of 1,024
    // bytes allows at most 64 writes.
    double perWrite = static_cast<double>(kBurst) / static_cast<double>(writes);
    std::printf("64 KB burst of %zu screens through a pseudo-terminal (median of %d rounds)\n",
                screens.size(), kRounds);
    std::printf("  door SendString: %8.1f MB/s, %ld write calls, %.0f bytes per write\n", doorRate,
                writes, perWrite);
    std::printf("  cat:             %8.1f MB/s\n", catRate);
    std::printf("  door / cat: %.2f (needs >= 0.50); bytes per write %.0f (needs >= 1024)\n",
                doorRate / catRate, perWrite);
    // rmdir removes only an empty directory, so both names go first.
    unlink("COM1");
    unlink("burst.bin");
    rmdir(dir);
    return doorRate / catRate >= 0.5 && perWrite >= 1024 ? 0 : 1;
}
