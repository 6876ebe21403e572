// Snapshots of ended months for the league's export.
#include "league/month_snapshot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "league/league_config.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

std::string SnapshotPath(int year, int month, const char* extension) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/month-%04d-%02d%s", kLeagueFolder, year, month, extension);
    return name;
}

}  // namespace

int CountsYear(int statsMonth, int64_t seconds) {
    struct tm then {};
    LocalTime(static_cast<int32_t>(seconds), &then);
    int at = (then.tm_year + 1900) * 12 + then.tm_mon;  // months since year 0
    int best = then.tm_year + 1900;
    for (int year = best + 1; year >= then.tm_year + 1900 - 1; year--) {
        int distance = std::abs(year * 12 + statsMonth - 1 - at);
        // Half a year either way: the month before, as a month that ended is.
        if (distance <= std::abs(best * 12 + statsMonth - 1 - at)) best = year;
    }
    return best;
}

int CountsYearOf(int handle, int statsMonth) {
    FileVersion version{};
    int64_t written = FileVersionOf(handle, &version) && version.modifiedNs > 0
                          ? version.modifiedNs / 1000000000
                          : NowSeconds();
    return CountsYear(statsMonth, written);
}

bool KeepEndedMonth(int handle, const PlayerFileHeader& header, std::string* path) {
    if (!LeagueConfigured() || header.statsMonth < 1 || header.statsMonth > 12) return true;
    // Named by the month of its counts: as they were last written, not as
    // this machine's clock may say now.
    int year = CountsYearOf(handle, header.statsMonth);
    long length = FileLength(handle);
    if (length <= 0) return true;
    std::error_code error;
    fs::create_directories(kLeagueFolder, error);
    *path = SnapshotPath(year, header.statsMonth, ".usr");
    return FileCopyReplace(handle, length, path->c_str());
}

std::vector<EndedMonth> EndedMonths() {
    std::vector<EndedMonth> months;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kLeagueFolder, error)) {
        std::string name = entry.path().filename().string();
        int year, month;
        char end;
        if (name.size() != 17 ||
            std::sscanf(name.c_str(), "month-%4d-%2d.us%c", &year, &month, &end) != 3 ||
            end != 'r' || month < 1 || month > 12)
            continue;
        bool sent = FileExists(SnapshotPath(year, month, ".sent").c_str());
        months.push_back({entry.path().string(), year, month, sent});
    }
    std::sort(months.begin(), months.end(), [](const EndedMonth& a, const EndedMonth& b) {
        return a.year != b.year ? a.year < b.year : a.month < b.month;
    });
    return months;
}

bool MarkMonthSent(const EndedMonth& month) {
    return FileReplace(SnapshotPath(month.year, month.month, ".sent").c_str(), "", 0);
}
