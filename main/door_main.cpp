// Start-up in its fixed order, the command line, the main menu loop with its
// dispatch table, the question before returning to the BBS.
#include "main/door_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "comm/serial_port.h"
#include "config/config.h"
#include "dropfile/drop_file.h"
#include "game/fail_record_screen.h"
#include "game/game_driver.h"
#include "game/league_board.h"
#include "game/score_board.h"
#include "game/statistics.h"
#include "league/league_config.h"
#include "leave/leave_door.h"
#include "log/activity_log.h"
#include "main/closing_screen.h"
#include "main/command_line.h"
#include "main/start_up.h"
#include "main/version.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_output.h"
#include "platform/files.h"
#include "platform/mounts.h"
#include "platform/serial_device.h"
#include "platform/signals.h"
#include "players/bulletins.h"
#include "players/player_file.h"
#include "screens/instructions.h"
#include "screens/main_menu.h"
#include "screens/title.h"
#include "state/door_state.h"
#include "term/colours.h"
#include "term/fatal_error.h"
#include "term/input.h"
#include "term/local_screen.h"
#include "term/node_status.h"
#include "term/output.h"
#include "term/save_failure.h"
#include "term/status_line.h"
#include "term/terminal_detect.h"

namespace {

void SetLocalCaller() {
    door.displayMode = kAnsiMode;
    door.portSpeed = 0;
    door.minutesLeft = 999.0f;
    door.comPort = 0;
    std::strcpy(door.callerName, "SYSOP");
    std::strcpy(door.speedText, "Local");
}

// The caller's line is known: hand its descriptors and protocol to the
// line, then decide whether standard input and output are the sysop's
// console (with no line, port 0, nothing can be confused with them).
void SetUpLineAndConsole() {
    if (door.comPort != 0 && door.lineHandle >= 0) {
        int in = door.lineHandle;
        SerialUseDescriptors(in, in == 0 ? 1 : in);
    }
    if (door.comPort != 0 && door.telnetLine != 0) SerialUseTelnet(true);
    ConsoleStart(door.comPort);
    if (GetVideoMode() == 7) {
        door.monochrome = 1;
        LocalPutString("\nMonochrome Detected.\n");
        Delay(500);
    }
}

void EchoKey(int key) {
    char echo[2] = {static_cast<char>(key), '\0'};
    PutText(echo, kAtCursor, Plain(kLightGray));
}

// A plain-text caller may still choose ANSI, or 40 or 80 columns.
void AskDisplayMode() {
    if (AnsiMode()) {
        door.halfWidth = 40;
        return;
    }
    NewLine();
    NewLine();
    PutText("Non ANSI Graphics mode engaged.", kCentredLine, Plain(kLightGray));
    NewLine();
    PutText("Choose (4)0, (8)0 columns or (A)nsi: ", kCentred, Plain(kLightGray));
    int key;
    do key = GetKey(kWaitForKey);
    while (key != '4' && key != '8' && key != 'A' && key != 'a');
    EchoKey(key);
    if (key == 'A' || key == 'a') {
        door.displayMode = kAnsiMode;
        door.halfWidth = 40;
        ResetSentColours();
    } else {
        door.halfWidth = static_cast<uint8_t>((key - '0') * 10 / 2);
    }
    ClearScreen();
}

// The main menu's choices. Each action returns 1 to end the loop.
enum MenuAfter {
    kRedraw,        // the menu is drawn again
    kKeepWhenAnsi,  // ANSI: the screen put the menu back itself
    kKeep,          // the menu stays as it is
};

int Instructions() {
    ShowInstructions();
    return 0;
}

int PersonalStats() {
    ShowPersonalStats();
    return 0;
}

int ScoreBoard() {
    ShowScoreBoard();
    return 0;
}

int LeagueStandings() {
    ShowLeagueStandings();
    return 0;
}

int FailedPuzzle() {
    ShowFailRecord();
    return 0;
}

int DisplayMode() {
    if (AnsiMode()) BlankField(14, 28, 30);
    SelectDisplayMode();
    return 0;
}

int PlayGame() {
    if (AnsiMode()) {
        BlankField(14, 28, 37);
        BlankField(19, 28, 25);
    }
    while (GameVisit() == 1) {
    }
    return 0;
}

int ReturnToBbs() {
    return ConfirmReturnToBbs() == 'Y' ? 1 : 0;
}

// Nodes share the working folder's files under byte locks of Gibb.LCK: a
// folder where they do not work (a network mount without its lock manager)
// stops the door before it writes anything there.
void CheckLocking() {
    int error = CheckFileLocks();
    if (error == 0) return;
    char folder[256];
    if (getcwd(folder, sizeof folder) == nullptr) std::strcpy(folder, ".");
    char message[96];
    char hint[96];
    std::snprintf(message, sizeof message, "File Locking Fails In %.70s", folder);
    std::snprintf(hint, sizeof hint, "%.40s: Use A Folder With Byte Locks", std::strerror(error));
    FatalError(message, hint);
    if (ConsolePresent()) LogStartUpError(message, hint);  // headless, FatalError logged it
    std::exit(1);
}

int Nothing() {
    return 0;
}

const MenuChoice kMenuChoices[] = {
    {'1', "1) Instructions", false, Instructions, kKeepWhenAnsi},
    {'2', "2) Personal Stats", false, PersonalStats, kRedraw},
    {'3', "3) Score Board", false, ScoreBoard, kRedraw},
    {'4', "4) Record Puzzle", false, FailedPuzzle, kKeepWhenAnsi},
    {'5', "5) Graphics Mode", false, DisplayMode, kRedraw},
    {'6', "6) Play Gibbetron", false, PlayGame, kKeepWhenAnsi},
    {'7', "7) Return To BBS", false, ReturnToBbs, kKeep},
    {'8', "8) League Scores", true, LeagueStandings, kRedraw},
    {kReturnKey, nullptr, false, Nothing, kRedraw},
    {kChatEnded, nullptr, false, Nothing, kRedraw},
};

void MainMenuLoop() {
    bool menuOnScreen = false;
    for (;;) {
        SetActivity(kAtMenu);
        if (!menuOnScreen) DrawMainMenu();
        menuOnScreen = false;
        PromptChoice();
        const MenuChoice* choice;
        while ((choice = FindMenuChoice(GetKey(kWaitForKey))) == nullptr) {
        }
        if (choice->label != nullptr) EchoKey(choice->key);
        // Which form was on screen when the choice was made decides.
        bool ansi = AnsiMode();
        if (choice->action() == 1) return;
        menuOnScreen = choice->after == kKeep || (choice->after == kKeepWhenAnsi && ansi);
    }
}

// Nodes on several machines share the folder through its byte locks and
// close-to-open caching: a mount that keeps either on one machine would let
// two nodes play one slot and lose records, so the door does not start.
void CheckWorkingFolderMount() {
    char option[64];
    char type[32];
    char mountPoint[200];
    if (!FindLockBreakingMount(".", "/proc/self/mountinfo", option, sizeof option, type,
                               sizeof type, mountPoint, sizeof mountPoint))
        return;
    char message[kStartMessageSize];
    std::snprintf(message, sizeof message, "Working folder on %.8s mounted with %.30s: locks break",
                  type, option);
    char hint[kStartMessageSize];
    std::snprintf(hint, sizeof hint, "Remount %.40s without %.24s (see README)", mountPoint,
                  option);
    FatalError(message, hint);
    std::exit(1);
}

}  // namespace

