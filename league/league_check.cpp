// Looking over a board's league set-up: each fault one line, so that a timed
// event can tell the sysop; and the league's last packets, board by board.
#include "league/league_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "league/bso_attach.h"
#include "league/league_config.h"
#include "league/league_files.h"
#include "league/standings.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// A busy file older than this, even of a living process, holds the link too long.
constexpr long kBusyTooLong = 3600;

// Callers hand in faults and carry on, so one run reports them all; CheckLeague's exit code rests
// on this count. The line may hold file or node names, hence the escaping of control bytes.
void Say(int* faults, const std::string& line) {
    std::printf("%s\n", EscapedControls(line).c_str());
    ++*faults;
}

std::string When(time_t seconds) {
    char text[32];
    FormatLocalTime(text, sizeof text, "%Y-%m-%d %H:%M", static_cast<int32_t>(seconds));
    return text;
}

// A folder this board's user must read and write.
void CheckFolder(int* faults, const std::string& folder, const char* what) {
    struct stat info;
    // An empty path is a setting left out, such as insecure, which CheckLeagueConfig does not ask
    // for; it is no fault here.
    if (folder.empty()) return;
    if (stat(folder.c_str(), &info) != 0) {
        Say(faults, std::string(what) + " " + folder + ": " + std::strerror(errno));
    } else if (!S_ISDIR(info.st_mode)) {
        Say(faults, std::string(what) + " " + folder + ": not a folder");
    } else if (access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
        Say(faults, std::string(what) + " " + folder + ": this user (uid " +
                        std::to_string(geteuid()) + ") cannot read and write it (owner uid " +
                        std::to_string(info.st_uid) + ")");
    }
}

// Counts the direct entries, subfolders included. A folder that is missing or cannot be opened
// gives an empty walk through `error`, so the answer is 0.
size_t FilesIn(const std::string& folder) {
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        (void)entry;
        count++;
    }
    return count;
}

// The folders of the outbound's lists: the root and its zone folders.
std::vector<std::string> OutboundFolders(const LeagueConfig& config) {
    // Trailing slashes must go first: the filename of "/ftn/out/" is empty, and the match below
    // would have no stem to compare.
    std::string root = config.outbound;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::vector<std::string> folders{root};
    std::error_code error;
    fs::path parent = fs::path(root).parent_path();
    std::string stem = fs::path(root).filename().string();
    // A root given as a bare relative name has an empty parent, so the current folder is walked
    // instead.
    for (const auto& entry : fs::directory_iterator(parent.empty() ? "." : parent, error)) {
        std::string name = entry.path().filename().string();
        // A zone folder is the root's own name, a dot and three more characters: for "outbound" (8
        // long) the folder "outbound.002" (12 long) fits, while "outbound" itself and
        // "outbound.old2" do not.
        if (name.size() == stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 &&
            name[stem.size()] == '.' && entry.is_directory())
            folders.push_back(entry.path().string());
    }
    return folders;
}

// binkd's busy files (.bsy, .csy) left by a process that is gone, or held
// for longer than any session takes: the link stays shut until removed.
void CheckBusyFiles(int* faults, const LeagueConfig& config) {
    time_t now = time(nullptr);
    for (const std::string& folder : OutboundFolders(config)) {
        std::error_code error;
        // The walk is recursive, so busy files in folders below a root or zone folder are found
        // too.
        for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
            std::string path = entry.path().string();
            std::string ext = entry.path().extension().string();
            if (ext != ".bsy" && ext != ".csy") continue;
            long length = 0;
            char* text = FileReadRegular(path.c_str(), 256, &length);
            // Stays 0 when the file cannot be read, is empty or does not begin with a number; then
            // the age alone decides.
            long pid = 0;
            if (text != nullptr) {
                text[length] = '\0';
                pid = std::strtol(text, nullptr, 10);
                delete[] text;
            }
            struct stat info;
            // lstat takes the age of the entry itself, not of a link's target. If it fails the age
            // is 0, so the file is not reported as old.
            long age = lstat(path.c_str(), &info) == 0 ? static_cast<long>(now - info.st_mtime) : 0;
            // A dead owner is reported at once, whatever the age. With a living owner or no known
            // pid the file must be over an hour old: at 5400 seconds it is reported as 90 minutes
            // old, at 3000 nothing is said.
            if (pid > 0 && !ProcessRunning(pid))
                Say(faults, path + ": a busy file left by process " + std::to_string(pid) +
                                ", which is gone: it blocks the link; remove it");
            else if (age > kBusyTooLong)
                Say(faults, path + ": a busy file " + std::to_string(age / 60) +
                                " minutes old: it blocks the link");
        }
    }
}

