// Snapshots of ended months for the league's export.
#include "league/month_snapshot.h"

#include <algorithm>
#include <cstdio>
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

void KeepEndedMonth(int handle, const PlayerFileHeader& header) {
    if (!LeagueConfigured() || header.statsMonth < 1 || header.statsMonth > 12) return;
    struct tm now {};
    LocalTime(NowSeconds(), &now);
    // The month that ended lies before this one: last year when its number is higher.
    int year = now.tm_year + 1900 - (header.statsMonth > now.tm_mon + 1 ? 1 : 0);
    long length = FileLength(handle);
    if (length <= 0) return;
    std::error_code error;
    fs::create_directories(kLeagueFolder, error);
    FileCopyReplace(handle, length, SnapshotPath(year, header.statsMonth, ".usr").c_str());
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
