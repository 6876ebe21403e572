// A board's packets: the active players of Gibb.USR, or of a snapshot of a
// month that ended, with their counts as the file holds them.
#include "league/export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "league/bso_attach.h"
#include "league/league_files.h"
#include "league/month_snapshot.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "players/player_file.h"

namespace fs = std::filesystem;

namespace {

// A month's players as the packet's "player" lines, written as the player
// file is read: one buffer, no line made twice.
struct PlayerLines {
    std::unique_ptr<char[]> text;
    size_t length = 0;
    size_t count = 0;
    std::string_view View() const {
        return {text.get(), length};
    }
};

// The active players of a player file as lines, its month's number and that
// month's year; false when it cannot be read as one.
bool ReadPlayers(const std::string& path, bool live, PlayerLines* lines, int* statsMonth, int* year,
                 std::string* error) {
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
    // A repeat of a name kept before it is left out as a bad name is.
    std::vector<int32_t> leftOut;
    if (ok) {
        size_t most = static_cast<size_t>(std::max<long>(0, length - start) /
                                          static_cast<long>(sizeof(PlayerRecord)));
        lines->text.reset(new (std::nothrow) char[most * kScoresLineMost + 1]);
        ok = lines->text != nullptr;
        // Where each kept name stands in the lines, for telling repeats.
        std::vector<uint32_t> nameAt;
        std::vector<uint8_t> nameLength;
        PlayerNames names;
        if (ok) {
            nameAt.reserve(most);
            nameLength.reserve(most);
            names.Start(most);
        }
        auto nameOf = [&](uint32_t i) {
            return std::string_view(lines->text.get() + nameAt[i], nameLength[i]);
        };
        const PlayerRecord* record;
        int32_t offset;
        LeaguePlayer counts;
        char* at = lines->text.get();
        while (ok && (record = NextRecordInPlace(&reader, &offset)) != nullptr) {
            if (record->active == 0) continue;
            std::string_view name(record->name, strnlen(record->name, sizeof record->name - 1));
            if (!ValidName(name, 25)) {
                leftOut.push_back(offset);
                continue;
            }
            // The line is written while the name's slot is fetched; taken
            // back when the name is a repeat.
            uint64_t hash = names.Hash(name);
            __builtin_prefetch(&names.slots[hash & names.mask]);
            counts.solved = record->solved;
            counts.failed = record->failed;
            counts.champScores = record->champScores;
            counts.bestRun = record->mostInARow;
            counts.lettersRight = record->lettersRight > 0 ? record->lettersRight : 0;
            counts.lettersWrong = record->lettersWrong > 0 ? record->lettersWrong : 0;
            char* end = PutScoresPlayer(at, counts, name);
            if (!names.InsertWith(hash, name, nameOf, static_cast<uint32_t>(nameAt.size()))) {
                leftOut.push_back(offset);
                continue;
            }
            nameAt.push_back(static_cast<uint32_t>(end - 1 - name.size() - lines->text.get()));
            nameLength.push_back(static_cast<uint8_t>(name.size()));
            at = end;
        }
        lines->length = static_cast<size_t>(at - lines->text.get());
        lines->count = nameAt.size();
        EndRecordReader(&reader);
        *statsMonth = header.statsMonth;
        *year = CountsYearOf(handle, header.statsMonth);
    }
    if (live) UnlockPlayerFile();
    FileClose(handle);
    if (ok)
        for (int32_t at : leftOut)
            LeagueLog(path + ": a record at " + std::to_string(at) +
                      " has a name no packet may carry; left out");
    if (!ok) *error = path + ": not a player file that can be read";
    return ok;
}

// Writes and sends one month's packet; false when it could not.
bool SendMonth(const LeagueConfig& config, LeaguePacket& packet, const PlayerLines& lines) {
    packet.serial = NextSerial();
    if (packet.serial == 0) {
        LeagueLog("league/serial cannot be kept (" + std::string(std::strerror(errno)) +
                  "): no packet made");
        return false;
    }
    ScoresText around = ScoresAround(packet, lines.View(), lines.count);
    const FilePiece pieces[] = {{around.before.data(), around.before.size()},
                                {lines.text.get(), lines.length},
                                {around.after.data(), around.after.size()}};
    std::string path = WriteOutgoingPieces(packet, pieces, 3);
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
    LeagueLog("month " + MonthText(packet.year, packet.month) + ": " + std::to_string(lines.count) +
              " players sent as serial " + std::to_string(packet.serial));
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
        PlayerLines lines;
        if (!ReadPlayers(ended.path, false, &lines, &statsMonth, &year, &error)) {
            LeagueLog(error);
            failed = true;
        } else if (SendMonth(config, packet, lines)) {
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
    PlayerLines lines;
    if (!ReadPlayers("Gibb.USR", true, &lines, &statsMonth, &year, &error) || statsMonth < 1 ||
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
    if (!SendMonth(config, packet, lines)) failed = true;
    return failed ? 1 : 0;
}

int ExportLeagueMonths() {
    return RunLeagueJob(ExportLeagueMonthsLocked, false);
}
