// The member's import: only from its box of the hub's files, only from the
// hub's address to this board, only newer than what is installed.
#include "league/import.h"

#include <cstdio>

#include "league/league_bulletins.h"
#include "league/league_files.h"
#include "league/merge.h"
#include "league/standings.h"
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
            // Last month's, come after this month's: kept aside, not shown.
            bool earlier = have && why.compare(0, 9, "not newer") == 0 &&
                           packet.year * 12 + packet.month < installed.year * 12 + installed.month;
            ok = MoveAside(path, earlier ? "late" : "bad",
                           earlier ? "of a month before the standings installed" : why) &&
                 ok;
            continue;
        }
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
    if (changed) ok = WriteLeagueBulletins(config, installed) && ok;
    return ok ? 0 : 1;
}

int ImportStandings() {
    return RunLeagueJob(ImportStandingsLocked, false);
}
