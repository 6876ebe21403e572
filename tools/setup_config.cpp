// gb53setup config: creates, shows and edits the door's 542-byte configuration
// record field by field, and the settings file beside it; a bad value leaves
// both as they were.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_fields.h"
#include "platform/files.h"
#include "state/types.h"
#include "tools/setup_commands.h"
#include "tools/setup_later_settings.h"

namespace {

// Returns 1, the exit status of a refusal, so that a caller can print and leave with one `return
// Fail(...)`. Both `a` and `b` are always passed: a format with a single %s ignores the second,
// and none may hold more than two.
int Fail(const char* format, const char* a, const char* b = "") {
    std::fprintf(stderr, "gb53setup: ");
    std::fprintf(stderr, format, a, b);
    std::fprintf(stderr, "\n");
    return 1;
}

// `name` points into "field=value" and has no terminator at the equals sign, hence `length`.
// Requiring equal lengths stops a mere prefix from matching: "bbs" does not find a field called
// "bbsName". Case is ignored.
const ConfigField* FindField(const char* name, size_t length) {
    for (const ConfigField& field : kConfigFields)
        if (std::strlen(field.name) == length && strncasecmp(field.name, name, length) == 0)
            return &field;
    return nullptr;
}

DoorConfig DefaultConfig() {
    DoorConfig config;
    // Clears the whole record first, so bytes that no default sets reach the file as zeros rather
    // than stack contents.
    std::memset(&config, 0, sizeof config);
    std::memcpy(config.header, kConfigHeader, sizeof config.header);
    SetConfigDefaults(&config, 0);
    return config;
}

// "field=value" applied to the record in memory; 1 with a message on error.
int ApplySetting(DoorConfig* config, const char* setting) {
    const char* eq = std::strchr(setting, '=');
    if (eq == nullptr) return Fail("'%s': expected field=value", setting);
    const ConfigField* field = FindField(setting, static_cast<size_t>(eq - setting));
    if (field == nullptr) {
        char name[64];
        std::snprintf(name, sizeof name, "%.*s", static_cast<int>(eq - setting), setting);
        return Fail("unknown field '%s' (see 'gb53setup config show')", name);
    }
    const char* value = eq + 1;
    // Fields are reached by byte offset, so the offsets and widths in kConfigFields must agree
    // with the layout of DoorConfig.
    uint8_t* at = reinterpret_cast<uint8_t*>(config) + field->offset;
    size_t length = std::strlen(value);
    switch (field->kind) {
        case kConfigText:
            // One byte is kept for the terminating zero: a field 41 bytes wide takes 40
            // characters.
            if (length > field->width - 1) {
                char limit[80];
                std::snprintf(limit, sizeof limit, "longer than its %zu characters",
                              field->width - 1);
                return Fail("%s: value %s", field->name, limit);
            }
            // Clearing the full width removes the tail of a longer earlier value and supplies the
            // terminator.
            std::memset(at, 0, field->width);
            std::memcpy(at, value, length);
            return 0;
        case kConfigFlags:
            // strspn counts the leading 0s and 1s, which equals the length only if nothing else
            // occurs. An empty value passes and sets every flag to 0.
            if (length > field->width || std::strspn(value, "01") != length) {
                char limit[80];
                std::snprintf(limit, sizeof limit, "up to %zu characters, each 0 or 1",
                              field->width);
                return Fail("%s: expected %s", field->name, limit);
            }
            // Missing flags on the right become '0': "101" in a field of five is stored as
            // "10100". A full field has no terminator.
            std::memset(at, '0', field->width);
            std::memcpy(at, value, length);
            return 0;
        default: {
            long low = field->low;
            long high = field->high;
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so an old error
            // would otherwise refuse a good number.
            errno = 0;
            long number = std::strtol(value, &end, 10);
            // The empty value needs its own test, because strtol reads it as 0 with `end` on the
            // terminator. "12x" fails since `end` stops at the x.
            if (length == 0 || *end != '\0' || errno != 0 || number < low || number > high) {
                char range[64];
                std::snprintf(range, sizeof range, "a whole number from %ld to %ld", low, high);
                return Fail("%s: expected %s", field->name, range);
            }
            if (field->width == 1) {
                at[0] = static_cast<uint8_t>(number);
            } else {
                // Stored low byte first whatever the machine's order: 300 (0x012C) becomes 2C 01.
                // A negative number keeps its two's complement bits, so -5 becomes FB FF.
                uint16_t bits = static_cast<uint16_t>(number);
                at[0] = static_cast<uint8_t>(bits & 0xFF);
                at[1] = static_cast<uint8_t>(bits >> 8);
            }
            return 0;
        }
    }
}

// A path set to a file in a folder that does not exist: warned, still set
// (the folder may be made later), since the door then writes nothing there.
void WarnOfMissingFolder(const char* setting) {
    // Relies on ApplySetting having accepted the setting already, which guarantees an equals sign.
    const char* eq = std::strchr(setting, '=');
    size_t nameLength = static_cast<size_t>(eq - setting);
    // The length test comes first so that `eq - 4` cannot point before the start of the setting.
    if (nameLength < 4 || strncasecmp(eq - 4, "Path", 4) != 0) return;
    std::string path = eq + 1;
    size_t slash = path.rfind('/');
    if (path == "NONE" || slash == std::string::npos) return;
    // "logs/calls.log" gives "logs"; for "/calls.log" the part before the slash is empty, so the
    // root is named outright.
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    std::fprintf(stderr,
                 "gb53setup: warning: %.*s: the folder %s does not exist (set all the same)\n",
                 static_cast<int>(nameLength), setting, folder.c_str());
}

// The settings in order; "from=<file>" first takes the whole record of
// another configuration (a node's from another node's). Those the record has
// no field for go to `later`, checked, for the file beside it.
int ApplySettings(DoorConfig* config, int argc, char** argv, std::vector<const char*>* later) {
    for (int i = 0; i < argc; ++i) {
        if (IsLaterSetting(argv[i])) {
            // Only the pointer is kept, so the argument strings must outlive `later`.
            later->push_back(argv[i]);
            continue;
        }
        // Stops at the first bad setting with earlier ones already applied in memory; callers must
        // not write the record unless this returns 0. A field given twice keeps the last value.
        if (ApplySetting(config, argv[i]) != 0) return 1;
        WarnOfMissingFolder(argv[i]);
    }
    return CheckLaterSettings(*later);
}

// A whole record with a 5.1 to 5.3 header.
int ReadRecord(const char* path, DoorConfig* config) {
    long length = 0;
    char* bytes = FileReadAll(path, &length);
    if (bytes == nullptr) return Fail("%s: cannot be read", path);
    bool sized = length == static_cast<long>(kConfigSize);
    if (sized) std::memcpy(config, bytes, kConfigSize);
    delete[] bytes;
    if (!sized) {
        // The format is made in two steps: the size is filled in here, while each %%s comes out as
        // %s for Fail to fill.
        char format[64];
        std::snprintf(format, sizeof format, "%%s: not a %zu-byte configuration record%%s",
                      kConfigSize);
        return Fail(format, path,
                    length == static_cast<long>(kConfig50Size)
                        ? " (a 5.0 record: start the door once to upgrade it)"
                        : "");
    }
    // Byte 20 is the version digit and may be 1, 2 or 3; the 20 bytes before it and the 5 after
    // must match exactly. `config` has been overwritten by now, so a caller must drop it on
    // failure.
    if (std::memcmp(config->header, kConfigHeader, 20) != 0 || config->header[20] < '1' ||
        config->header[20] > '3' || std::memcmp(config->header + 21, kConfigHeader + 21, 5) != 0)
        return Fail("%s: not a Gibbetron 5.1 to 5.3 configuration record%s", path, "");
    return 0;
}

int WriteRecord(const char* path, const DoorConfig& config) {
    if (!FileReplace(path, &config, sizeof config))
        return Fail("%s: cannot be written (%s)", path, std::strerror(errno));
    return 0;
}

void ShowValue(const ConfigField& field, const uint8_t* at) {
    switch (field.kind) {
        case kConfigText:
        case kConfigFlags: {
            // Stops at a zero or at the field's width, since a full flags field has no zero to end
            // it.
            size_t length = 0;
            while (length < field.width && at[length] != 0) ++length;
            std::printf("%s=%.*s\n", field.name, static_cast<int>(length),
                        reinterpret_cast<const char*>(at));
            break;
        }
        case kConfigInt16:
            // The cast to 16 bits brings the sign back: FB FF is 65531 as an int and prints as -5.
            std::printf("%s=%d\n", field.name, static_cast<int16_t>(at[0] | at[1] << 8));
            break;
        case kConfigUint16:
            std::printf("%s=%u\n", field.name, static_cast<unsigned>(at[0] | at[1] << 8));
            break;
        case kConfigUint8:
            std::printf("%s=%u\n", field.name, static_cast<unsigned>(at[0]));
            break;
    }
}

// "# " lines of at most 80 columns, broken at blanks.
void PrintComment(const char* text) {
    // With the leading "# " this makes 80 columns.
    constexpr size_t kWidth = 78;
    while (std::strlen(text) > kWidth) {
        size_t cut = kWidth;
        while (cut > 0 && text[cut] != ' ') cut--;
        // No blank to break at: the rest goes out as one overlong line.
        if (cut == 0) break;
        std::printf("# %.*s\n", static_cast<int>(cut), text);
        text += cut + 1;
    }
    std::printf("# %s\n", text);
}

int Show(const char* path) {
    DoorConfig config;
    if (ReadRecord(path, &config) != 0) return 1;
    std::printf("# %s: Gibbetron configuration, version 5.%c\n", path, config.header[20]);
    for (const ConfigField& field : kConfigFields) {
        // A "%ld" in the meaning stands for what 0 means.
        char meaning[400];
        // The meaning itself serves as the format, so a literal percent sign in the table must be
        // doubled.
        std::snprintf(meaning, sizeof meaning, field.meaning, field.zeroMeans);
        PrintComment(meaning);
        ShowValue(field, reinterpret_cast<const uint8_t*>(&config) + field.offset);
    }
    return ShowLaterSettings(path);
}

int Usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  gb53setup config create <file> [from=<file>] [field=value...]\n"
                 "  gb53setup config show <file>\n"
                 "  gb53setup config set <file> field=value...\n");
    return 1;
}

}  // namespace

