// The hub's merge. A packet counts only when all of it passes: league,
// season and version, a sender in the node list whose address is that of
// the box it came in, the hub as addressee, an open month, a serial above
// the one counted. Whatever fails is moved aside and logged, never used.
#include "league/merge.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "league/bso_attach.h"
#include "league/history.h"
#include "league/league_bulletins.h"
#include "league/league_files.h"
#include "league/standings.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

std::string StoredPath(int number, int year, int month) {
    return LeaguePath("boards/" + std::to_string(number) + "-" + MonthText(year, month) +
                      kScoresExtension);
}

// Whether a month's packets arrive after its close: from the close day of
// the next month on.
bool MonthClosed(const LeagueConfig& config, int year, int month) {
    struct tm close {};
    close.tm_year = year - 1900 + (month == 12 ? 1 : 0);
    close.tm_mon = month == 12 ? 0 : month;
    close.tm_mday = config.closeDay;
    close.tm_isdst = -1;
    return NowSeconds() >= static_cast<int32_t>(mktime(&close));
}

// Whether a packet's month lies after this hub's.
bool MonthNotBegun(const LeaguePacket& p) {
    struct tm now {};
    LocalTime(NowSeconds(), &now);
    return p.year * 12 + p.month > (now.tm_year + 1900) * 12 + now.tm_mon + 1;
}

const LeagueNode* NodeOf(const LeagueConfig& config, const FtnAddress& address) {
    for (const LeagueNode& node : config.nodes)
        if (node.address == address) return &node;
    return nullptr;
}

// Checks a packet from `node`'s box against the league; "" when it counts,
// else why not. *aside names the folder of league/ it goes to (a packet of a
// month not begun: early/<YYYY-MM>/<board>, so that it is found again by its
// folder's name alone).
std::string Refusal(const LeagueConfig& config, const LeagueNode& node, const LeaguePacket& p,
                    std::string* aside) {
    *aside = "bad";
    if (p.kind != PacketKind::kScores) return "not a board's scores";
    if (p.league != config.league) return "of another league (" + p.league + ")";
    if (p.season != config.season) return "of season " + std::to_string(p.season);
    if (!(p.to == config.hub)) return "addressed to " + AddressText(p.to) + ", not this hub";
    if (NodeOf(config, p.from) == nullptr)
        return "from " + AddressText(p.from) + ", not in the node list";
    if (!(p.from == node.address))
        return "from " + AddressText(p.from) + " in the box of " + AddressText(node.address);
    if (MonthNotBegun(p)) {
        *aside = "early/" + MonthText(p.year, p.month) + "/" + std::to_string(node.number);
        return "of a month not begun here (" + MonthText(p.year, p.month) +
               "): kept until it begins";
    }
    if (MonthClosed(config, p.year, p.month)) {
        *aside = "late";
        return "late: month " + MonthText(p.year, p.month) + " has closed";
    }
    LeaguePacket counted;
    std::string error;
    std::string stored = StoredPath(node.number, p.year, p.month);
    if (FileExists(stored.c_str()) && ReadPacketFile(stored, &counted, &error) &&
        counted.serial >= p.serial)
        return "serial " + std::to_string(p.serial) + " is not above the " +
               std::to_string(counted.serial) + " counted";
    return "";
}

// The newest packet version each board has sent, in league/boards/N.version:
// the hub answers the board in it (1 for a board not heard from yet).
std::string VersionPath(int number) {
    return LeaguePath("boards/" + std::to_string(number) + ".version");
}

int BoardVersion(int number) {
    long length = 0;
    char* text = FileReadRegular(VersionPath(number).c_str(), 16, &length);
    int version = text != nullptr ? std::atoi(std::string(text, length).c_str()) : 0;
    delete[] text;
    return version < 1 ? 1 : version > kPacketVersion ? kPacketVersion : version;
}

