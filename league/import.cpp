// The member's import: only from its box of the hub's files, only from the
// hub's address to this board, only newer than what is installed.
#include "league/import.h"

#include <cstdio>
#include <ctime>

#include "league/history.h"
#include "league/league_bulletins.h"
#include "league/league_files.h"
#include "league/merge.h"
#include "league/standings.h"
#include "platform/clock.h"
#include "platform/files.h"

static int ImportStandingsLocked(const LeagueConfig& config) {
    std::string error;
    bool ok = SweepInsecureInbound(config);
    LeaguePacket installed;
    bool have = LoadStandings(&installed, &error);
    bool changed = false;
    // Kept aside before this board was upgraded, then the hub's newest.
    std::vector<std::string> paths = PacketsIn(LeaguePath("newer"), kStandingsExtension);
    const size_t keptAside = paths.size();
    std::vector<std::string> box = PacketsIn(config.inbound, kStandingsExtension);
    paths.insert(paths.end(), box.begin(), box.end());
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        LeaguePacket packet;
        std::string why;
        if (!ReadPacketFile(path, &packet, &why) && PacketIsNewer(packet)) {
            if (i >= keptAside) ok = MoveAside(path, "newer", why) && ok;
            continue;
        }
        if (!why.empty())
            why = "refused: " + why;
        else if (packet.kind != PacketKind::kStandings)
            why = "not standings";
        else if (packet.league != config.league)
            why = "of another league (" + packet.league + ")";
        else if (packet.season != config.season)
            why = "of season " + std::to_string(packet.season);
        else if (!(packet.from == config.hub))
            why = "from " + AddressText(packet.from) + ", not the hub";
        else if (!(packet.to == config.address))
            why = "addressed to " + AddressText(packet.to);
        else if (have && !NewerStandings(packet, installed))
            why = "not newer than the standings installed (serial " +
                  std::to_string(installed.serial) + ")";
        if (!why.empty()) {
            // Last month's, come after this month's: the newest of that month
            // is its final standings in the history; others are kept aside.
            bool earlier = have && why.compare(0, 9, "not newer") == 0 &&
                           packet.year * 12 + packet.month < installed.year * 12 + installed.month;
            if (earlier) {
                KeepResult kept = KeepStandingsFile(config, path, packet);
                if (kept == KeepResult::kKept) continue;
                if (kept == KeepResult::kFailed) ok = false;
            }
            ok = MoveAside(path, earlier ? "late" : "bad",
                           earlier ? "of a month before the standings installed" : why) &&
                 ok;
            continue;
        }
        // A new month: the one installed is over, and kept in the history.
        if (have && packet.year * 12 + packet.month > installed.year * 12 + installed.month)
            ok = KeepStandings(config, installed) != KeepResult::kFailed && ok;
        if (!MoveFile(path, LeaguePath("standings"), &error)) {
            LeagueLog(path + ": cannot be installed as league/standings (" + error + ")");
            ok = false;
            continue;
        }
        LeagueLog(path + ": installed the standings of " + MonthText(packet.year, packet.month) +
                  ", serial " + std::to_string(packet.serial));
        installed = packet;
        have = changed = true;
    }
    if (changed) {
        ok = WriteLeagueBulletins(config, installed) && ok;
        // Told here, where a clock behind the league's can be put right.
        struct tm now {};
        LocalTime(NowSeconds(), &now);
        if (installed.year * 12 + installed.month > (now.tm_year + 1900) * 12 + now.tm_mon + 1)
            LeagueLog("the hub's standings are of " + MonthText(installed.year, installed.month) +
                      ", after this board's clock (" +
                      MonthText(now.tm_year + 1900, now.tm_mon + 1) + "): is the clock behind?");
    }
    return ok ? 0 : 1;
}

int ImportStandings() {
    return RunLeagueJob(ImportStandingsLocked, false);
}