// The attach lines of the lists for `to` whose files still wait; *oldest
// the time of the oldest of them.
size_t Waiting(const LeagueConfig& config, const FtnAddress& to, time_t* oldest) {
    // The same rule as in league.cfg: 0 stands for the zone of this board's own address. The zone
    // helps choose the folder in which the lists for `to` are looked for.
    int zone = config.outboundZone != 0 ? config.outboundZone : config.address.zone;
    std::string stem = OutboundFolder(config.outbound, zone, to) + "/" + OutboundStem(to);
    size_t count = 0;
    *oldest = 0;
    // One link can have several lists at once, one for each extension; their lines are added up,
    // and a list that cannot be read adds nothing.
    for (const char* ext : {".flo", ".clo", ".dlo", ".hlo", ".ilo"}) {
        long length = 0;
        char* text = FileReadRegular((stem + ext).c_str(), 1 << 22, &length);
        if (text == nullptr) continue;
        std::string all(text, static_cast<size_t>(length));
        delete[] text;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            // A last line without a newline still counts; start then goes one past the end, which
            // stops the loop.
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(start, end - start);
            start = end + 1;
            // A leading ^ or # is an instruction to the mailer on what to do with the file after
            // sending, not part of its path, so it goes before the stat below.
            if (!line.empty() && (line[0] == '^' || line[0] == '#')) line.erase(0, 1);
            struct stat info;
            // A line marked ~ is already dealt with, and a path that no longer exists has nothing
            // left to send; neither is waiting.
            if (line.empty() || line[0] == '~' || stat(line.c_str(), &info) != 0) continue;
            count++;
            // 0 means no file seen yet, so the first one sets the time and later ones can only
            // lower it.
            if (*oldest == 0 || info.st_mtime < *oldest) *oldest = info.st_mtime;
        }
    }
    return count;
}

// The newest packet counted for board `number`: its head and the time it came.
bool LastHeard(int number, LeaguePacket* packet, time_t* when) {
    std::error_code error;
    std::string best;
    // The dash keeps board 1 from picking up the files of board 12: "12-..." does not begin with
    // "1-".
    std::string prefix = std::to_string(number) + "-";
    for (const auto& entry : fs::directory_iterator(LeaguePath("boards"), error)) {
        std::string name = entry.path().filename().string();
        // Newest here means the greatest name compared as text, not the latest file time. What
        // follows the dash must therefore sort in order of age, or an older packet would be shown
        // as the last.
        if (name.compare(0, prefix.size(), prefix) == 0 && name > best) best = name;
    }
    if (best.empty()) return false;
    std::string path = LeaguePath("boards/" + best);
    std::string why;
    struct stat info;
    // False also when the chosen file cannot be read; no older one is tried. *when is set only on
    // success, so callers may read it only after true.
    if (!ReadPacketHeadFile(path, packet, &why) || stat(path.c_str(), &info) != 0) return false;
    *when = info.st_mtime;
    return true;
}

// Months as one running count, so that a difference works across the new year: December 2023 is
// 24287 and January 2024 is 24288.
int MonthNumber(int year, int month) {
    return year * 12 + month - 1;
}

int ThisMonthNumber() {
    struct tm now {};
    LocalTime(NowSeconds(), &now);
    // struct tm counts years from 1900 and months from 0, while MonthNumber takes the calendar's
    // own numbers.
    return MonthNumber(now.tm_year + 1900, now.tm_mon + 1);
}

}  // namespace

