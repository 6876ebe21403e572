// gb53setup config: the settings file beside the configuration, shown and
// edited line by line so that comments and a newer build's settings stay.
#include "tools/setup_later_settings.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/later_settings.h"
#include "platform/files.h"

namespace {

// Show, write and copy all get the settings file's path here, so they agree on which file belongs
// to a configuration.
std::string PathBeside(const char* configPath) {
    char path[512];
    LaterSettingsPath(configPath, path, sizeof path);
    return path;
}

// Looks up only the part before '=', so "name" and "name=5" find the same row. Null means the
// table has no such name.
const LaterSetting* Find(const char* setting) {
    const char* eq = std::strchr(setting, '=');
    size_t length = eq ? static_cast<size_t>(eq - setting) : std::strlen(setting);
    return FindLaterSetting(LaterSettingsTable(), setting, length);
}

// The file's lines without their line ends; false when it exists and cannot
// be read.
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
    // A missing file counts as an empty one, so the first write can create it.
    if (!FileExists(path.c_str())) return true;
    long length = 0;
    char* bytes = FileReadAll(path.c_str(), &length);
    if (bytes == nullptr) return false;
    std::string text(bytes, static_cast<size_t>(length));
    delete[] bytes;
    size_t start = 0;
    // A last line without a line end still counts, and a final line end adds no empty line:
    // "a=1\nb=2" gives two lines with or without one more '\n'. Blank lines in between are kept as
    // empty strings.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// The name a line sets, or "" for a comment or a blank line.
std::string NameOf(const std::string& line) {
    // The split needs a writable buffer, so it gets a copy. An overlong line is cut in the copy
    // only; the caller's line stays whole.
    char text[kLaterLineSize];
    std::snprintf(text, sizeof text, "%s", line.c_str());
    char* name = nullptr;
    char* value = nullptr;
    if (!SplitLaterLine(text, &name, &value)) return "";
    return name;
}

void WarnOfMissingFolder(const LaterSetting& setting, const char* value) {
    if (setting.kind != kLaterPath || *value == '\0') return;
    std::string path = value;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    // "/logs/x" checks "/logs", while "/x" has its only slash at 0 and checks "/" instead of an
    // empty name.
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    std::fprintf(stderr,
                 "gb53setup: warning: %s: the folder %s does not exist (set all the same)\n",
                 setting.name, folder.c_str());
}

}  // namespace

bool IsLaterSetting(const char* setting) {
    return Find(setting) != nullptr;
}

int CheckLaterSettings(const std::vector<const char*>& settings) {
    // Values are parsed into this throwaway object, so a bad one is found before the settings file
    // is touched.
    LaterSettings scratch;
    for (const char* setting : settings) {
        const LaterSetting* row = Find(setting);
        const char* eq = std::strchr(setting, '=');
        char why[160];
        if (row == nullptr || eq == nullptr ||
            !SetLaterValue(*row, &scratch, eq + 1, why, sizeof why)) {
            // `why` is filled only when SetLaterValue ran, so without a row or an '=' the fixed
            // text is printed instead.
            std::fprintf(stderr, "gb53setup: %s\n", row && eq ? why : "expected name=value");
            return 1;
        }
        // A line end inside the value would split it in the file, and the rest would be read as a
        // line of its own.
        if (std::strchr(eq + 1, '\n') != nullptr) {
            std::fprintf(stderr, "gb53setup: %s: a value is one line\n", row->name);
            return 1;
        }
    }
    return 0;
}

// Call CheckLaterSettings on the same list first: the row and the '=' are used below without a
// test for null.
int WriteLaterSettings(const char* configPath, const std::vector<const char*>& settings) {
    if (settings.empty()) return 0;
    std::string path = PathBeside(configPath);
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) {
        std::fprintf(stderr, "gb53setup: %s: cannot be read\n", path.c_str());
        return 1;
    }
    if (lines.empty()) {
        lines.push_back("# Gibbetron settings added after 5.3 (version 1), one name=value a line;");
        lines.push_back("# see 'gb53setup config show'.");
    }
    for (const char* setting : settings) {
        const LaterSetting* row = Find(setting);
        // The name is written in the table's spelling, whatever case an older line used; the value
        // goes in as typed.
        std::string line = std::string(row->name) + "=" + (std::strchr(setting, '=') + 1);
        bool replaced = false;
        // The scan goes on after the first match to catch repeats. Setting a=3 on the lines a=1,
        // a=2 leaves a=3 and "# a=2". A name given twice in one call ends with its last value, as
        // the second pass replaces the first's line.
        for (std::string& old : lines) {
            if (strcasecmp(NameOf(old).c_str(), row->name) != 0) continue;
            if (replaced) {
                old = "# " + old;  // a second line for the name: kept, but as a comment
            } else {
                old = line;
                replaced = true;
            }
        }
        if (!replaced) lines.push_back(line);
        WarnOfMissingFolder(*row, std::strchr(setting, '=') + 1);
    }
    std::string text;
    // Each line gets a line end, even a last one that had none.
    for (const std::string& line : lines) text += line + "\n";
    if (!FileReplace(path.c_str(), text.data(), text.size())) {
        std::fprintf(stderr, "gb53setup: %s: cannot be written (%s)\n", path.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

int ShowLaterSettings(const char* configPath) {
    std::string path = PathBeside(configPath);
    LaterSettings settings;
    int line = 0;
    char why[160];
    // A file that does not parse is reported with its line number before any setting is printed.
    if (!ReadLaterFile(path.c_str(), LaterSettingsTable(), &settings, &line, why, sizeof why)) {
        std::fprintf(stderr, "gb53setup: %s:%d: %s\n", path.c_str(), line, why);
        return 1;
    }
    bool exists = FileExists(path.c_str());
    if (LaterSettingsTable().empty() && !exists) return 0;
    std::printf("# %s: settings added after 5.3, version %d%s\n", path.c_str(),
                kLaterSettingsVersion, exists ? "" : " (no file yet: the defaults)");
    for (const LaterSetting& row : LaterSettingsTable()) {
        char value[kLaterLineSize];
        FormatLaterValue(row, &settings, value, sizeof value);
        // The meaning is printed as a '#' line above name=value, the same form the file itself
        // uses.
        std::printf("# %s\n%s=%s\n", row.meaning, row.name, value);
    }
    std::vector<std::string> lines;
    ReadLines(path, &lines);
    // The file is read again as raw lines because the table's rows cannot show names that are
    // missing from it. Comments and blank lines give an empty name and are skipped.
    for (const std::string& text : lines) {
        std::string name = NameOf(text);
        if (!name.empty() &&
            FindLaterSetting(LaterSettingsTable(), name.c_str(), name.size()) == nullptr)
            std::printf("# not known to this build (a newer build's?), left as it is: %s\n",
                        text.c_str());
    }
    return 0;
}

// Copies the bytes without parsing them, so comments and unknown settings come along. With no
// source file it returns 0 and leaves the target as it is.
int CopyLaterSettings(const char* fromConfig, const char* toConfig) {
    std::string from = PathBeside(fromConfig);
    if (!FileExists(from.c_str())) return 0;
    long length = 0;
    char* bytes = FileReadAll(from.c_str(), &length);
    if (bytes == nullptr) {
        std::fprintf(stderr, "gb53setup: %s: cannot be read\n", from.c_str());
        return 1;
    }
    std::string to = PathBeside(toConfig);
    bool written = FileReplace(to.c_str(), bytes, static_cast<size_t>(length));
    delete[] bytes;
    if (!written) {
        std::fprintf(stderr, "gb53setup: %s: cannot be written (%s)\n", to.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
