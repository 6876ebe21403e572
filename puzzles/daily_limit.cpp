// The day's plays in today.usr: the test before a play, and the entry
// written when a play starts.
#include "puzzles/daily_limit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log/activity_log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/line_file.h"
#include "puzzles/stored_lines.h"
#include "state/door_state.h"

namespace {

void TodayDate(char* date, size_t size) {
    if (FormatLocalTime(date, size, "%m/%d/%y", NowSeconds()) == 0) date[0] = '\0';
}

// "mm/dd/yy" as yymmdd, or -1 for what is no such date.
long DayNumber(const char* date) {
    int month = 0, day = 0, year = 0;
    char end = 0;
    if (std::sscanf(date, "%2d/%2d/%2d%c", &month, &day, &year, &end) != 3) return -1;
    return year * 10000L + month * 100L + day;
}

// A new day starts only when this machine's date is later than the file's:
// a machine whose clock is behind counts the plays of the file's day and
// wipes nothing (nodes on several machines). A file's date that cannot be
// read is always behind.
bool DayIsLater(const char* today, const char* stored) {
    long now = DayNumber(today);
    long was = DayNumber(stored);
    // Past the turn of a century the two-digit year starts again.
    if (now < 0 || was < 0 || now > was || was - now > 500000) return true;
    char line[100];
    std::snprintf(line, sizeof line,
                  "\t\t\tThe clock (%.8s) is behind today.usr (%.8s): no new day.\n", today,
                  stored);
    LogWrite(line);
    return false;
}

}  // namespace

int DailyLimitResult(int n, int playsPerDay, int* saveError) {
    if (saveError != nullptr) *saveError = 0;
    int limit = static_cast<int8_t>(static_cast<uint8_t>(playsPerDay & 0xFF));
    if (limit == 0) limit = 1;
    char today[16];
    TodayDate(today, sizeof today);

    // Without byte 1 the day's plays cannot be counted: no play.
    if (!LockFileByte(kLockToday)) return kDailyNoMemory;
    long length = 0;
    char* text = FileReadAll(kTodayFile, &length);
    if (text == nullptr && FileExists(kTodayFile)) {
        UnlockFileByte(kLockToday);
        return kDailyNoMemory;
    }
    if (text != nullptr) CrLfToLf(text, &length);
    char* at = text;
    char* end = text ? text + length : nullptr;
    char* date = text ? NextLine(&at, end) : nullptr;
    if (date == nullptr || (std::strcmp(date, today) != 0 && DayIsLater(today, date))) {
        // A new day: the file starts afresh with the date alone.
        delete[] text;
        char fresh[24];
        std::snprintf(fresh, sizeof fresh, "%s\r\n", today);
        bool saved = FileReplace(kTodayFile, fresh, std::strlen(fresh));
        int error = errno;
        UnlockFileByte(kLockToday);
        // The day's count could not start: no play goes uncounted.
        if (!saved) {
            if (saveError != nullptr) *saveError = error;
            return kDailyNoMemory;
        }
        return kDailyMayPlay;
    }
    int count = 0;
    bool usedUp = false;
    for (;;) {
        char* number = NextLine(&at, end);
        char* name = NextLine(&at, end);
        if (number == nullptr || name == nullptr) break;
        StoredText(name, kStoredNameWidth);
        number = StoredNumber(number);
        if (std::strtol(number, nullptr, 10) == n && std::strcmp(name, door.callerName) == 0 &&
            ++count >= limit) {
            usedUp = true;
            break;
        }
    }
    delete[] text;
    UnlockFileByte(kLockToday);
    if (usedUp) return kDailyUsedUp;
    return count + 1 < limit ? kDailyMorePlays : kDailyMayPlay;
}

bool RecordPlay() {
    char entry[48];
    std::snprintf(entry, sizeof entry, "%d\n%s\n", door.currentSlot, door.callerName);
    if (!LockFileByte(kLockToday)) return true;  // the lock's own error ends the call
    // The day's test made the file; an entry without its date line is not started here.
    // A line cut short by a full disk is taken back by the append; a whole
    // one is on the disk before byte 1 is given back.
    bool saved =
        !FileExists(kTodayFile) || FileAppendShared(kTodayFile, kLockToday, nullptr, entry);
    int error = errno;
    UnlockFileByte(kLockToday);
    errno = error;
    return saved;
}