// Only an unreadable configuration ends the run early, since the later checks take their paths and
// addresses from it. After that the checks go on whatever they find, and the count decides between
// 0 and 1.
int CheckLeague() {
    int faults = 0;
    LeagueConfig config;
    std::string error;
    if (!LoadLeagueConfig(&config, &error)) {
        Say(&faults, error);
        return 1;
    }
    CheckFolder(&faults, kLeagueFolder, "the league's folder");
    // These subfolders are checked only where they exist; a missing one is no fault.
    for (const char* sub : {"out", "bad", "late", "early", "boards", "history"})
        if (fs::exists(LeaguePath(sub))) CheckFolder(&faults, LeaguePath(sub), "the folder");
    CheckFolder(&faults, config.outbound, "binkd's outbound");
    CheckFolder(&faults, config.insecure, "the insecure inbound");
    if (IsHub(config)) {
        bool selfListed = false;
        for (const LeagueNode& node : config.nodes) {
            CheckFolder(&faults, node.box,
                        ("the box of board " + std::to_string(node.number)).c_str());
            selfListed = selfListed || node.address == config.address;
            // Nodes lie side by side in one vector, so comparing their addresses means "listed
            // earlier" and names each pair once: three boards of one name give three lines.
            // CheckLeagueConfig refuses repeated numbers, addresses and boxes, but lets a repeated
            // name through to here.
            for (const LeagueNode& other : config.nodes)
                if (&other < &node && other.name == node.name)
                    Say(&faults, "boards " + std::to_string(other.number) + " and " +
                                     std::to_string(node.number) + " share the name " + node.name);
        }
        // A hub without players of its own may stay off the list; the user file shows that there
        // are scores to lose.
        if (!selfListed && FileExists("Gibb.USR"))
            Say(&faults,
                "the hub's own board has players (Gibb.USR) but is not in the node "
                "list: its scores never count");
        // A board heard from neither this month nor the last.
        for (const LeagueNode& node : config.nodes) {
            // The month compared below is the one in the packet's head, not the file's time. In
            // March a last packet of February passes, while one of January is reported.
            LeaguePacket last;
            time_t when;
            if (!LastHeard(node.number, &last, &when))
                Say(&faults, "board " + std::to_string(node.number) + " (" +
                                 AddressText(node.address) + "): no packet counted yet");
            else if (MonthNumber(last.year, last.month) < ThisMonthNumber() - 1)
                Say(&faults, "board " + std::to_string(node.number) + " (" +
                                 AddressText(node.address) + "): nothing heard since month " +
                                 MonthText(last.year, last.month));
        }
    } else {
        CheckFolder(&faults, config.inbound, "the inbound from the hub");
        LeaguePacket standings;
        // The standings come from the hub, so their absence is told apart from standings that are
        // merely old; `error` carries the reading's own reason.
        if (!LoadStandings(&standings, &error))
            Say(&faults,
                "no standings received from the hub yet (league/standings: " + error + ")");
        else if (MonthNumber(standings.year, standings.month) < ThisMonthNumber() - 1)
            Say(&faults,
                "the last standings received are of " + MonthText(standings.year, standings.month));
        time_t oldest;
        size_t held = Waiting(config, config.hub, &oldest);
        // The count is tested first because Waiting leaves oldest at 0 when nothing waits, which
        // would look like a wait of decades. Under a day is taken as normal.
        if (held > 0 && time(nullptr) - oldest > 24 * 3600)
            Say(&faults, std::to_string(held) + " packets for the hub wait in the outbound since " +
                             When(oldest) + ": has binkd called the hub?");
    }
    // The early folder is not in this list: its files lie two levels down, by month and then by
    // board, and are counted in the loops below.
    for (const char* aside : {"bad", "late"}) {
        size_t count = FilesIn(LeaguePath(aside));
        if (count > 0)
            Say(&faults, std::to_string(count) + " files set aside in league/" + aside +
                             "/ (league/league.log says why)");
    }
    // Kept for a month not begun here: a board whose clock runs ahead.
    std::error_code ignored;
    // Each board folder found gives one line, with the month and board taken from the folder
    // names. Without an early folder the loop does not run.
    for (const auto& month : fs::directory_iterator(LeaguePath("early"), ignored))
        for (const auto& board : fs::directory_iterator(month.path(), ignored))
            Say(&faults, std::to_string(FilesIn(board.path().string())) + " packets of board " +
                             board.path().filename().string() + " wait in league/early/ for " +
                             month.path().filename().string() +
                             " to begin here: is that board's clock ahead?");
    // Hub and member both depend on the outbound, so this stands outside the split above.
    CheckBusyFiles(&faults, config);
    if (faults == 0) std::printf("league %s: no fault found\n", config.league.c_str());
    return faults == 0 ? 0 : 1;
}

// Shows the state without judging it: missing standings or silent boards still return 0. The error
// goes to standard error, leaving standard output to the report.
int LeagueStatus() {
    LeagueConfig config;
    std::string error;
    if (!LoadLeagueConfig(&config, &error)) {
        std::fprintf(stderr, "gb53setup: %s\n", EscapedControls(error).c_str());
        return 1;
    }
    LeaguePacket standings;
    bool have = LoadStandings(&standings, &error);
    struct stat info;
    // The time received is the file's modification time, so anything that rewrites or touches the
    // standings file changes what is shown.
    if (have && stat(LeaguePath("standings").c_str(), &info) == 0)
        std::printf("standings installed: %s, serial %llu, received %s\n",
                    MonthText(standings.year, standings.month).c_str(),
                    static_cast<unsigned long long>(standings.serial), When(info.st_mtime).c_str());
    else
        std::printf("standings installed: none\n");
    time_t oldest;
    if (!IsHub(config)) {
        size_t held = Waiting(config, config.hub, &oldest);
        // The temporary string behind c_str() lives until the whole printf statement ends, so the
        // pointer is good here; it could not be kept in a variable for later.
        std::printf("held for the hub %s: %zu packets%s\n", AddressText(config.hub).c_str(), held,
                    held > 0 ? (", the oldest of " + When(oldest)).c_str() : "");
        return 0;
    }
    // The widths must match those of the row format below. They pad but do not cut, so a name over
    // 25 bytes (40 are allowed) pushes its row to the right.
    std::printf("%5s  %-12s %-25s %-8s %12s %-16s %s\n", "BOARD", "ADDRESS", "NAME", "MONTH",
                "SERIAL", "HEARD", "HELD");
    for (const LeagueNode& node : config.nodes) {
        LeaguePacket last;
        time_t when;
        // last and when hold something to print only if this is true; the row tests heard before
        // each use and prints "-" or "never" otherwise.
        bool heard = LastHeard(node.number, &last, &when);
        // The row shows the count alone; oldest is passed because Waiting writes through it.
        size_t held = Waiting(config, node.address, &oldest);
        std::printf("%5d  %-12s %-25s %-8s %12s %-16s %zu\n", node.number,
                    AddressText(node.address).c_str(), EscapedControls(node.name).c_str(),
                    heard ? MonthText(last.year, last.month).c_str() : "-",
                    heard ? std::to_string(last.serial).c_str() : "-",
                    heard ? When(when).c_str() : "never", held);
    }
    return 0;
}
