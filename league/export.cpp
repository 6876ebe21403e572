// A board's packets: the active players of Gibb.USR, or of a snapshot of a
// month that ended, with their counts as the file holds them.
#include "league/export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "league/bso_attach.h"
#include "league/league_files.h"
#include "league/month_snapshot.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "players/player_file.h"

namespace fs = std::filesystem;

namespace {

// The active players of a player file, its month's number and that month's
// year; false when it cannot be read as one.
bool ReadPlayers(const std::string& path, bool live, LeaguePacket* packet, int* statsMonth,
                 int* year, std::string* error) {
    int handle = FileOpen(path.c_str(), kFileRead);
    if (handle < 0) {
        *error = path + ": cannot be opened";
        return false;
    }
    // The door's nodes write the live file under byte 0: read it whole under it.
    if (live) LockPlayerFile();
    PlayerFileHeader header;
    long length = FileLength(handle);
    bool ok = ReadPlayerHeader(handle, &header) &&
              std::memcmp(header.signature, "Gibbetron v5.", 13) == 0;
    int32_t start = ok ? RecordsStart(header, length) : -1;
    PlayerRecordReader reader;
    ok = start >= 0 && StartRecordReader(&reader, handle, start, length);
    // Names are told apart once the file is read, outside its lock: a
    // repeat of a name kept before it is left out as a bad name is.
    std::vector<int32_t> offsets, leftOut;
    if (ok) {
        size_t most = static_cast<size_t>(std::max<long>(0, length - start) /
                                          static_cast<long>(sizeof(PlayerRecord)));
        packet->players.reserve(most);
        PlayerRecord record;
        int32_t offset;
        while (NextPlayerRecord(&reader, &record, &offset)) {
            if (record.active == 0) continue;
            std::string_view name(record.name, strnlen(record.name, sizeof record.name - 1));
            if (!ValidName(name, 25)) {
                leftOut.push_back(offset);
                continue;
            }
            LeaguePlayer& p = packet->players.emplace_back();
            p.name = name;
            p.solved = record.solved;
            p.failed = record.failed;
            p.champScores = record.champScores;
            p.bestRun = record.mostInARow;
            p.lettersRight = record.lettersRight > 0 ? record.lettersRight : 0;
            p.lettersWrong = record.lettersWrong > 0 ? record.lettersWrong : 0;
            offsets.push_back(offset);
        }
        EndRecordReader(&reader);
        *statsMonth = header.statsMonth;
        *year = CountsYearOf(handle, header.statsMonth);
    }
    if (live) UnlockPlayerFile();
    FileClose(handle);
    if (ok) {
        std::vector<size_t> repeats = RepeatedNames(packet->players);
        if (!repeats.empty()) {
            std::vector<LeaguePlayer>& players = packet->players;
            size_t kept = 0;
            for (size_t i = 0, r = 0; i < players.size(); i++) {
                if (r < repeats.size() && repeats[r] == i) {
                    leftOut.push_back(offsets[i]);
                    r++;
                    continue;
                }
                if (kept != i) players[kept] = std::move(players[i]);
                kept++;
            }
            players.resize(kept);
            std::sort(leftOut.begin(), leftOut.end());
        }
        for (int32_t at : leftOut)
            LeagueLog(path + ": a record at " + std::to_string(at) +
                      " has a name no packet may carry; left out");
    }
    if (!ok) *error = path + ": not a player file that can be read";
    return ok;
}

// Writes and sends one month's packet; false when it could not.
bool SendMonth(const LeagueConfig& config, LeaguePacket& packet) {
    packet.serial = NextSerial();
    if (packet.serial == 0) {
        LeagueLog("league/serial cannot be kept (" + std::string(std::strerror(errno)) +
                  "): no packet made");
        return false;
    }
    std::string path = WriteOutgoing(packet);
    if (path.empty()) {
        LeagueLog("league/out: the packet cannot be written (" + std::string(std::strerror(errno)) +
                  ")");
        return false;
    }
    std::string error;
    bool sent;
    if (IsHub(config)) {
        // The hub's own board: the packet goes straight into its box.
        sent = false;
        error = "the hub's own address has no box in the node list";
        for (const LeagueNode& node : config.nodes)
            if (node.address == config.address) {
                std::string why;
                sent = MoveFile(path, node.box + "/" + fs::path(path).filename().string(), &why);
                if (!sent) error = node.box + ": the packet cannot be put there (" + why + ")";
            }
    } else {
        sent = AttachFile(config, config.hub, path, &error);
    }
    if (!sent) {
        LeagueLog("month " + MonthText(packet.year, packet.month) + ": " + error);
        FileDelete(path.c_str());
        return false;
    }
    LeagueLog("month " + MonthText(packet.year, packet.month) + ": " +
              std::to_string(packet.players.size()) + " players sent as serial " +
              std::to_string(packet.serial));
    return true;
}

LeaguePacket Header(const LeagueConfig& config) {
    return NewPacket(config, PacketKind::kScores, config.address, config.hub);
}

}  // namespace

static int ExportLeagueMonthsLocked(const LeagueConfig& config) {
    std::string error;
    bool failed = false;
    // The months the monthly reset kept, not sent yet.
    for (const EndedMonth& ended : EndedMonths()) {
        if (ended.sent) continue;
        LeaguePacket packet = Header(config);
        packet.year = ended.year;
        packet.month = ended.month;
        int statsMonth = 0, year = 0;
        if (!ReadPlayers(ended.path, false, &packet, &statsMonth, &year, &error)) {
            LeagueLog(error);
            failed = true;
        } else if (SendMonth(config, packet)) {
            if (!MarkMonthSent(ended)) {
                LeagueLog("month " + MonthText(ended.year, ended.month) +
                          ": sent, but cannot be marked sent (" + std::strerror(errno) + ")");
                failed = true;
            }
        } else {
            failed = true;
        }
    }
    // The month Gibb.USR holds now.
    LeaguePacket packet = Header(config);
    int statsMonth = 0, year = 0;
    if (!FileExists("Gibb.USR")) {
        LeagueLog("Gibb.USR: no player file yet; nothing of this month to send");
        return failed ? 1 : 0;
    }
    if (!ReadPlayers("Gibb.USR", true, &packet, &statsMonth, &year, &error) || statsMonth < 1 ||
        statsMonth > 12) {
        LeagueLog(error.empty() ? "Gibb.USR: no month in its header" : error);
        return 1;
    }
    // The month of the counts, whatever this machine's clock says now; a
    // clock behind them is told here, where it can be put right.
    packet.month = statsMonth;
    packet.year = year;
    struct tm now {};
    LocalTime(NowSeconds(), &now);
    if (year * 12 + statsMonth > (now.tm_year + 1900) * 12 + now.tm_mon + 1)
        LeagueLog("Gibb.USR holds the counts of " + MonthText(year, statsMonth) +
                  ", after this board's clock (" + MonthText(now.tm_year + 1900, now.tm_mon + 1) +
                  "): is the clock behind?");
    if (!SendMonth(config, packet)) failed = true;
    return failed ? 1 : 0;
}

int ExportLeagueMonths() {
    return RunLeagueJob(ExportLeagueMonthsLocked, false);
}