void RememberBoardVersion(int number, int version) {
    if (version <= BoardVersion(number)) return;
    std::string text = std::to_string(version) + "\n";
    if (!FileReplace(VersionPath(number).c_str(), text.data(), text.size()))
        LeagueLog(VersionPath(number) + ": cannot be written");
}

// The counted packets of one month, board by board.
std::vector<BoardMonth> StoredMonth(const LeagueConfig& config, int year, int month) {
    std::vector<BoardMonth> boards;
    for (const LeagueNode& node : config.nodes) {
        std::string stored = StoredPath(node.number, year, month);
        if (!FileExists(stored.c_str())) continue;
        BoardMonth b{node.number, {}};
        std::string error;
        if (ReadPacketFile(stored, &b.packet, &error))
            boards.push_back(b);
        else
            LeagueLog(stored + ": " + error + "; not counted");
    }
    return boards;
}

// The standings of one month to every member (the hub's own board installs them).
bool SendStandings(const LeagueConfig& config, int year, int month) {
    std::vector<BoardMonth> boards = StoredMonth(config, year, month);
    LeaguePacket standings = BuildStandings(config, year, month, boards);
    standings.serial = NextSerial();
    if (standings.serial == 0) {
        LeagueLog("league/serial cannot be kept: no standings made");
        return false;
    }
    bool ok = true;
    for (const LeagueNode& node : config.nodes) {
        standings.to = node.address;
        standings.version =
            node.address == config.address ? kPacketVersion : BoardVersion(node.number);
        std::string path = WriteOutgoing(standings);
        std::string error;
        bool sent = !path.empty();
        if (!sent) {
            error = "league/out: cannot be written";
        } else if (node.address == config.address) {
            // The hub's own board shows the newest month's.
            LeaguePacket installed;
            std::string why;
            if (LoadStandings(&installed, &why) && !NewerStandings(standings, installed)) {
                FileDelete(path.c_str());
                continue;
            }
            sent = MoveFile(path, LeaguePath("standings"));
            if (sent) WriteLeagueBulletins(config, standings);
            if (!sent) error = "league/standings: cannot be installed";
        } else {
            sent = AttachFile(config, node.address, path, &error);
            if (!sent) FileDelete(path.c_str());
        }
        if (!sent) {
            LeagueLog("standings " + MonthText(year, month) + " for " + AddressText(node.address) +
                      ": " + error);
            ok = false;
        }
    }
    LeagueLog("standings " + MonthText(year, month) + ": " +
              std::to_string(standings.players.size()) + " players of " +
              std::to_string(boards.size()) + " boards, serial " +
              std::to_string(standings.serial));
    return ok;
}

// Packets kept in league/early/<YYYY-MM>/<board> whose month has now begun
// go back into their board's box, to be checked and counted with the box's
// own. Nothing in them is read here.
void ReleaseEarlyPackets(const LeagueConfig& config) {
    struct tm now {};
    LocalTime(NowSeconds(), &now);
    std::error_code error;
    for (const auto& monthFolder : fs::directory_iterator(LeaguePath("early"), error)) {
        int year, month;
        char dash, end;
        std::string name = monthFolder.path().filename().string();
        if (std::sscanf(name.c_str(), "%4d%c%2d%c", &year, &dash, &month, &end) != 3 ||
            dash != '-' || year * 12 + month > (now.tm_year + 1900) * 12 + now.tm_mon + 1)
            continue;
        for (const auto& boardFolder : fs::directory_iterator(monthFolder.path(), error)) {
            int number = std::atoi(boardFolder.path().filename().string().c_str());
            const LeagueNode* node = nullptr;
            for (const LeagueNode& n : config.nodes)
                if (n.number == number) node = &n;
            for (const std::string& path :
                 PacketsIn(boardFolder.path().string(), kScoresExtension)) {
                if (node == nullptr) {
                    MoveAside(
                        path, "bad",
                        "of board " + std::to_string(number) + ", no longer in the node list");
                    continue;
                }
                std::string file = fs::path(path).filename().string();
                std::string target = node->box + "/" + file;
                for (int n = 1; fs::exists(fs::symlink_status(target, error)) && n < 10000; n++)
                    target = node->box + "/" + file + "." + std::to_string(n);
                if (MoveFile(path, target))
                    LeagueLog(path + ": month " + name + " has begun; back in the box of board " +
                              std::to_string(number));
                else
                    LeagueLog(path + ": cannot be moved back to " + target);
            }
            fs::remove(boardFolder.path(), error);  // only when emptied
        }
        fs::remove(monthFolder.path(), error);
    }
}

