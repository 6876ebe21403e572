// The configuration record's fields: name, place, range, default and meaning.
// kConfigFields is the record's one description: the door's defaults for a
// 5.0 record and its clamps, and gb53setup's config create, show and set all
// walk it (the byte layout itself is DoorConfig in state/types.h). The record
// stays 542 bytes: a setting added later is a row of kLaterSettings
// (config/later_settings.h), never a field here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "state/types.h"

enum ConfigFieldKind {
    kConfigText,   // NUL-terminated inside its width
    kConfigFlags,  // one '0' or '1' per byte, no NUL
    kConfigInt16,
    kConfigUint16,
    kConfigUint8,
};

struct ConfigField {
    const char* name;  // as gb53setup names it
    size_t offset;     // in the record
    size_t width;      // bytes in the record
    ConfigFieldKind kind;
    long low;   // numbers: the range gb53setup takes
    long high;  //
    // Numbers: what the door reads 0 as (0: 0 itself); a "%ld" in `meaning`
    // shows it.
    long zeroMeans;
    long doorHigh;          // numbers: the door cuts a larger value to this (0: not cut)
    long number;            // numbers: the value of a new record
    const char* byDefault;  // texts: the value of a new record; flags are all '0'
    const char* meaning;
};

// clang-format off
#define GB53_FIELD(member, kind, low, high, zeroMeans, doorHigh, number, text, meaning)      \
    {#member, offsetof(DoorConfig, member), sizeof(DoorConfig::member), kind, low, high,     \
     zeroMeans, doorHigh, number, text, meaning}
#define GB53_TEXT(member, text, meaning) \
    GB53_FIELD(member, kConfigText, 0, 0, 0, 0, 0, text, meaning)
#define GB53_NUMBER(member, kind, low, high, number, meaning) \
    GB53_FIELD(member, kind, low, high, 0, 0, number, nullptr, meaning)
// The door reads 0 as a default (the same as a new record's) and may cut.
#define GB53_DEFAULTED(member, low, high, byDefault, doorHigh, meaning) \
    GB53_FIELD(member, kConfigUint16, low, high, byDefault, doorHigh, byDefault, nullptr, meaning)
#define GB53_IRQ(n)                                                                    \
    {"comIrq" #n, offsetof(DoorConfig, comIrq) + (n)-1, 1, kConfigUint8, 0, 9,         \
     kDefaultComIrq[(n)-1], 0, kDefaultComIrq[(n)-1], nullptr,                         \
     "IRQ of COM" #n " (0 = the default %ld; no effect on Linux)"}
// clang-format on

inline constexpr ConfigField kConfigFields[] = {
    GB53_NUMBER(bbsType, kConfigInt16, 1, 8, 1,
                "drop file: 1 DORINFOx.DEF, 2 PCBOARD.SYS, 3 LASTUSxx.DAT, 4 DOOR.SYS, "
                "5 SFDOORS.DAT, 6 CHAIN.TXT, 7 CALLINFO.BBS, 8 DOOR32.SYS"),
    GB53_TEXT(dropFilePath, "DORINFO1.DEF", "full path of the drop file"),
    GB53_TEXT(sysopName, "Sysop", "the sysop's name"),
    GB53_FIELD(puzzleCount, kConfigUint16, 1, 25, 1, 25, 10, nullptr, "puzzle slots (1..25)"),
    GB53_DEFAULTED(minLetters, 0, 38, 5, 38,
                   "kept for older tools, read by no play: each slot's puzzleMinLetters "
                   "rules (0 = %ld)"),
    GB53_FIELD(maxLetters, kConfigUint16, 0, 43, 0, 43, 43, nullptr,
               "kept for older tools, read by no play: each slot's puzzleMaxLetters rules"),
    GB53_NUMBER(useFossil, kConfigInt16, 0, 1, 0, "1 = FOSSIL driver, 0 = the door's own driver"),
    GB53_DEFAULTED(solvePoints, 0, 65535, 20, 0, "points for solving (0 = %ld)"),
    GB53_DEFAULTED(failPoints, 0, 65535, 10, 0, "points lost for failing (0 = %ld)"),
    GB53_DEFAULTED(champPoints, 0, 65535, 5, 0, "points a champion earns per failure (0 = %ld)"),
    GB53_NUMBER(lockedSpeed, kConfigUint16, 0, 65535, 0,
                "locked port speed in hundreds (1152 = 115200), 0 = the drop file's"),
    GB53_NUMBER(biosVideo, kConfigInt16, 0, 1, 0,
                "1 = local output through the video BIOS, 0 = direct (no effect on Linux)"),
    GB53_TEXT(bulletinPath, "NONE", "plain top-ten bulletin, or NONE"),
    GB53_TEXT(ansiBulletinPath, "NONE", "ANSI top-ten bulletin, or NONE"),
    GB53_TEXT(logPath, "gb53.log", "activity log, or NONE"),
    GB53_TEXT(bbsName, "Gibbetron BBS", "the BBS's name"),
    GB53_TEXT(dictionaryPath, "NONE", "spell checker dictionary, or NONE"),
    GB53_FIELD(spellCheckSlots, kConfigFlags, 0, 0, 0, 0, 0, nullptr,
               "one 0/1 per slot 1..25: spell check new puzzles"),
    GB53_NUMBER(spellCheckerOn, kConfigUint8, 0, 1, 0, "set by the door at start-up"),
    GB53_TEXT(extraWordsPath, "NONE", "extra word list, or NONE"),
    GB53_IRQ(1),
    GB53_IRQ(2),
    GB53_IRQ(3),
    GB53_IRQ(4),
    GB53_TEXT(failedWordsPath, "NONE", "collects words the spell checker refused, or NONE"),
    GB53_TEXT(puzzleLogPath, "NONE", "log of entered puzzles, or NONE"),
};

#undef GB53_FIELD
#undef GB53_TEXT
#undef GB53_NUMBER
#undef GB53_DEFAULTED
#undef GB53_IRQ

// Sets each field at `from` bytes into the record or later to a new
// record's value (0 for the whole record; a 5.0 record lacks those from
// 438 on).
void SetConfigDefaults(DoorConfig* config, size_t from);
// The door's reading of the numbers: 0 as its default, cut to its highest.
void ApplyConfigClamps(DoorConfig* config);