int ConfirmReturnToBbs() {
    bool ansi = AnsiMode();
    if (ansi) {
        BlankField(14, 28, 30);
        GotoXY(14, 34);
    } else {
        NewLine();
        NewLine();
    }
    PutText("Return To BBS [Y],N? ", ansi ? kAtCursor : kCentred, Bright(kBlue));
    int answer = 0;
    while (answer == 0) {
        int key = GetKey(kWaitForKey);
        if (key == 'Y' || key == 'y' || key == kReturnKey)
            answer = 'Y';
        else if (key == 'N' || key == 'n')
            answer = 'N';
    }
    EchoKey(answer);
    if (answer == 'Y') {
        if (ansi)
            GotoXY(23, 1);
        else
            NewLine();
    } else {
        if (ansi)
            BlankField(14, 34, 22);
        else
            DrawMainMenu();
    }
    return answer;
}

int DoorMain(int argc, char** argv) {
    // Asked for before the console is touched, so it prints plainly.
    if (AskedForHelp(argc, argv)) {
        PrintUsage();
        return 0;
    }
    if (AskedForVersion(argc, argv)) {
        PrintVersion(stdout, "gb53");
        return 0;
    }
    ResetDoorState();
    InstallSignalHandlers();
    SetCallLimitsHook(CallLimitsReached);
    SetConsoleLimitsHook(CallLimitsReached);
    SetMainMenu(kMenuChoices, sizeof kMenuChoices / sizeof kMenuChoices[0]);

    // The local screen first, drawn through the video array whatever the
    // record says.
    // Whether a console shows it (and shows colours) waits for the caller's
    // line to be known; a start-up error before then decides with what is.
    door.config.biosVideo = 1;
    door.localFg = kLightGray;
    door.localBg = kBlack;
    door.localBlink = 0;
    door.videoPage = 0;
    ComposeAttribute();
    door.videoMemory = VideoArray();
    LocalPutString("\nPlease Wait...");
    door.soundOn = 1;
    LocalPutString("\n\n");

    // The command line.
    unsigned switches = 0;
    if (!ReadSwitches(argc, argv, &switches)) {
        FatalError("Command Line Error", kCommandLineHint);
        return 1;
    }
    bool testMode = switches & kSwitchTest;
    bool localMode = switches & kSwitchLocal;
    if (switches & kSwitchNoSound) door.soundOn = 0;
    if (switches & kSwitchMono) door.monochrome = 1;
    if (switches & kSwitchNoMusic) door.musicOn = 0;
    if (switches & kSwitchTelnet) door.telnetLine = 1;
    bool utf8 = switches & kSwitchUtf8;
    if (utf8) UseUtf8Terminal();
    door.detectTerminal = !utf8 && (switches & (kSwitchDetect | kSwitchTelnet)) ? 1 : 0;

    // The configuration, around the reset of the local screen.
    LoadConfig(argv[1]);
    SetCursorVisible(false);
    SetBorder(kBlack);
    SetBorder(kBlack);
    InitLocalScreen();
    SetCursorVisible(true);
    LocalClear();
    CheckConfig();
    CheckWorkingFolderMount();
    CheckLocking();

    // The caller, the log and the capture file, the start of the call.
    if (localMode)
        SetLocalCaller();
    else
        LoadDropFile();
    SetUpLineAndConsole();
    OpenLogFiles(testMode);
    door.lastLocalRow = 22;
    LogCallStart();
    OpenNodeSocket();
    door.leagueOn = LeagueConfigured() ? 1 : 0;

    // From here on every ending goes through LeaveDoor.
    CarrierCheck();
    OpenPort();
    if (door.detectTerminal) DetectTerminal();
    DrawStatusLine();
    UpdateTimeLeft();
    TellSaveLoss(OpenPlayerFile());
    // A record that cannot be saved is told before the title clears the line away.
    if (SaveFailuresReported() > 0) Delay(2000);
    ClearScreen();

    // The caller's display mode, the title and his statistics.
    AskDisplayMode();
    std::srand(static_cast<unsigned>(NowSeconds()));
    if (AnsiMode())
        ShowAnsiTitle();
    else
        ShowTextTitle();
    // A local call sends nothing down a line: its first log lines are synced here.
    LogSyncCallStart();
    ShowPersonalStats();

    // The menu until the caller leaves for the BBS.
    MainMenuLoop();
    ClosingScreen();
    LeaveDoor(kLeaveToBbs);
}
