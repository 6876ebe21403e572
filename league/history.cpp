// The kept months of the league's history.
#include "league/history.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "league/league_bulletins.h"
#include "league/league_files.h"
#include "league/standings.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Keeps one standings packet for each month in a folder per season, and finds and reads them
// again. Both ways of keeping one first compare it with the packet already there, then make the
// season's folder, put the file in place and have the winners' bulletins written anew, which reads
// the months back from disk. Nothing is held in memory between calls, so each call sees the folder
// as it is then. The version file guards the layout: a later one lists no months, and nothing is
// kept unless the version is this build's.
std::string HistoryFolder() {
    return LeaguePath("history");
}

// The layout's version: 1 when the folder has none written yet.
int HistoryVersion() {
    long length = 0;
    char* text = FileReadRegular((HistoryFolder() + "/version").c_str(), 16, &length);
    if (text == nullptr) return 1;
    // The copy gives atoi an ended string of just the bytes read. Text without a number yields 0,
    // which MakeSeasonFolder refuses.
    int version = std::atoi(std::string(text, static_cast<size_t>(length)).c_str());
    delete[] text;
    return version;
}

// Makes the season's folder (and the version beside the seasons); false when
// it cannot, or the history is of a later layout this build must not write.
bool MakeSeasonFolder(int season) {
    std::error_code error;
    fs::create_directories(HistoryFolder() + "/" + std::to_string(season), error);
    if (error) return false;
    std::string version = HistoryFolder() + "/version";
    // Written only when absent, so the number of a later layout is not overwritten. The folder it
    // lies in was made above as the parent of the season's.
    if (!FileExists(version.c_str())) {
        std::string text = std::to_string(kHistoryVersion) + "\n";
        if (!FileReplace(version.c_str(), text.data(), text.size())) return false;
    }
    return HistoryVersion() == kHistoryVersion;
}

// Logs why `standings` could not be kept in `path`.
void NotKept(const std::string& path, const LeaguePacket& standings) {
    int version = HistoryVersion();
    LeagueLog(path +
              (version > kHistoryVersion ? ": the history is of a later layout (version " +
                                               std::to_string(version) + ") than this build's"
                                         : ": cannot be written") +
              "; the standings of " + MonthText(standings.year, standings.month) + " are not kept");
}

// Whether `standings` are newer than the ones kept for their month.
bool NewerThanKept(const LeaguePacket& standings, std::string* path) {
    *path = HistoryPath(standings.season,
                        MonthText(standings.year, standings.month) + kStandingsExtension);
    LeaguePacket kept;
    std::string error;
    // The order matters: the kept file is read only if it exists and compared only if it could be
    // read. One that cannot be read may be replaced. The path is filled in whatever the answer, as
    // the callers need it.
    return !FileExists(path->c_str()) || !ReadPacketFile(*path, &kept, &error) ||
           NewerStandings(standings, kept);
}

void Kept(const LeagueConfig& config, const LeaguePacket& standings) {
    LeagueLog("standings " + MonthText(standings.year, standings.month) + " of season " +
              std::to_string(standings.season) + ", serial " + std::to_string(standings.serial) +
              ": kept in " + HistoryFolder());
    // This has to follow the write or move, since the bulletins are made from the files in the
    // history.
    WriteWinnersBulletins(config);
}

}  // namespace

bool HistoryOfThisLayout() {
    return HistoryVersion() == kHistoryVersion;
}

std::string HistoryPath(int season, const std::string& name) {
    return HistoryFolder() + "/" + std::to_string(season) + "/" + name;
}

std::vector<KeptMonth> KeptMonths() {
    std::vector<KeptMonth> months;
    if (HistoryVersion() > kHistoryVersion) return months;
    std::error_code error;
    // With an error code given, a missing folder yields no entries instead of an exception, so a
    // history not begun comes out empty.
    for (const auto& season : fs::directory_iterator(HistoryFolder(), error)) {
        std::string seasonName = season.path().filename().string();
        // Passes over what is not a season, the version file among them. At most five digits also
        // keeps atoi within an int.
        if (seasonName.empty() || seasonName.size() > 5 ||
            seasonName.find_first_not_of("0123456789") != std::string::npos ||
            !season.is_directory(error))
            continue;
        int number = std::atoi(seasonName.c_str());
        for (const std::string& path : PacketsIn(season.path().string(), kStandingsExtension)) {
            std::string name = fs::path(path).filename().string();
            int year, month;
            char dash;
            // The form is 2024-05.gst: seven characters for the month and four for the extension.
            // The length is tested first because sscanf alone would take shorter numbers and
            // ignore what follows the month.
            if (name.size() != 11 ||
                std::sscanf(name.c_str(), "%4d%c%2d", &year, &dash, &month) != 3 || dash != '-' ||
                month < 1 || month > 12 || name.substr(7) != kStandingsExtension)
                continue;
            months.push_back({number, year, month, path});
        }
    }
    std::sort(months.begin(), months.end(), [](const KeptMonth& a, const KeptMonth& b) {
        if (a.season != b.season) return a.season > b.season;
        // Year and month become one number, so 2025-01 (24301) sorts before 2024-12 (24300).
        return a.year * 12 + a.month > b.year * 12 + b.month;
    });
    return months;
}

bool FindKeptMonth(int year, int month, KeptMonth* found) {
    // Taking the first match relies on the order of KeptMonths: if two seasons hold the same
    // month, the later season wins.
    for (const KeptMonth& kept : KeptMonths())
        if (kept.year == year && kept.month == month) {
            *found = kept;
            return true;
        }
    return false;
}

bool LoadKeptMonth(const KeptMonth& kept, LeaguePacket* standings, std::string* error) {
    if (!ReadPacketFile(kept.path, standings, error)) return false;
    // The file's name and folder are only a claim, so the packet itself must agree with them. On a
    // mismatch *standings has already been filled and must not be used.
    if (standings->kind != PacketKind::kStandings || standings->year != kept.year ||
        standings->month != kept.month || standings->season != kept.season) {
        *error = "not the standings of " + MonthText(kept.year, kept.month) + " of season " +
                 std::to_string(kept.season);
        return false;
    }
    return true;
}

KeepResult KeepStandings(const LeagueConfig& config, const LeaguePacket& standings) {
    std::string path;
    if (!NewerThanKept(standings, &path)) return KeepResult::kKeptBefore;
    std::string text = PacketText(standings);
    if (!MakeSeasonFolder(standings.season) ||
        !FileReplace(path.c_str(), text.data(), text.size())) {
        NotKept(path, standings);
        return KeepResult::kFailed;
    }
    Kept(config, standings);
    return KeepResult::kKept;
}

KeepResult KeepStandingsFile(const LeagueConfig& config, const std::string& from,
                             const LeaguePacket& standings) {
    std::string path;
    if (!NewerThanKept(standings, &path)) return KeepResult::kKeptBefore;
    // The folder is made before the move, so if that fails the file is still at `from` for the
    // caller to deal with.
    if (!MakeSeasonFolder(standings.season) || !MoveFile(from, path)) {
        NotKept(path, standings);
        return KeepResult::kFailed;
    }
    Kept(config, standings);
    return KeepResult::kKept;
}
