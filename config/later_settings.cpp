// The settings file beside the configuration: its table's walks and the
// door's reading of it at start-up.
#include "config/later_settings.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "state/door_state.h"

namespace {

// The offset is applied as raw bytes, so `settings` must be the struct the table was built for;
// callers then pick the cast from the row's kind.
char* At(const LaterSetting& setting, void* settings) {
    return static_cast<char*>(settings) + setting.offset;
}

// No '\n' here: ReadLaterFile has already cut the lines at it. Counting '\r' lets a file with CR
// LF line ends read the same as one without.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Works inside the caller's buffer: the result points into `text`, and trailing blanks are
// overwritten with NULs. Text of blanks alone comes back as an empty string.
char* Trim(char* text) {
    while (IsSpace(*text)) ++text;
    size_t length = std::strlen(text);
    while (length > 0 && IsSpace(text[length - 1])) text[--length] = '\0';
    return text;
}

}  // namespace

void LaterSettingsPath(const char* configPath, char* path, size_t size) {
    std::snprintf(path, size, "%s.ini", configPath);
}

void SetLaterDefaults(LaterTable table, void* settings) {
    for (const LaterSetting& setting : table) {
        char* at = At(setting, settings);
        switch (setting.kind) {
            case kLaterText:
            case kLaterPath:
                std::snprintf(at, setting.width, "%s", setting.text ? setting.text : "");
                break;
            case kLaterNumber:
                *reinterpret_cast<long*>(at) = setting.number;
                break;
            case kLaterYesNo:
                *reinterpret_cast<bool*>(at) = setting.number != 0;
                break;
        }
    }
}

// The lengths are compared first because strncasecmp looks at `length` characters at most: without
// that test "web" would match webFolder. It also means `name` needs no NUL after it.
const LaterSetting* FindLaterSetting(LaterTable table, const char* name, size_t length) {
    for (const LaterSetting& setting : table)
        if (std::strlen(setting.name) == length && strncasecmp(setting.name, name, length) == 0)
            return &setting;
    return nullptr;
}

// Each kind is checked before anything is stored, so a refused value leaves the setting as it was.
int SetLaterValue(const LaterSetting& setting, void* settings, const char* value, char* why,
                  size_t whySize) {
    char* at = At(setting, settings);
    size_t length = std::strlen(value);
    switch (setting.kind) {
        case kLaterText:
        case kLaterPath:
            // The width includes the NUL: a member of 80 bytes takes up to 79 characters. An empty
            // value passes.
            if (length > setting.width - 1) {
                std::snprintf(why, whySize, "%s: longer than its %zu characters", setting.name,
                              setting.width - 1);
                return 0;
            }
            std::memcpy(at, value, length + 1);
            return 1;
        case kLaterNumber: {
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so an old error
            // would refuse a good number.
            errno = 0;
            long number = std::strtol(value, &end, 10);
            // `end` must have reached the NUL, which refuses "12x". Empty text would pass that
            // test and read as 0, hence the check on `length`.
            if (length == 0 || *end != '\0' || errno != 0 || number < setting.low ||
                number > setting.high) {
                std::snprintf(why, whySize, "%s: expected a whole number from %ld to %ld",
                              setting.name, setting.low, setting.high);
                return 0;
            }
            *reinterpret_cast<long*>(at) = number;
            return 1;
        }
        case kLaterYesNo:
            if (strcasecmp(value, "yes") != 0 && strcasecmp(value, "no") != 0) {
                std::snprintf(why, whySize, "%s: expected yes or no", setting.name);
                return 0;
            }
            *reinterpret_cast<bool*>(at) = strcasecmp(value, "yes") == 0;
            return 1;
    }
    return 0;
}

void FormatLaterValue(const LaterSetting& setting, const void* settings, char* text, size_t size) {
    const char* at = static_cast<const char*>(settings) + setting.offset;
    switch (setting.kind) {
        case kLaterText:
        case kLaterPath:
            std::snprintf(text, size, "%s", at);
            break;
        case kLaterNumber:
            std::snprintf(text, size, "%ld", *reinterpret_cast<const long*>(at));
            break;
        case kLaterYesNo:
            std::snprintf(text, size, "%s", *reinterpret_cast<const bool*>(at) ? "yes" : "no");
            break;
    }
}

