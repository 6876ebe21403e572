// DoorState: the one global record of the running door. Every subsystem works
// on `door`; each field is owned by the subsystem named in its group.
#pragma once
#include <atomic>
#include <cstdint>

#include "state/types.h"

struct DoorState {
    // ---- Configuration (config/, at start-up; read-only afterwards).
    DoorConfig config;    // the 542-byte record as read, upgraded and clamped
    LaterSettings later;  // the settings file beside it (defaults when it has none)

    // ---- The caller, as the drop file (dropfile/) or /LOCAL (main/) gives him.
    char callerName[26];  // his name, upper case, NUL-terminated; players/ matches on it
    char speedText[8];    // his speed as the log and status line show it ("2400", "Local")
    uint16_t portSpeed;   // the line's speed in bit/s for comm/, 1152 standing for 115200
    float minutesLeft;    // minutes he had when the door started (time keys move startTime)
    int16_t comPort;      // COM port number, 0 for a local call (comm/ may set 0 on open)
    // The node number the drop file gives (0: none), for the sysop's tools.
    int16_t nodeNumber;
    // A DisplayMode (ANSI, text or 7E1 text); the instructions screen may switch it.
    int16_t displayMode;
    // The line when the drop file hands it: -1 none (COMn names it), 0
    // standard input and output, else that inherited descriptor.
    int32_t lineHandle;
    // The line speaks raw telnet (/TELNET): the door decodes it and asks for
    // character mode itself.
    uint8_t telnetLine;
    // Ask the caller's terminal for its character set at the start (/DETECT,
    // or /TELNET); /UTF8 sets it outright. The line keeps the set it speaks
    // (SerialUsesUtf8, set by UseUtf8Terminal).
    uint8_t detectTerminal;

    // ---- Start-up (main/) and the caller's choices.
    // Seconds (the clock) his time is counted from: set by log/ at the call's
    // start, moved on by term/ for the sysop's chat and shell and time keys.
    int32_t startTime;
    uint8_t soundOn;     // 1: the local speaker plays (0 with /NOSOUND); main/
    uint8_t musicOn;     // 0 with /NOMUSIC: no ANSI music to the caller; main/
    uint8_t monochrome;  // 1 on a monochrome console: colours become grey; main/
    // Half the caller's screen width in columns, 20 or 40 (WideScreen);
    // main/ and the instructions screen set it from his choice.
    uint8_t halfWidth;

    // ---- Activity log and capture file (log/): descriptors, -1 when closed.
    int logHandle;      // the activity log (logPath)
    int captureHandle;  // "OUT." under /TEST
    int logSyncHandle;  // the log, its call's first lines still to be synced
    int logSyncError;   // errno of that sync when it failed on the line's side, else 0

    // ---- Local screen (term/local_screen).
    uint8_t* videoMemory;  // the 80x25 cells (character, attribute), set up by main/
    uint8_t localFg;       // the console's current foreground, 0-15
    uint8_t localBg;       // and background, 0-7
    uint8_t localBlink;    // 1: text written now blinks
    uint8_t textAttr;      // the attribute byte made of the three above
    uint8_t videoPage;     // always page 0
    int16_t lastLocalRow;  // the last row text scrolls in (22 above the status line, 24)

    // ---- Output (term/output): the colours last sent to the caller (255 = none yet).
    uint8_t sentFg;     // foreground, 0-15
    uint8_t sentBg;     // background, 0-7
    uint8_t sentBold;   // 1: bold (the bright colours) on
    uint8_t sentBlink;  // 1: blink on
    // 0 normal, 1 a skippable sequence runs, 2 the caller skipped it; the
    // line's reader thread sets 2, so it is atomic.
    std::atomic<uint8_t> outputSkip;

    // ---- Input and the status line (term/).
    uint8_t timeWarning;  // bells rung for time running low: 0, 1 (a minute), 2 (half)
    int32_t helpShownAt;  // seconds the status line's help row went up, 0 when not shown

    // What the caller is doing, for the sysop's list of nodes (an Activity);
    // term/node_status.
    uint8_t activity;

    // ---- Leaving: seconds the sysop took from the caller (chat, shell); term/sysop_chat.
    double sysopCredit;

    // ---- Player file (players/player_file).
    PlayerRecord callerRecord;  // the caller's record; the game counts into it
    int32_t callerRecordPos;    // its offset in the file
    // The caller's record as this node last read or wrote it: a write merges
    // the changes since then into what the file holds now.
    PlayerRecord callerRecordBase;
    PlayerFileHeader playerHeader;  // the header as last read (month, last month's high)

    // The league: 1 when league.cfg is in the working directory (main/).
    uint8_t leagueOn;

    // ---- Slots and the game (game/, puzzles/).
    uint8_t currentSlot;  // the slot locked for the play, 0 when none
    // Wrong guesses of this play, 0 to 6 (6: hanged); 8 when he quit it.
    uint8_t missCount;
    // 1 once the play's time limit ran out (game/play); the play is lost.
    uint8_t timeRanOut;
    uint8_t nextDefaultSlot;  // the slot ENTER picks at the prompt, from 1
    int32_t puzzleStartTime;  // seconds the play's clock started, 0 before the first pass
    uint8_t platformStage;    // how far the platform has shrunk with the time, 0 to 3
    char boardText[80];       // the puzzle as shown: letters found, '-' for the rest
    // 'A' to 'Z' for each letter not yet guessed, '-' once guessed.
    char remainingLetters[27];
};

extern DoorState door;

// Whether the caller's terminal takes ANSI (colours, places) now.
inline bool AnsiMode() {
    return door.displayMode == kAnsiMode;
}

// Whether the caller's screen is 80 columns wide (else 40).
inline bool WideScreen() {
    return door.halfWidth == 40;
}

// A play is lost once he is hanged, quit it, or his time ran out.
inline bool PlayLost() {
    return door.missCount >= 6 || door.timeRanOut;
}

// The misses the play screen counts: one past the gallows' six once the
// time ran out.
inline int MissesShown() {
    return door.timeRanOut ? 7 : door.missCount;
}

// Sets every field to its value at program start.
void ResetDoorState();