int SetupConfig(int argc, char** argv) {
    // Also reached with argc 0, when main finds the group but not the command word.
    if (argc < 2) return Usage();
    const char* command = argv[0];
    const char* path = argv[1];
    if (std::strcmp(command, "show") == 0) return argc == 2 ? Show(path) : Usage();
    if (std::strcmp(command, "create") == 0) {
        if (FileExists(path))
            return Fail("%s: already exists (change it with 'gb53setup config set')", path);
        DoorConfig config = DefaultConfig();
        int first = 2;
        const char* from = nullptr;
        // Recognised only as the first setting; anywhere else it is handled like an ordinary
        // field=value.
        if (argc > 2 && std::strncmp(argv[2], "from=", 5) == 0) {
            from = argv[2] + 5;
            // Replaces the defaults entirely, header included, so a copy of a 5.1 record stays
            // 5.1.
            if (ReadRecord(from, &config) != 0) return 1;
            first = 3;
        }
        std::vector<const char*> later;
        if (ApplySettings(&config, argc - first, argv + first, &later) != 0) return 1;
        if (WriteRecord(path, config) != 0) return 1;
        // Copied before this command's own settings are written, since a later copy could replace
        // them.
        if (from != nullptr && CopyLaterSettings(from, path) != 0) return 1;
        return WriteLaterSettings(path, later);
    }
    if (std::strcmp(command, "set") == 0) {
        if (argc < 3) return Usage();
        DoorConfig config;
        if (ReadRecord(path, &config) != 0) return 1;
        std::vector<const char*> later;
        // All changes are made and checked in memory before the first write below.
        if (ApplySettings(&config, argc - 2, argv + 2, &later) != 0) return 1;
        if (WriteRecord(path, config) != 0) return 1;
        return WriteLaterSettings(path, later);
    }
    return Usage();
}
