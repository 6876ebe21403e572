// How soon the door starts: from fork and exec of a headless node (its
// caller on a pseudo-terminal as standard input) to the title's first byte
// on that terminal, beside fork, exec and exit of /bin/true measured in the
// same run, turn about. Prints the medians and their ratio (goal: within 2).
//
//   start_up_bench [runs] [path of the door]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double TrueOnce() {
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/true", "true", static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
    return Us(Clock::now() - start);
}

// The door to its first byte; -1 when none came.
double DoorOnce(const char* door) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return -1;
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        execl(door, door, "gb53.cfg", static_cast<char*>(nullptr));
        _exit(127);
    }
    struct pollfd p {
        master, POLLIN, 0
    };
    double took = poll(&p, 1, 5000) == 1 ? Us(Clock::now() - start) : -1;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(slave);
    close(master);
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    // The folder is changed to: a door named from here is found again.
    static char absolute[4096];
    const char* door = argc > 2 ? (realpath(argv[2], absolute) ? absolute : argv[2]) : GB53_PATH;
    char pattern[] = "/tmp/gb53-start-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return 1;
    std::string setup = std::string("'") + GB53SETUP_PATH +
                        "' config create gb53.cfg bbsType=1 dropFilePath=DORINFO1.DEF "
                        "logPath=gb53.log >/dev/null && ln -s /dev/fd/0 COM1 && printf "
                        "'TEST BBS\\r\\nJANE\\r\\nDOE\\r\\nCOM1\\r\\n9600 BAUD,N,8,1\\r\\n0\\r\\n"
                        "BOB\\r\\nSMITH\\r\\nSOMEWHERE\\r\\n2\\r\\n100\\r\\n60\\r\\n-1\\r\\n' "
                        "> DORINFO1.DEF";
    if (std::system(setup.c_str()) != 0) return 1;
    std::vector<double> trues;
    std::vector<double> doors;
    for (int i = 0; i < runs; i++) {
        trues.push_back(TrueOnce());
        double d = DoorOnce(door);
        if (d < 0) {
            std::printf("the door sent nothing\n");
            return 1;
        }
        doors.push_back(d);
    }
    double t = Median(trues);
    double d = Median(doors);
    std::printf("door %s, %d runs each, turn about\n", door, runs);
    std::printf("/bin/true, fork to exit:        %8.0f us\n", t);
    std::printf("door, fork to the first byte:   %8.0f us\n", d);
    std::printf("ratio: %.2f (goal at most 2)\n", d / t);
    std::string clean = std::string("rm -rf '") + pattern + "'";
    if (chdir("/") != 0 || std::system(clean.c_str()) != 0) return 1;
    return d / t <= 2 ? 0 : 1;
}
