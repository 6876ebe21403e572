// gb53setup league: joining a league (league.cfg), a board's export, the
// hub's merge, a member's import, and the standings installed.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "league/export.h"
#include "league/history.h"
#include "league/import.h"
#include "league/league_check.h"
#include "league/league_config.h"
#include "league/league_files.h"
#include "league/merge.h"
#include "league/standings.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "tools/setup_commands.h"

namespace fs = std::filesystem;

namespace {

// An error on standard error, any outside name in it escaped.
void Error(const std::string& text) {
    std::fprintf(stderr, "gb53setup: %s\n", EscapedControls(text).c_str());
}

int Usage() {
    std::fprintf(stderr,
                 "usage: gb53setup league join field=value...\n"
                 "       gb53setup league export|merge|import|check|status\n"
                 "       gb53setup league show [YYYY-MM]\n");
    return 1;
}

// Reads league.cfg when there is one, applies the settings, checks the
// whole and writes it; a bad setting leaves the file as it was.
int Join(int argc, char** argv) {
    LeagueConfig config;
    std::string error;
    if (FileExists(kLeagueConfigFile) && !LoadLeagueConfig(&config, &error)) {
        Error(error);
        return 1;
    }
    bool nodesGiven = false;
    for (int i = 0; i < argc; i++) {
        const char* equals = std::strchr(argv[i], '=');
        if (equals == nullptr) {
            Error(std::string("'") + argv[i] + "' is not field=value");
            return 1;
        }
        std::string key(argv[i], static_cast<size_t>(equals - argv[i]));
        // The node list given on the command line replaces the file's.
        if (key == "node" && !nodesGiven) {
            config.nodes.clear();
            nodesGiven = true;
        }
        if (!SetLeagueField(&config, key, equals + 1, &error)) {
            Error(error);
            return 1;
        }
    }
    // Two boards of one name could not be told apart in the standings.
    for (size_t i = 0; i < config.nodes.size(); i++)
        for (size_t j = 0; j < i; j++)
            if (strcasecmp(config.nodes[i].name.c_str(), config.nodes[j].name.c_str()) == 0) {
                Error("node " + std::to_string(config.nodes[i].number) +
                      " repeats the name of node " + std::to_string(config.nodes[j].number) + " (" +
                      config.nodes[i].name + "); " + kLeagueConfigFile + " not written");
                return 1;
            }
    if (!CheckLeagueConfig(config, &error)) {
        Error(error + "; " + kLeagueConfigFile + " not written");
        return 1;
    }
    std::string text = LeagueConfigText(config);
    if (!FileReplace(kLeagueConfigFile, text.data(), text.size())) {
        Error(std::string(kLeagueConfigFile) + " cannot be written (" + std::strerror(errno) + ")");
        return 1;
    }
    std::printf("%s: league %s, board %s (%s), hub %s\n", kLeagueConfigFile, config.league.c_str(),
                config.board.c_str(), AddressText(config.address).c_str(),
                AddressText(config.hub).c_str());
    return 0;
}

// The packets kept in league/newer/ (a version above this build's), each with
// its version: read once the board is upgraded.
void ShowKeptAside() {
    std::error_code ignored;
    std::vector<std::pair<std::string, int>> kept;
    for (fs::recursive_directory_iterator it(LeaguePath("newer"), ignored), end; it != end;
         it.increment(ignored)) {
        if (!it->is_regular_file(ignored)) continue;
        LeaguePacket packet;
        std::string why;
        ReadPacketFile(it->path().string(), &packet, &why);
        if (PacketIsNewer(packet)) kept.push_back({it->path().string(), packet.version});
    }
    if (kept.empty()) return;
    std::sort(kept.begin(), kept.end());
    std::printf("\nKept aside, newer than this build reads (version %d): upgrade to read them.\n",
                kPacketVersion);
    for (const auto& [path, version] : kept)
        std::printf("  %s  version %d\n", path.c_str(), version);
}

void PrintStandings(const LeaguePacket& s) {
    std::printf(
        "League %s, season %d, %s (serial %llu); points %d solved, -%d failed, %d champion\n",
        s.league.c_str(), s.season, MonthName(s.year, s.month).c_str(),
        static_cast<unsigned long long>(s.serial), s.solvePoints, s.failPoints, s.champPoints);
    std::printf("%5s  %-25s %-20s %6s %6s %5s %8s\n", "RANK", "NAME", "BOARD", "SOLVED", "FAILED",
                "CHAMP", "POINTS");
    for (const LeaguePlayer& p : s.players) {
        const LeagueBoard* board = StandingsBoard(s, p.board);
        std::printf("%5d  %-25s %-20s %6u %6u %5u %8lld\n", p.rank, p.name.c_str(),
                    board ? board->name.c_str() : "?", p.solved, p.failed, p.champScores,
                    static_cast<long long>(p.score));
    }
    std::printf("\n%-5s  %-25s %8s %8s\n", "BOARD", "NAME", "PLAYERS", "POINTS");
    for (const LeagueBoard& b : s.boards)
        std::printf("%5d  %-25s %8d %8lld\n", b.number, b.name.c_str(), b.players,
                    static_cast<long long>(b.total));
}

// "YYYY-MM" as a year and a month.
bool ParseMonth(const char* text, int* year, int* month) {
    char end;
    return std::strlen(text) == 7 && text[4] == '-' &&
           std::sscanf(text, "%4d-%2d%c", year, month, &end) == 2 && *year >= 1980 && *month >= 1 &&
           *month <= 12;
}

// The standings installed (of this season), then the months kept; with a
// month, that month's: the installed when they are of it, else the kept.
int Show(const char* monthText) {
    LeagueConfig config;
    std::string error;
    if (!LoadLeagueConfig(&config, &error)) {
        Error(error);
        return 1;
    }
    int year = 0, month = 0;
    if (monthText != nullptr && !ParseMonth(monthText, &year, &month)) {
        Error(std::string("'") + monthText + "' is not a month (YYYY-MM)");
        return 1;
    }
    LeaguePacket s;
    bool installed = LoadStandings(&s, &error) && s.season == config.season;
    if (monthText != nullptr) {
        KeptMonth kept;
        error.clear();
        if (installed && s.year == year && s.month == month) {
            PrintStandings(s);
        } else if (FindKeptMonth(year, month, &kept) && LoadKeptMonth(kept, &s, &error)) {
            PrintStandings(s);
        } else {
            Error(std::string("no standings of ") + monthText + " are kept" +
                  (error.empty() ? "" : ": " + error));
            return 1;
        }
        return 0;
    }
    if (installed)
        PrintStandings(s);
    else
        std::printf("League %s, season %d: no standings installed yet.\n", config.league.c_str(),
                    config.season);
    std::vector<KeptMonth> months = KeptMonths();
    if (!months.empty()) {
        std::printf("\nPast months kept (gb53setup league show YYYY-MM):\n");
        for (const KeptMonth& kept : months)
            std::printf("  %s  season %d\n", MonthText(kept.year, kept.month).c_str(), kept.season);
    }
    ShowKeptAside();
    return 0;
}

}  // namespace

