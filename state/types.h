// Shared record types: the configuration record, the caller, the player file's
// header and record, a slot, the most-failed record and a ranking entry.
// Binary records are packed and little-endian, exactly as they lie on disk.
#pragma once
#include <cstdint>

// How the caller's terminal is written to (door.displayMode).
enum DisplayMode : int16_t {
    kTextMode = 0,
    kAnsiMode = 1,
    kText7E1Mode = 7,  // plain text on a line of 7 data bits, even parity
};

// Why the call ends: LeaveDoor's reason, the door's exit status.
enum LeaveReason : int {
    kLeaveEnded = 0,  // time used up, idle time-out, or the sysop sent the caller back
    kLeaveCarrierLost = 1,
    kLeaveNoMemory = 2,
    kLeavePortUnavailable = 3,
    kLeaveIncompatibleFossil = 4,
    kLeaveSendTimeout = 5,
    kLeaveReceiveTimeout = 6,
    kLeaveFlowControl = 7,
    kLeaveToBbs = 8,  // the caller chose to return to the BBS
};

// The BBS's drop file (DoorConfig::bbsType).
enum BbsType : int16_t {
    kBbsDorinfo = 1,   // DORINFOx.DEF
    kBbsPcboard = 2,   // PCBOARD.SYS
    kBbsLastus = 3,    // LASTUSxx.DAT
    kBbsDoorSys = 4,   // DOOR.SYS
    kBbsSfdoors = 5,   // SFDOORS.DAT
    kBbsChainTxt = 6,  // CHAIN.TXT
    kBbsCallinfo = 7,  // CALLINFO.BBS
    kBbsDoor32 = 8,    // DOOR32.SYS
};

// The day's plays of a slot by this caller, before a play (today.usr).
enum DailyLimit : int {
    kDailyNoMemory = -1,  // the file could not be read
    kDailyMayPlay = 0,
    kDailyUsedUp = 1,
    kDailyMorePlays = 2,  // may play, and the slot stays offered after
};

// GetKey: whether it waits for a key, and the codes it gives besides a
// key's character.
enum GetKeyWait : int { kNoWait = 0, kWaitForKey = 1 };
enum : int {
    kChatEnded = 7,  // the sysop's chat just ended
    kBackspaceKey = 8,
    kReturnKey = 13,
};

#pragma pack(push, 1)
// The 542-byte configuration record (versions 5.0 to 5.3; 5.0 is 438 bytes).
struct DoorConfig {
    char header[26];
    int16_t bbsType;
    char dropFilePath[50];
    char sysopName[26];
    uint16_t puzzleCount;
    uint16_t minLetters;
    uint16_t maxLetters;
    int16_t useFossil;
    uint16_t solvePoints;
    uint16_t failPoints;
    uint16_t champPoints;
    uint16_t lockedSpeed;
    int16_t biosVideo;
    char bulletinPath[50];
    char ansiBulletinPath[50];
    char logPath[50];
    char bbsName[40];
    char dictionaryPath[50];
    char spellCheckSlots[25];
    uint8_t spellCheckerOn;
    char extraWordsPath[50];
    uint8_t comIrq[4];
    char failedWordsPath[50];
    char puzzleLogPath[50];
};
static_assert(sizeof(DoorConfig) == 542);
#pragma pack(pop)
// Settings added after 5.3, kept out of the record so that its 542 bytes stay
// what every build and tool reads: one member per row of kLaterSettings
// (config/later_settings.h). Texts and paths are char arrays (NUL-terminated),
// numbers long, yes/no bool.
struct LaterSettings {
    char webFolder[256];  // the web score pages' folder, or NONE
};
#pragma pack(push, 1)
// The IRQs of COM1 to COM4 a record gives as 0 (or above 9), and a new
// record's.
inline constexpr uint8_t kDefaultComIrq[4] = {4, 3, 4, 3};

// The player file's 34-byte header.
struct PlayerFileHeader {
    char signature[25];
    uint8_t statsMonth;
    int32_t lastMonthHigh;
    int32_t recordsOffset;
};
static_assert(sizeof(PlayerFileHeader) == 34);

// One player's 114-byte record.
struct PlayerRecord {
    char name[26];
    uint8_t active;
    char bestPuzzle[45];
    int16_t lastOn[9];  // sec, min, hour, mday, mon, year-1900, wday, yday, isdst
    uint16_t solved;
    uint16_t failed;
    uint16_t bestPuzzleFails;
    uint16_t mostInARow;
    uint16_t currentRun;
    uint16_t champScores;
    int32_t highScore;
    int32_t lettersRight;
    int32_t lettersWrong;
};
static_assert(sizeof(PlayerRecord) == 114);
#pragma pack(pop)

// One entry of the month's ranking: a score and the offset of its record.
struct RankEntry {
    int32_t score;
    int32_t offset;
};

// A slot file's lines (puzzles/slot_fields.h).
struct PuzzleSlot;

// The record file's four lines, each NUL-terminated in place inside `text`,
// which the holder releases with FreeFailRecord.
struct FailRecord {
    char* text;
    char* enteredBy;
    char* puzzle;
    char* since;
    char* failCount;
};
