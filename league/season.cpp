// Moving a season's files into its history when the next begins.
#include "league/season.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include "league/history.h"
#include "league/league_files.h"
#include "league/standings.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// The season league/season names; 0 when none is written yet.
int FilesSeason() {
    long length = 0;
    // At most 16 bytes are asked for, as the file holds just a number and a line end. The buffer
    // is this function's to free, and it is copied by its length into a string so that atoi finds
    // a terminator. Text that does not start with a number gives 0, the same as no file.
    char* text = FileReadRegular(LeaguePath("season").c_str(), 16, &length);
    if (text == nullptr) return 0;
    int season = std::atoi(std::string(text, static_cast<size_t>(length)).c_str());
    delete[] text;
    return season;
}

// The hub's stored packets of other seasons: each month's final standings
// kept (unless kept already), then the packets moved to their season's
// history. False when one could not be moved; *moved tells whether any was.
bool MoveOldBoards(const LeagueConfig& config, bool* moved) {
    using Month = std::tuple<int, int, int>;  // season, year, month
    std::map<Month, std::vector<BoardMonth>> months;
    std::map<Month, std::vector<std::string>> paths;
    for (const std::string& path : PacketsIn(LeaguePath("boards"), kScoresExtension)) {
        // atoi stops at the first character that is not a digit, so "12.gsc" gives board 12, and a
        // name with no leading number gives 0 and is passed over.
        int number = std::atoi(fs::path(path).filename().string().c_str());
        LeaguePacket packet;
        std::string error;
        if (number <= 0 || !ReadPacketFile(path, &packet, &error) || packet.season == config.season)
            continue;
        // Both maps are filled under the same key, so each month's boards and the paths to move
        // stay matched in the loop below.
        Month key{packet.season, packet.year, packet.month};
        months[key].push_back({number, packet});
        paths[key].push_back(path);
    }
    bool ok = true;
    *moved = !months.empty();
    for (const auto& [key, boards] : months) {
        auto [season, year, month] = key;
        // A month kept when it closed keeps those standings.
        if (!FileExists(
                HistoryPath(season, MonthText(year, month) + kStandingsExtension).c_str())) {
            LeaguePacket standings = BuildStandings(config, year, month, boards);
            // The configuration already names the new season, so the standings take theirs from
            // the packets' key.
            standings.season = season;
            standings.to = config.hub;
            standings.serial = NextSerial();
            if (standings.serial == 0 || KeepStandings(config, standings) == KeepResult::kFailed)
                ok = false;
        }
        std::error_code error;
        std::string folder = HistoryPath(season, "boards");
        fs::create_directories(folder, error);
        for (const std::string& path : paths[key]) {
            std::string target = folder + "/" + fs::path(path).filename().string();
            // A folder that could not be made fails each of its files here. The loop still goes
            // on, and files already moved are not found again on the next try.
            if (error || !MoveFile(path, target)) {
                LeagueLog(path + ": of season " + std::to_string(season) + ", cannot be moved to " +
                          folder);
                ok = false;
            }
        }
    }
    return ok;
}

}  // namespace

bool StartSeason(const LeagueConfig& config) {
    int was = FilesSeason();
    // With no season file yet, 0 differs from a configured season such as 4, so a first run goes
    // through all the steps below.
    if (was == config.season) return true;
    bool moved = false;
    bool ok = MoveOldBoards(config, &moved);
    LeaguePacket installed;
    std::string error;
    std::string standings = LeaguePath("standings");
    if (LoadStandings(&installed, &error) && installed.season != config.season) {
        KeepResult kept = KeepStandingsFile(config, standings, installed);
        if (kept == KeepResult::kKeptBefore) FileDelete(standings.c_str());
        // The file itself is looked for, which catches a failed move and a failed delete alike.
        if (FileExists(standings.c_str())) ok = false;
        moved = true;
    }
    std::string text = std::to_string(config.season) + "\n";
    // Written last, and only when all went well: until then the file names the old season, so the
    // next call tries again.
    if (!ok || !FileReplace(LeaguePath("season").c_str(), text.data(), text.size())) {
        LeagueLog("season " + std::to_string(config.season) +
                  ": the files of the season before cannot all be kept in " +
                  LeaguePath("history") + "; nothing done until they are");
        return false;
    }
    if (moved)
        LeagueLog("season " + std::to_string(config.season) +
                  " begins: the files of the seasons before are kept in " + LeaguePath("history"));
    return true;
}