namespace {

// Whether the join's fields make this folder the hub's: its address is the hub's.
bool JoinsAsHub(int argc, char** argv) {
    std::string address, hub;
    for (int i = 0; i < argc; i++) {
        std::string field = argv[i];
        if (field.rfind("address=", 0) == 0) address = field.substr(8);
        if (field.rfind("hub=", 0) == 0) hub = field.substr(4);
    }
    return !address.empty() && address == hub;
}

}  // namespace

int SetupLeague(int argc, char** argv) {
    if (argc < 1) return Usage();
    std::string command = argv[0];
    // A member's commands work on the door's files; the hub's folder (its
    // join and its merge) may hold no door at all.
    bool member = command == "export" || command == "import" ||
                  (command == "join" && !JoinsAsHub(argc - 1, argv + 1));
    if (member && !InDoorFolder(("league " + command).c_str())) return 1;
    if (command == "join") return Join(argc - 1, argv + 1);
    if (command == "show" && argc == 2) return Show(argv[1]);
    if (argc != 1) return Usage();
    if (command == "export") return ExportLeagueMonths();
    if (command == "merge") return MergeLeague();
    if (command == "import") return ImportStandings();
    if (command == "show") return Show(nullptr);
    if (command == "check") return CheckLeague();
    if (command == "status") return LeagueStatus();
    return Usage();
}
