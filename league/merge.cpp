// The hub's merge. A packet counts only when all of it passes: league,
// season and version, a sender in the node list whose address is that of
// the box it came in, the hub as addressee, an open month, a serial above
// the one counted. Whatever fails is moved aside and logged, never used.
#include "league/merge.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "league/bso_attach.h"
#include "league/history.h"
#include "league/league_bulletins.h"
#include "league/league_files.h"
#include "league/standings.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Takes the members' score packets from their boxes, keeps one file per board and month, and sends
// out new standings for the months that changed. MergeLeague runs MergeLeagueLocked under the
// league lock. Each packet is read, put to Refusal, and then either moved aside or moved over the
// stored file for its board and month. Those stored files are the only record of what has been
// counted: Refusal compares serials with them and SendStandings builds from them. Standings are
// sent after all boxes have been gone through, once per changed month.
std::string StoredPath(int number, int year, int month) {
    return LeaguePath("boards/" + std::to_string(number) + "-" + MonthText(year, month) +
                      kScoresExtension);
}

// Whether a month's packets arrive after its close: from the close day of
// the next month on.
bool MonthClosed(const LeagueConfig& config, int year, int month) {
    // The close is midnight, local time, on the close day. tm_mon counts from 0, so month 3 left
    // as it is means April; month 12 becomes month 0 of the next year. With close day 5, December
    // 2024 closes on 5 January 2025.
    struct tm close {};
    close.tm_year = year - 1900 + (month == 12 ? 1 : 0);
    close.tm_mon = month == 12 ? 0 : month;
    close.tm_mday = config.closeDay;
    // Lets mktime work out whether summer time holds on that day.
    close.tm_isdst = -1;
    return NowSeconds() >= static_cast<int32_t>(mktime(&close));
}

// Whether a packet's month lies after this hub's.
bool MonthNotBegun(const LeaguePacket& p) {
    struct tm now {};
    LocalTime(NowSeconds(), &now);
    return p.year * 12 + p.month > (now.tm_year + 1900) * 12 + now.tm_mon + 1;
}

// Points into config.nodes, so the result is good only while that list stays unchanged; null when
// no node has the address.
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
    if (FileExists(stored.c_str()) && ReadPacketHeadFile(stored, &counted, &error) &&
        counted.serial >= p.serial)
        return "serial " + std::to_string(p.serial) + " is not above the " +
               std::to_string(counted.serial) + " counted";
    return "";
}

// The newest packet version each board has sent, in league/versions/N: the
// hub answers the board in it (1 for a board not heard from yet).
std::string VersionPath(int number) {
    return LeaguePath("versions/" + std::to_string(number));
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
    std::error_code ignored;
    fs::create_directories(LeaguePath("versions"), ignored);
    if (!FileReplace(VersionPath(number).c_str(), text.data(), text.size()))
        LeagueLog(VersionPath(number) + ": cannot be written");
}

using Counted = std::map<std::tuple<int, int, int>, LeaguePacket>;

// The packets of one month, board by board: those counted in this run, and
// those stored before. *ok becomes false when a stored one cannot be read.
std::vector<BoardMonth> MonthBoards(const LeagueConfig& config, int year, int month,
                                    Counted* counted, bool* ok) {
    std::vector<BoardMonth> boards;
    for (const LeagueNode& node : config.nodes) {
        auto found = counted->find({node.number, year, month});
        if (found != counted->end()) {
            boards.push_back({node.number, std::move(found->second)});
            counted->erase(found);
            continue;
        }
        std::string stored = StoredPath(node.number, year, month);
        if (!FileExists(stored.c_str())) continue;
        BoardMonth b{node.number, {}};
        std::string error;
        if (ReadPacketFile(stored, &b.packet, &error)) {
            boards.push_back(std::move(b));
        } else {
            LeagueLog(stored + ": " + error + "; not counted");
            *ok = false;
        }
    }
    return boards;
}

