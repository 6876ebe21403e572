// The day's plays in today.usr: the test before a play with its used-up
// screen, and the entry written when a play starts.
#include "puzzles/daily_limit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"
#include "puzzles/stored_lines.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/output.h"

namespace {

constexpr char kTodayFile[] = "today.usr";

void TodayDate(char* date, size_t size) {
    if (FormatLocalTime(date, size, "%m/%d/%y", NowSeconds()) == 0) date[0] = '\0';
}

// DOS text mode in place: CR LF becomes "\n", byte 26 ends the text.
void TextModeInPlace(char* text, long* length) {
    long out = 0;
    for (long i = 0; i < *length; i++) {
        if (text[i] == 26) break;
        if (text[i] == '\r' && i + 1 < *length && text[i + 1] == '\n') continue;
        text[out++] = text[i];
    }
    text[out] = '\0';
    *length = out;
}

// The next line of `*at` (NUL-terminated in place); nullptr after the last
// line ended by "\n".
char* NextLine(char** at, char* end) {
    if (*at >= end) return nullptr;
    char* line = *at;
    char* newline = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    if (newline == nullptr) {
        *at = end;
    } else {
        *newline = '\0';
        *at = newline + 1;
    }
    return line;
}

void ShowTurnsUsedUp(int n) {
    char second[48];
    std::snprintf(second, sizeof second, "puzzle #%d -*- Play again tomorrow.", n);
    const Look bright{3, 0, 1, 0};
    const Look prompt{2, 0, 0, 0};
    if (AnsiMode()) {
        SayAt(11, 30, "You have used up all of your turns in", bright);
        SayAt(13, 30, second, bright);
        SayAt(18, 40, "Press RETURN:", prompt);
    } else {
        ClearScreen();
        Lines(4);
        SayAt(0, 0, "You have used up all of your turns in", bright);
        NewLine();
        SayAt(0, 0, second, bright);
        Lines(2);
        SayAt(0, 0, "Press RETURN:", prompt, 0);
    }
    WaitForReturn();
    if (AnsiMode()) {
        BlankField(11, 30, 37);
        BlankField(13, 30, 35);
        BlankField(18, 40, 13);
    }
}

}  // namespace

int DailyLimitResult(int n, int playsPerDay) {
    int limit = static_cast<int8_t>(static_cast<uint8_t>(playsPerDay & 0xFF));
    if (limit == 0) limit = 1;
    char today[16];
    TodayDate(today, sizeof today);

    LockFileByte(kLockToday);
    int handle = FileOpen(kTodayFile, kFileReadWriteCreate);
    FileClose(handle);
    long length = 0;
    char* text = FileReadAll(kTodayFile, &length);
    if (text == nullptr && FileExists(kTodayFile)) {
        UnlockFileByte(kLockToday);
        return -1;  // no memory to read it
    }
    if (text != nullptr) TextModeInPlace(text, &length);
    char* at = text;
    char* end = text ? text + length : nullptr;
    char* date = text ? NextLine(&at, end) : nullptr;
    if (date == nullptr || std::strcmp(date, today) != 0) {
        // A new day: the file starts afresh with the date alone.
        delete[] text;
        char fresh[24];
        std::snprintf(fresh, sizeof fresh, "%s\r\n", today);
        FileReplace(kTodayFile, fresh, std::strlen(fresh));
        UnlockFileByte(kLockToday);
        return 0;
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
    if (usedUp) return 1;
    return count + 1 < limit ? 2 : 0;
}

int CheckDailyLimit(int n, int playsPerDay) {
    // The screen waits for a key, so it comes after byte 1 is given back.
    int result = DailyLimitResult(n, playsPerDay);
    if (result == -1) return 1;
    if (result == 1) ShowTurnsUsedUp(n);
    return result;
}

void RecordPlay() {
    char entry[48];
    std::snprintf(entry, sizeof entry, "%d\n%s\n", door.currentSlot, door.callerName);
    LockFileByte(kLockToday);
    // The day's test made the file; an entry without its date line is not started here.
    if (FileExists(kTodayFile)) {
        int handle = FileOpen(kTodayFile, kFileAppendCreate);
        FileWriteText(handle, entry);
        FileClose(handle);
    }
    UnlockFileByte(kLockToday);
}
