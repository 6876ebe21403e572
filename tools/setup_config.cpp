// gb53setup config: creates, shows and edits the door's 542-byte configuration
// record field by field; a bad value leaves the file as it was.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "platform/files.h"
#include "state/types.h"
#include "tools/setup_commands.h"

namespace {

enum FieldKind { kText, kFlags, kInt16, kUint16, kUint8 };

struct ConfigField {
    const char* name;
    size_t offset;
    size_t width;  // bytes in the record
    FieldKind kind;
    const char* meaning;
    // The numbers the door makes sense of (numeric kinds only).
    long low;
    long high;
};

#define FIELD(member, kind, meaning) \
    { #member, offsetof(DoorConfig, member), sizeof(DoorConfig::member), kind, meaning, 0, 0 }
#define NUMBER(member, kind, low, high, meaning) \
    { #member, offsetof(DoorConfig, member), sizeof(DoorConfig::member), kind, meaning, low, high }
#define IRQ(n, fallback)                                              \
    {                                                                 \
        "comIrq" #n, offsetof(DoorConfig, comIrq) + (n)-1, 1, kUint8, \
            "IRQ of COM" #n " (0 = the default " #fallback ")", 0, 9  \
    }

const ConfigField kFields[] = {
    NUMBER(bbsType, kInt16, 1, 8,
           "drop file: 1 DORINFOx.DEF, 2 PCBOARD.SYS, 3 LASTUSxx.DAT, 4 DOOR.SYS, "
           "5 SFDOORS.DAT, 6 CHAIN.TXT, 7 CALLINFO.BBS, 8 DOOR32.SYS"),
    FIELD(dropFilePath, kText, "full path of the drop file"),
    FIELD(sysopName, kText, "the sysop's name"),
    NUMBER(puzzleCount, kUint16, 1, 25, "puzzle slots (1..25)"),
    NUMBER(minLetters, kUint16, 0, 38, "fewest letters in a new puzzle (0 = 5)"),
    NUMBER(maxLetters, kUint16, 0, 43,
           "most letters in a new puzzle (not above minLetters = minLetters + 5)"),
    NUMBER(useFossil, kInt16, 0, 1, "1 = FOSSIL driver, 0 = the door's own driver"),
    NUMBER(solvePoints, kUint16, 0, 65535, "points for solving (0 = 20)"),
    NUMBER(failPoints, kUint16, 0, 65535, "points lost for failing (0 = 10)"),
    NUMBER(champPoints, kUint16, 0, 65535, "points a champion earns per failure (0 = 5)"),
    NUMBER(lockedSpeed, kUint16, 0, 65535,
           "locked port speed in hundreds (1152 = 115200), 0 = the drop file's"),
    NUMBER(biosVideo, kInt16, 0, 1, "1 = local output through the video BIOS, 0 = direct"),
    FIELD(bulletinPath, kText, "plain top-ten bulletin, or NONE"),
    FIELD(ansiBulletinPath, kText, "ANSI top-ten bulletin, or NONE"),
    FIELD(logPath, kText, "activity log, or NONE"),
    FIELD(bbsName, kText, "the BBS's name"),
    FIELD(dictionaryPath, kText, "spell checker dictionary, or NONE"),
    FIELD(spellCheckSlots, kFlags, "one 0/1 per slot 1..25: spell check new puzzles"),
    NUMBER(spellCheckerOn, kUint8, 0, 1, "set by the door at start-up"),
    FIELD(extraWordsPath, kText, "extra word list, or NONE"),
    IRQ(1, 4),
    IRQ(2, 3),
    IRQ(3, 4),
    IRQ(4, 3),
    FIELD(failedWordsPath, kText, "collects words the spell checker refused, or NONE"),
    FIELD(puzzleLogPath, kText, "log of entered puzzles, or NONE"),
};

#undef FIELD
#undef NUMBER
#undef IRQ

int Fail(const char* format, const char* a, const char* b = "") {
    std::fprintf(stderr, "gb53setup: ");
    std::fprintf(stderr, format, a, b);
    std::fprintf(stderr, "\n");
    return 1;
}

const ConfigField* FindField(const char* name, size_t length) {
    for (const ConfigField& field : kFields)
        if (std::strlen(field.name) == length && strncasecmp(field.name, name, length) == 0)
            return &field;
    return nullptr;
}

DoorConfig DefaultConfig() {
    DoorConfig config;
    std::memset(&config, 0, sizeof config);
    std::memcpy(config.header, kConfigHeader, sizeof config.header);
    config.bbsType = 1;
    std::strcpy(config.dropFilePath, "DORINFO1.DEF");
    std::strcpy(config.sysopName, "Sysop");
    config.puzzleCount = 10;
    config.minLetters = 5;
    config.maxLetters = 43;
    config.solvePoints = 20;
    config.failPoints = 10;
    config.champPoints = 5;
    std::strcpy(config.bulletinPath, "NONE");
    std::strcpy(config.ansiBulletinPath, "NONE");
    std::strcpy(config.logPath, "gb53.log");
    std::strcpy(config.bbsName, "Gibbetron BBS");
    std::strcpy(config.dictionaryPath, "NONE");
    std::memset(config.spellCheckSlots, '0', sizeof config.spellCheckSlots);
    std::strcpy(config.extraWordsPath, "NONE");
    const uint8_t irqs[4] = {4, 3, 4, 3};
    std::memcpy(config.comIrq, irqs, sizeof irqs);
    std::strcpy(config.failedWordsPath, "NONE");
    std::strcpy(config.puzzleLogPath, "NONE");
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
    uint8_t* at = reinterpret_cast<uint8_t*>(config) + field->offset;
    size_t length = std::strlen(value);
    switch (field->kind) {
        case kText:
            if (length > field->width - 1) {
                char limit[80];
                std::snprintf(limit, sizeof limit, "longer than its %zu characters",
                              field->width - 1);
                return Fail("%s: value %s", field->name, limit);
            }
            std::memset(at, 0, field->width);
            std::memcpy(at, value, length);
            return 0;
        case kFlags:
            if (length > field->width || std::strspn(value, "01") != length) {
                char limit[80];
                std::snprintf(limit, sizeof limit, "up to %zu characters, each 0 or 1",
                              field->width);
                return Fail("%s: expected %s", field->name, limit);
            }
            std::memset(at, '0', field->width);
            std::memcpy(at, value, length);
            return 0;
        default: {
            long low = field->low;
            long high = field->high;
            char* end = nullptr;
            errno = 0;
            long number = std::strtol(value, &end, 10);
            if (length == 0 || *end != '\0' || errno != 0 || number < low || number > high) {
                char range[64];
                std::snprintf(range, sizeof range, "a whole number from %ld to %ld", low, high);
                return Fail("%s: expected %s", field->name, range);
            }
            if (field->width == 1) {
                at[0] = static_cast<uint8_t>(number);
            } else {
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
    const char* eq = std::strchr(setting, '=');
    size_t nameLength = static_cast<size_t>(eq - setting);
    if (nameLength < 4 || strncasecmp(eq - 4, "Path", 4) != 0) return;
    std::string path = eq + 1;
    size_t slash = path.rfind('/');
    if (path == "NONE" || slash == std::string::npos) return;
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    std::fprintf(stderr,
                 "gb53setup: warning: %.*s: the folder %s does not exist (set all the same)\n",
                 static_cast<int>(nameLength), setting, folder.c_str());
}

// The settings in order; "from=<file>" first takes the whole record of
// another configuration (a node's from another node's).
int ApplySettings(DoorConfig* config, int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (ApplySetting(config, argv[i]) != 0) return 1;
        WarnOfMissingFolder(argv[i]);
    }
    return 0;
}

// A 542-byte record with a 5.1 to 5.3 header.
int ReadRecord(const char* path, DoorConfig* config) {
    long length = 0;
    char* bytes = FileReadAll(path, &length);
    if (bytes == nullptr) return Fail("%s: cannot be read", path);
    bool sized = length == static_cast<long>(kConfigSize);
    if (sized) std::memcpy(config, bytes, kConfigSize);
    delete[] bytes;
    if (!sized)
        return Fail("%s: not a 542-byte configuration record%s", path,
                    length == 438 ? " (a 5.0 record: start the door once to upgrade it)" : "");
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
        case kText:
        case kFlags: {
            size_t length = 0;
            while (length < field.width && at[length] != 0) ++length;
            std::printf("%s=%.*s\n", field.name, static_cast<int>(length),
                        reinterpret_cast<const char*>(at));
            break;
        }
        case kInt16:
            std::printf("%s=%d\n", field.name, static_cast<int16_t>(at[0] | at[1] << 8));
            break;
        case kUint16:
            std::printf("%s=%u\n", field.name, static_cast<unsigned>(at[0] | at[1] << 8));
            break;
        case kUint8:
            std::printf("%s=%u\n", field.name, static_cast<unsigned>(at[0]));
            break;
    }
}

int Show(const char* path) {
    DoorConfig config;
    if (ReadRecord(path, &config) != 0) return 1;
    std::printf("# %s: Gibbetron configuration, version 5.%c\n", path, config.header[20]);
    for (const ConfigField& field : kFields) {
        std::printf("# %s\n", field.meaning);
        ShowValue(field, reinterpret_cast<const uint8_t*>(&config) + field.offset);
    }
    return 0;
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
    if (argc < 2) return Usage();
    const char* command = argv[0];
    const char* path = argv[1];
    if (std::strcmp(command, "show") == 0) return argc == 2 ? Show(path) : Usage();
    if (std::strcmp(command, "create") == 0) {
        if (FileExists(path))
            return Fail("%s: already exists (change it with 'gb53setup config set')", path);
        DoorConfig config = DefaultConfig();
        int first = 2;
        if (argc > 2 && std::strncmp(argv[2], "from=", 5) == 0) {
            if (ReadRecord(argv[2] + 5, &config) != 0) return 1;
            first = 3;
        }
        if (ApplySettings(&config, argc - first, argv + first) != 0) return 1;
        return WriteRecord(path, config);
    }
    if (std::strcmp(command, "set") == 0) {
        if (argc < 3) return Usage();
        DoorConfig config;
        if (ReadRecord(path, &config) != 0) return 1;
        if (ApplySettings(&config, argc - 2, argv + 2) != 0) return 1;
        return WriteRecord(path, config);
    }
    return Usage();
}