// The standings of one month to every member (the hub's own board installs
// them), from the packets counted in this run and those stored before.
bool SendStandings(const LeagueConfig& config, int year, int month, Counted* counted) {
    bool ok = true;
    std::vector<BoardMonth> boards = MonthBoards(config, year, month, counted, &ok);
    LeaguePacket standings = BuildStandings(config, year, month, boards);
    standings.serial = NextSerial();
    if (standings.serial == 0) {
        LeagueLog("league/serial cannot be kept (" + std::string(std::strerror(errno)) +
                  "): no standings made");
        return false;
    }
    // One text per packet version, addressed to each member that reads it:
    // each in the newest version it has sent (the hub's own board in this
    // build's).
    std::vector<OutgoingText> texts(config.nodes.size());
    for (int version = 1; version <= kPacketVersion; version++) {
        std::vector<FtnAddress> members;
        std::vector<size_t> which;
        for (size_t i = 0; i < config.nodes.size(); i++) {
            const LeagueNode& node = config.nodes[i];
            int reads = node.address == config.address ? kPacketVersion : BoardVersion(node.number);
            if (reads != version) continue;
            members.push_back(node.address);
            which.push_back(i);
        }
        if (members.empty()) continue;
        standings.version = version;
        std::vector<OutgoingText> made = PacketTexts(standings, members);
        for (size_t k = 0; k < which.size(); k++) texts[which[k]] = std::move(made[k]);
    }
    standings.version = kPacketVersion;
    for (size_t i = 0; i < config.nodes.size(); i++) {
        const LeagueNode& node = config.nodes[i];
        standings.to = node.address;
        std::string path = WriteOutgoing(standings, texts[i]);
        texts[i] = OutgoingText{};
        std::string error;
        bool sent = !path.empty();
        if (!sent) {
            error = "league/out: cannot be written (" + std::string(std::strerror(errno)) + ")";
        } else if (node.address == config.address) {
            // The hub's own board shows the newest month's.
            LeaguePacket installed;
            std::string why;
            if (LoadStandings(&installed, &why) && !NewerStandings(standings, installed)) {
                FileDelete(path.c_str());
                continue;
            }
            sent = MoveFile(path, LeaguePath("standings"), &why);
            if (sent) ok = WriteLeagueBulletins(config, standings) && ok;
            if (!sent) error = "league/standings: cannot be installed (" + why + ")";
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

// The packets of a box in the order they count: by serial, whatever their
// names (binkd names a second file of one name ".1"), those without a
// readable head first (they are refused). Each head is read, not its body.
std::vector<std::string> BySerial(std::vector<std::string> paths) {
    if (paths.size() < 2) return paths;
    std::vector<std::pair<uint64_t, std::string>> keyed;
    for (std::string& path : paths) {
        LeaguePacket head;
        std::string error;
        uint64_t serial = ReadPacketHeadFile(path, &head, &error) ? head.serial : 0;
        keyed.emplace_back(serial, std::move(path));
    }
    std::sort(keyed.begin(), keyed.end());
    paths.clear();
    for (auto& [serial, path] : keyed) paths.push_back(std::move(path));
    return paths;
}

// The hub's record of the node list it last merged, with the boards taken
// out of it since ("out" lines): their boxes are still swept.
constexpr char kNodesRecord[] = "nodes";
constexpr char kNodesHeader[] = "# gibbetron league nodes 1";

std::vector<LeagueNode> RecordedNodes(std::vector<bool>* out) {
    std::vector<LeagueNode> nodes;
    long length = 0;
    char* text = FileReadRegular(LeaguePath(kNodesRecord).c_str(), 1 << 20, &length);
    if (text == nullptr) return nodes;
    std::string all(text, static_cast<size_t>(length));
    delete[] text;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        char kind[8], address[64], box[1024];
        int number;
        if (std::sscanf(line.c_str(), "%7s %d %63s %1023s", kind, &number, address, box) != 4)
            continue;
        LeagueNode node;
        node.number = number;
        node.box = box;
        if (!ParseAddress(address, &node.address)) continue;
        nodes.push_back(node);
        out->push_back(std::strcmp(kind, "out") == 0);
    }
    return nodes;
}

bool Listed(const LeagueConfig& config, int number) {
    for (const LeagueNode& node : config.nodes)
        if (node.number == number) return true;
    return false;
}

// Boards taken out of the node list: what waits in their boxes set aside
// with a line each, their counts of the open months set aside too (their
// rows go at this merge: those months are in *changed). False when any of
// it could not be moved.
bool TakeOutBoards(const LeagueConfig& config, std::set<std::pair<int, int>>* changed) {
    bool ok = true;
    std::vector<bool> wasOut;
    std::vector<LeagueNode> recorded = RecordedNodes(&wasOut);
    std::string record = std::string(kNodesHeader) + "\n";
    for (const LeagueNode& node : config.nodes)
        record += "node " + std::to_string(node.number) + " " + AddressText(node.address) + " " +
                  node.box + "\n";
    for (size_t i = 0; i < recorded.size(); i++) {
        const LeagueNode& old = recorded[i];
        if (Listed(config, old.number)) continue;
        bool boxInUse = false;
        for (const LeagueNode& node : config.nodes) boxInUse = boxInUse || node.box == old.box;
        if (boxInUse) continue;
        if (!wasOut[i])
            LeagueLog("board " + std::to_string(old.number) + " (" + AddressText(old.address) +
                      ") is out of the node list: its packets are set aside, its rows dropped");
        record += "out " + std::to_string(old.number) + " " + AddressText(old.address) + " " +
                  old.box + "\n";
        for (const std::string& path : PacketsIn(old.box, kScoresExtension))
            ok = MoveAside(path, "bad",
                           "in the box of board " + std::to_string(old.number) +
                               ", out of the node list; not read") &&
                 ok;
    }
    // Counts kept for a board no longer listed: its rows leave the open months.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(LeaguePath("boards"), error)) {
        std::string name = entry.path().filename().string();
        int number, year, month;
        char end;
        if (std::sscanf(name.c_str(), "%d-%4d-%2d.gs%c", &number, &year, &month, &end) != 4 ||
            Listed(config, number) || MonthClosed(config, year, month))
            continue;
        ok = MoveAside(entry.path().string(), "bad",
                       "counted for board " + std::to_string(number) +
                           ", out of the node list; its rows dropped") &&
             ok;
        changed->insert({year, month});
    }
    if (!FileReplace(LeaguePath(kNodesRecord).c_str(), record.data(), record.size())) {
        LeagueLog("league/nodes cannot be written (" + std::string(std::strerror(errno)) + ")");
        ok = false;
    }
    return ok;
}

// Packets kept in league/early/<YYYY-MM>/<board> whose month has now begun
// go back into their board's box, to be checked and counted with the box's
// own. Nothing in them is read here.
bool ReleaseEarlyPackets(const LeagueConfig& config) {
    bool ok = true;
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
                    ok = MoveAside(path, "bad",
                                   "of board " + std::to_string(number) +
                                       ", no longer in the node list") &&
                         ok;
                    continue;
                }
                std::string file = fs::path(path).filename().string();
                std::string target = node->box + "/" + file;
                for (int n = 1; fs::exists(fs::symlink_status(target, error)) && n < 10000; n++)
                    target = node->box + "/" + file + "." + std::to_string(n);
                std::string why;
                if (MoveFile(path, target, &why)) {
                    LeagueLog(path + ": month " + name + " has begun; back in the box of board " +
                              std::to_string(number));
                } else {
                    LeagueLog(path + ": cannot be moved back to " + target + " (" + why + ")");
                    ok = false;
                }
            }
            fs::remove(boardFolder.path(), error);  // only when emptied
        }
        fs::remove(monthFolder.path(), error);
    }
    return ok;
}

