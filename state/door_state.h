// DoorState: the one global record of the running door. Every subsystem works
// on `door`; each field is owned by the subsystem named in its group.
#pragma once
#include <atomic>
#include <cstdint>

#include "state/types.h"

struct DoorState {
    // The configuration record, loaded once at start-up.
    DoorConfig config;

    // The caller (drop file, or the local sysop with /LOCAL).
    char callerName[26];
    char speedText[8];
    uint16_t portSpeed;
    float minutesLeft;
    int16_t comPort;
    // The node number the drop file gives (0: none), for the sysop's tools.
    int16_t nodeNumber;
    int16_t displayMode;  // a DisplayMode
    // The line when the drop file hands it: -1 none (COMn names it), 0
    // standard input and output, else that inherited descriptor.
    int32_t lineHandle;
    // The line speaks raw telnet (/TELNET): the door decodes it and asks for
    // character mode itself.
    uint8_t telnetLine;
    // Ask the caller's terminal for its character set at the start (/DETECT,
    // or /TELNET); /UTF8 sets it outright.
    uint8_t detectTerminal;
    uint8_t utf8Line;

    // Start-up.
    int32_t startTime;
    uint8_t soundOn;
    uint8_t musicOn;  // 0 with /NOMUSIC: no ANSI music to the caller
    uint8_t monochrome;
    uint8_t halfWidth;

    // Activity log and capture file.
    int logHandle;
    int captureHandle;

    // Local screen.
    uint8_t* videoMemory;
    uint8_t localFg;
    uint8_t localBg;
    uint8_t localBlink;
    uint8_t textAttr;
    uint8_t videoPage;
    int16_t lastLocalRow;

    // Output: the colours last sent to the caller (255 = none yet).
    uint8_t sentFg;
    uint8_t sentBg;
    uint8_t sentBold;
    uint8_t sentBlink;
    // 0 normal, 1 a skippable sequence runs, 2 the caller skipped it; the
    // line's reader thread sets 2, so it is atomic.
    std::atomic<uint8_t> outputSkip;

    // Input and the status line.
    uint8_t timeWarning;
    int32_t helpShownAt;

    // What the caller is doing, for the sysop's list of nodes (an Activity).
    uint8_t activity;

    // Leaving: seconds the sysop took from the caller (chat, shell).
    double sysopCredit;

    // Player file.
    PlayerRecord callerRecord;
    int32_t callerRecordPos;
    // The caller's record as this node last read or wrote it: a write merges
    // the changes since then into what the file holds now.
    PlayerRecord callerRecordBase;
    PlayerFileHeader playerHeader;

    // The league: 1 when league.cfg is in the working directory (main/).
    uint8_t leagueOn;

    // Slots and the game.
    uint8_t currentSlot;
    uint8_t missCount;
    uint8_t nextDefaultSlot;
    int32_t puzzleStartTime;
    uint8_t platformStage;
    char boardText[80];
    char remainingLetters[27];

    // Formatted lines, log lines, file names and one-character echoes.
    char scratchText[100];
};

extern DoorState door;

// Whether the caller's terminal takes ANSI (colours, places) now.
inline bool AnsiMode() {
    return door.displayMode == kAnsiMode;
}

// Sets every field to its value at program start.
void ResetDoorState();
