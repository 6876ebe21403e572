// The league at full size, on the real gb53setup:
//  - the hub's merge of four boards' packets, against a durable copy of the
//    four packets' bytes (written, synced, renamed, the folder synced);
//  - a board's export, against a durable copy of its Gibb.USR and `cat` of it;
// at 10,000, 30,000 and 100,000 players a board, each reference taken in the
// same run. The merge's time per player shows whether it grows linearly.
//   league_bench [largest [gb53setup]]    (default 100000, this build's)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "league/packet.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
const char* setupPath = GB53SETUP_PATH;
constexpr int kBoards = 4;
constexpr int kRuns = 3;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The least any safe rewrite of these bytes costs: a new file beside the
// target, written, synced, renamed over it and the folder synced.
bool DurableCopy(const std::string& bytes, const std::string& target) {
    std::string part = target + ".part";
    int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
              fsync(fd) == 0;
    close(fd);
    ok = ok && rename(part.c_str(), target.c_str()) == 0;
    int folder = open(fs::path(target).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ok = ok && folder >= 0 && fsync(folder) == 0;
    if (folder >= 0) close(folder);
    return ok;
}

// gb53setup with `arguments` in `folder`, its output thrown away; its time,
// or -1 when it does not exit 0.
double RunSetup(const std::string& folder, const std::vector<std::string>& arguments) {
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(setupPath)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(setupPath, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    double seconds = Seconds(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

struct Month {
    int year;
    int month;
};

Month ThisMonth() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1};
}

// Board `board`'s month of `players` players, as its export would send it.
std::string ScoresPacket(int board, int players, uint64_t serial) {
    LeaguePacket p;
    p.kind = PacketKind::kScores;
    p.league = "BENCH";
    p.season = 1;
    p.from = {99, 1, board, 0};
    p.to = {99, 1, 1, 0};
    p.board = "Board " + std::to_string(board);
    p.year = ThisMonth().year;
    p.month = ThisMonth().month;
    p.serial = serial;
    p.players.reserve(static_cast<size_t>(players));
    for (int i = 0; i < players; i++) {
        PlayerRecord r = bench::SpreadPlayer(i);
        LeaguePlayer pl;
        pl.name = r.name;
        pl.solved = r.solved;
        pl.failed = r.failed;
        pl.champScores = r.champScores;
        pl.bestRun = static_cast<uint32_t>(i % 9);
        pl.lettersRight = i % 5000;
        pl.lettersWrong = i % 700;
        p.players.push_back(pl);
    }
    return PacketText(p);
}

// A hub whose node list holds boards 2 to 5, each packet waiting in its box.
void MakeHub(const std::string& hub, const std::vector<std::string>& packets) {
    fs::remove_all(hub);
    fs::create_directories(hub + "/out");
    std::string cfg =
        "league = BENCH\naddress = 99:1/1\nhub = 99:1/1\nboard = Hub\n"
        "outbound = " +
        hub + "/out\n";
    for (int b = 0; b < kBoards; b++) {
        std::string box = hub + "/box" + std::to_string(b + 2);
        fs::create_directories(box);
        cfg += "node = " + std::to_string(b + 2) + " 99:1/" + std::to_string(b + 2) + " " + box +
               " Board " + std::to_string(b + 2) + "\n";
        WriteFile(box + "/p.gsc", packets[static_cast<size_t>(b)]);
    }
    WriteFile(hub + "/league.cfg", cfg);
    sync();
}

// A member whose Gibb.USR holds `players` active players.
void MakeMember(const std::string& member, int players) {
    fs::remove_all(member);
    fs::create_directories(member + "/out");
    WriteFile(member + "/league.cfg",
              "league = BENCH\naddress = 99:1/2\nhub = 99:1/1\n"
              "board = Two\noutbound = " +
                  member + "/out\ninbound = " + member + "/in\n");
    std::string bytes = fixtures::PlayerFileHead(0, 60, ThisMonth().month);
    bytes.reserve(bytes.size() + static_cast<size_t>(players) * sizeof(PlayerRecord));
    for (int i = 0; i < players; i++) bytes += fixtures::Bytes(bench::SpreadPlayer(i));
    WriteFile(member + "/Gibb.USR", bytes);
    sync();
}

double CatSeconds(const std::string& path) {
    std::string command = "cat '" + path + "' > /dev/null";
    Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return Seconds(start);
}

struct Figures {
    double merge = 1e9, packetsCopy = 1e9;
    double exportTime = 1e9, usrCopy = 1e9, usrCat = 1e9;
};

// The best of kRuns of each, every run on fresh folders.
bool Measure(const std::string& root, int players, Figures* f) {
    std::vector<std::string> packets;
    for (int b = 0; b < kBoards; b++)
        packets.push_back(ScoresPacket(b + 2, players, static_cast<uint64_t>(1000 + b)));
    std::string hub = root + "/hub", member = root + "/member", copies = root + "/copies";
    for (int run = 0; run < kRuns; run++) {
        fs::remove_all(copies);
        fs::create_directories(copies);
        sync();
        Clock::time_point start = Clock::now();
        for (int b = 0; b < kBoards; b++)
            if (!DurableCopy(packets[static_cast<size_t>(b)], copies + "/p" + std::to_string(b)))
                return false;
        f->packetsCopy = std::min(f->packetsCopy, Seconds(start));

        MakeHub(hub, packets);
        double merge = RunSetup(hub, {"league", "merge"});
        if (merge < 0) return false;
        f->merge = std::min(f->merge, merge);

        MakeMember(member, players);
        std::string usr = ReadFile(member + "/Gibb.USR");
        start = Clock::now();
        if (!DurableCopy(usr, copies + "/Gibb.USR")) return false;
        f->usrCopy = std::min(f->usrCopy, Seconds(start));
        f->usrCat = std::min(f->usrCat, CatSeconds(member + "/Gibb.USR"));
        // The member's folder holds Gibb.USR but no configuration record.
        double exported = RunSetup(member, {"--door-folder", "league", "export"});
        if (exported < 0) return false;
        f->exportTime = std::min(f->exportTime, exported);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int largest = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (argc > 2) setupPath = argv[2];
    std::string root = fs::temp_directory_path() / ("league_bench." + std::to_string(getpid()));
    if (const char* folder = std::getenv("GB53_BENCH_DIR"))
        root = std::string(folder) + "/league_bench." + std::to_string(getpid());
    std::printf("%d boards; best of %d runs; references in the same run\n", kBoards, kRuns);
    std::printf("%9s %9s %9s %7s %11s | %9s %9s %7s %7s\n", "players", "merge s", "copy s", "ratio",
                "us/player", "export s", "copy s", "ratio", "/cat");
    std::vector<double> perPlayer;
    int status = 0;
    for (int players : {largest / 10, largest * 3 / 10, largest}) {
        Figures f;
        if (!Measure(root, players, &f)) {
            std::fprintf(stderr, "league_bench: a run at %d players failed\n", players);
            status = 1;
            break;
        }
        double us = f.merge * 1e6 / (static_cast<double>(players) * kBoards);
        perPlayer.push_back(us);
        std::printf("%9d %9.3f %9.3f %7.2f %11.3f | %9.3f %9.3f %7.2f %7.1f\n", players, f.merge,
                    f.packetsCopy, f.merge / f.packetsCopy, us, f.exportTime, f.usrCopy,
                    f.exportTime / f.usrCopy, f.exportTime / f.usrCat);
    }
    if (perPlayer.size() == 3)
        std::printf("merge time per player, largest against smallest: %.2f (1.00 is linear)\n",
                    perPlayer[2] / perPlayer[0]);
    std::error_code error;
    fs::remove_all(root, error);
    return status;
}
