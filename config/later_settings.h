// Settings added after 5.3: a text file beside the configuration record
// ("<configuration>.ini"), which builds before them never open, so the
// 542-byte record stays as every build and tool reads it.
//
// Version 1 of the file: lines of name=value (spaces around either are
// dropped, a CR before the line's end too); blank lines and lines starting
// with '#' are comments. Names are matched without regard to case.
// - No file: every setting takes its default.
// - A name this build does not know is passed over: a newer build's setting
//   on a folder an older build shares (gb53setup config show lists it).
// - A known name with a bad value, or given twice, stops the door at start-up
//   with the file and the line named.
// kLaterSettings is the one description of them: the door's defaults and
// checks and gb53setup's config create, show and set all walk it.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <span>

#include "state/start_failure.h"
#include "state/types.h"

enum LaterKind {
    kLaterText,    // any text that fits its width
    kLaterPath,    // a file or folder; gb53setup warns of a folder that is not there
    kLaterNumber,  // a whole number within low..high
    kLaterYesNo,   // yes or no
};

struct LaterSetting {
    const char* name;  // as the file and gb53setup name it
    LaterKind kind;
    size_t offset;     // in the settings' struct
    size_t width;      // texts: bytes of the member with its NUL
    long low;          // numbers: the range taken
    long high;         //
    long number;       // numbers: the default; yes/no: 1 yes, 0 no
    const char* text;  // texts and paths: the default
    const char* meaning;
};

// clang-format off
#define GB53_LATER_TEXT(member, kind, text, meaning) \
    LaterSetting{#member, kind, offsetof(LaterSettings, member), sizeof(LaterSettings::member), \
                 0, 0, 0, text, meaning}
#define GB53_LATER_NUMBER(member, low, high, number, meaning) \
    LaterSetting{#member, kLaterNumber, offsetof(LaterSettings, member), sizeof(long), low, \
                 high, number, nullptr, meaning}
#define GB53_LATER_YESNO(member, yes, meaning) \
    LaterSetting{#member, kLaterYesNo, offsetof(LaterSettings, member), sizeof(bool), 0, 1, \
                 yes, nullptr, meaning}
// clang-format on

// One row per setting, in the order gb53setup config show lists them.
inline constexpr std::initializer_list<LaterSetting> kLaterSettings = {
    GB53_LATER_TEXT(webFolder, kLaterPath, "NONE",
                    "the folder the web score pages are written to, or NONE"),
};

using LaterTable = std::span<const LaterSetting>;
inline LaterTable LaterSettingsTable() {
    return LaterTable(kLaterSettings.begin(), kLaterSettings.size());
}

// Format version 1. A newer build reads every older file (a name it dropped
// is passed over); a build before this file never opens it, and an older
// one passes over the names it does not know. A later version may only add
// names, so the version is written (as a comment) and never checked.
constexpr int kLaterSettingsVersion = 1;
// The longest line the file may hold, with its NUL.
constexpr size_t kLaterLineSize = 1024;

// "<configuration>.ini".
void LaterSettingsPath(const char* configPath, char* path, size_t size);

// The walks below take the table and the struct it describes, so that a
// table of any settings can be read the same way.
void SetLaterDefaults(LaterTable table, void* settings);
const LaterSetting* FindLaterSetting(LaterTable table, const char* name, size_t length);
// Stores `value` in the setting: 1, or 0 with why it was refused in `why`.
int SetLaterValue(const LaterSetting& setting, void* settings, const char* value, char* why,
                  size_t whySize);
// The setting's value as the file writes it.
void FormatLaterValue(const LaterSetting& setting, const void* settings, char* text, size_t size);

// One line of the file: its name and value trimmed; false for a comment or
// a blank line. `line` is changed in place.
bool SplitLaterLine(char* line, char** name, char** value);

// Reads the file at `path` over the defaults: 1, or 0 with the line it
// stopped at (`*badLine`) and why (`why`). A missing file is all defaults.
int ReadLaterFile(const char* path, LaterTable table, void* settings, int* badLine, char* why,
                  size_t whySize);

// The door's start-up: the file beside `configPath` into door.later; 1, or
// 0 with the failure to report (valid until the next call).
int ReadLaterSettings(const char* configPath, StartFailure* failure);