// Splits at the first '=', so a value may hold more of them: "webFolder = /a=b" gives "webFolder"
// and "/a=b". A line without '=' still returns true, with a null value, so that the caller can
// tell it from a comment. Both results point into `line`.
bool SplitLaterLine(char* line, char** name, char** value) {
    char* text = Trim(line);
    if (*text == '\0' || *text == '#') return false;
    char* eq = std::strchr(text, '=');
    if (eq == nullptr) {
        *name = text;
        *value = nullptr;
        return true;
    }
    *eq = '\0';
    *name = Trim(text);
    *value = Trim(eq + 1);
    return true;
}

// Defaults go in first and the lines overwrite them one by one, so a failure leaves the values of
// the earlier lines in place.
int ReadLaterFile(const char* path, LaterTable table, void* settings, int* badLine, char* why,
                  size_t whySize) {
    SetLaterDefaults(table, settings);
    *badLine = 0;
    if (!FileExists(path)) return 1;
    long length = 0;
    char* bytes = FileReadAll(path, &length);
    // `*badLine` is still 0 here, which tells the caller that the file as a whole failed and not
    // one line.
    if (bytes == nullptr) {
        std::snprintf(why, whySize, "cannot be read");
        return 0;
    }
    // Which rows a line has set, to refuse one given twice.
    bool seen[64] = {};
    int result = 1;
    long start = 0;
    for (int line = 1; start < length && result == 1; ++line) {
        long end = start;
        while (end < length && bytes[end] != '\n') ++end;
        *badLine = line;
        char text[kLaterLineSize];
        // A line must leave room for its NUL, so 1023 bytes is the longest, a CR included. A NUL
        // inside the line would hide the rest of it from the string functions below.
        if (end - start >= static_cast<long>(sizeof text) ||
            std::memchr(bytes + start, '\0', static_cast<size_t>(end - start)) != nullptr) {
            std::snprintf(why, whySize, "not a line of text");
            result = 0;
            break;
        }
        std::memcpy(text, bytes + start, static_cast<size_t>(end - start));
        text[end - start] = '\0';
        // Moved on before the `continue`s below, which would otherwise read the same line again.
        // After a last line without '\n' this is past `length` and ends the loop.
        start = end + 1;
        char* name = nullptr;
        char* value = nullptr;
        if (!SplitLaterLine(text, &name, &value)) continue;
        if (value == nullptr) {
            std::snprintf(why, whySize, "expected name=value");
            result = 0;
            break;
        }
        const LaterSetting* setting = FindLaterSetting(table, name, std::strlen(name));
        if (setting == nullptr) continue;  // a newer build's setting
        // FindLaterSetting returns a pointer into the table itself, so the difference is the row's
        // index.
        size_t row = static_cast<size_t>(setting - table.data());
        if (row < sizeof seen && seen[row]) {
            std::snprintf(why, whySize, "%s: given twice", setting->name);
            result = 0;
        } else {
            if (row < sizeof seen) seen[row] = true;
            result = SetLaterValue(*setting, settings, value, why, whySize);
        }
    }
    delete[] bytes;
    // The loop leaves the last line's number here even when that line was good.
    if (result == 1) *badLine = 0;
    return result;
}

int ReadLaterSettings(const char* configPath, StartFailure* failure) {
    char path[512];
    LaterSettingsPath(configPath, path, sizeof path);
    int line = 0;
    // Static because the failure record keeps a pointer to it after the return.
    static char why[kStartMessageSize];
    if (ReadLaterFile(path, LaterSettingsTable(), &door.later, &line, why, sizeof why)) return 1;
    // The message outlives this call: the caller reports it.
    static char where[kStartMessageSize];
    // Line numbers start at 1, so 0 means the file could not be read at all.
    if (line > 0)
        std::snprintf(where, sizeof where, "Bad Setting In '%.48s' Line %d.", path, line);
    else
        std::snprintf(where, sizeof where, "Bad Settings File '%.48s'.", path);
    *failure = StartFailure{where, why, nullptr};
    return 0;
}