// Each month of this season that has closed keeps its final standings in the
// history, made once from the packets counted.
void KeepClosedMonths(const LeagueConfig& config) {
    if (!HistoryOfThisLayout()) return;  // left to the later build that wrote it
    std::set<std::pair<int, int>> months;
    for (const std::string& path : PacketsIn(LeaguePath("boards"), kScoresExtension)) {
        int number, year, month;
        char dash;
        if (std::sscanf(fs::path(path).filename().string().c_str(), "%d-%4d%c%2d", &number, &year,
                        &dash, &month) == 4 &&
            dash == '-' && month >= 1 && month <= 12)
            months.insert({year, month});
    }
    for (const auto& [year, month] : months) {
        if (!MonthClosed(config, year, month) ||
            FileExists(
                HistoryPath(config.season, MonthText(year, month) + kStandingsExtension).c_str()))
            continue;
        LeaguePacket standings =
            BuildStandings(config, year, month, StoredMonth(config, year, month));
        standings.serial = NextSerial();
        standings.to = config.hub;
        if (standings.serial != 0) KeepStandings(config, standings);
    }
}

}  // namespace

void SweepInsecureInbound(const LeagueConfig& config) {
    for (const char* extension : {kScoresExtension, kStandingsExtension})
        for (const std::string& path : PacketsIn(config.insecure, extension))
            MoveAside(path, "bad", "arrived in the insecure inbound; not read");
}

static int MergeLeagueLocked(const LeagueConfig& config) {
    SweepInsecureInbound(config);
    ReleaseEarlyPackets(config);
    std::set<std::pair<int, int>> changed;
    for (const LeagueNode& node : config.nodes) {
        // Kept aside by this board before it was upgraded: read with the box's.
        const std::string newer = "newer/" + std::to_string(node.number);
        std::vector<std::string> paths = PacketsIn(LeaguePath(newer), kScoresExtension);
        const size_t keptAside = paths.size();
        std::vector<std::string> box = PacketsIn(node.box, kScoresExtension);
        paths.insert(paths.end(), box.begin(), box.end());
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string& path = paths[i];
            LeaguePacket packet;
            std::string aside = "bad";
            std::string why;
            if (!ReadPacketFile(path, &packet, &why) && PacketIsNewer(packet)) {
                if (i >= keptAside) MoveAside(path, newer.c_str(), why);
                continue;
            }
            if (!why.empty())
                why = "refused: " + why;
            else
                why = Refusal(config, node, packet, &aside);
            if (!why.empty()) {
                MoveAside(path, aside.c_str(), why);
                continue;
            }
            std::string stored = StoredPath(node.number, packet.year, packet.month);
            if (!MoveFile(path, stored)) {
                LeagueLog(path + ": cannot be moved to " + stored);
                continue;
            }
            RememberBoardVersion(node.number, packet.version);
            LeagueLog(path + ": counted for board " + std::to_string(node.number) + ", month " +
                      MonthText(packet.year, packet.month) + ", serial " +
                      std::to_string(packet.serial));
            changed.insert({packet.year, packet.month});
        }
    }
    bool ok = true;
    for (const auto& [year, month] : changed) ok = SendStandings(config, year, month) && ok;
    KeepClosedMonths(config);
    return ok ? 0 : 1;
}

int MergeLeague() {
    return RunLeagueJob(MergeLeagueLocked, true);
}