// Each month of this season that has closed keeps its final standings in the
// history, made once from the packets counted. False when one could not be.
bool KeepClosedMonths(const LeagueConfig& config) {
    if (!HistoryOfThisLayout()) return true;  // left to the later build that wrote it
    bool kept = true;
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
        Counted none;
        bool ok = true;
        LeaguePacket standings =
            BuildStandings(config, year, month, MonthBoards(config, year, month, &none, &ok));
        standings.serial = NextSerial();
        standings.to = config.hub;
        if (!ok || standings.serial == 0 || KeepStandings(config, standings) == KeepResult::kFailed)
            kept = false;
    }
    return kept;
}

}  // namespace

bool SweepInsecureInbound(const LeagueConfig& config) {
    bool ok = true;
    for (const char* extension : {kScoresExtension, kStandingsExtension})
        for (const std::string& path : PacketsIn(config.insecure, extension))
            ok = MoveAside(path, "bad", "arrived in the insecure inbound; not read") && ok;
    return ok;
}

static int MergeLeagueLocked(const LeagueConfig& config) {
    bool ok = SweepInsecureInbound(config);
    ok = ReleaseEarlyPackets(config) && ok;
    std::set<std::pair<int, int>> changed;
    ok = TakeOutBoards(config, &changed) && ok;
    Counted counted;
    for (const LeagueNode& node : config.nodes) {
        // Kept aside before this hub was upgraded: read with the box's
        // packets, in the order of their serials.
        const std::string newer = "newer/" + std::to_string(node.number);
        std::vector<std::string> paths = PacketsIn(LeaguePath(newer), kScoresExtension);
        const std::set<std::string> keptAside(paths.begin(), paths.end());
        std::vector<std::string> box = PacketsIn(node.box, kScoresExtension);
        paths.insert(paths.end(), box.begin(), box.end());
        for (const std::string& path : BySerial(std::move(paths))) {
            LeaguePacket packet;
            std::string aside = "bad";
            std::string why;
            bool refused = false;
            // The sender, league and month are checked before any player is read.
            PacketHeadCheck check = [&](const LeaguePacket& head, std::string* reason) {
                *reason = Refusal(config, node, head, &aside);
                refused = !reason->empty();
                return !refused;
            };
            bool read = ReadPacketFile(path, &packet, &why, check);
            if (!read && PacketIsNewer(packet)) {
                if (keptAside.count(path) == 0) ok = MoveAside(path, newer.c_str(), why) && ok;
                continue;
            }
            if (!read && !refused) why = "refused: " + why;
            if (!why.empty()) {
                ok = MoveAside(path, aside.c_str(), why) && ok;
                continue;
            }
            std::string stored = StoredPath(node.number, packet.year, packet.month);
            std::string error;
            if (!MoveFile(path, stored, &error)) {
                LeagueLog(path + ": cannot be moved to " + stored + " (" + error +
                          "); not counted");
                ok = false;
                continue;
            }
            RememberBoardVersion(node.number, packet.version);
            LeagueLog(path + ": counted for board " + std::to_string(node.number) + ", month " +
                      MonthText(packet.year, packet.month) + ", serial " +
                      std::to_string(packet.serial));
            changed.insert({packet.year, packet.month});
            counted[{node.number, packet.year, packet.month}] = std::move(packet);
        }
    }
    for (const auto& [year, month] : changed)
        ok = SendStandings(config, year, month, &counted) && ok;
    ok = KeepClosedMonths(config) && ok;
    return ok ? 0 : 1;
}

int MergeLeague() {
    return RunLeagueJob(MergeLeagueLocked, true);
}
