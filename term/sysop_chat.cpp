// The sysop's line chat with the caller (F10) with its word wrap, and the
// shell (F5); neither costs the caller or the running play any time.
#include "term/sysop_chat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "comm/serial_port.h"
#include "leave/leave_door.h"
#include "log/activity_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "platform/wait.h"
#include "state/door_state.h"
#include "term/colours.h"
#include "term/input.h"
#include "term/local_screen.h"
#include "term/node_status.h"
#include "term/output.h"
#include "term/status_line.h"
#include "term/sysop_keys.h"

namespace {

// Runs a typed conversation between the local keyboard and the caller's line, and steps aside for
// a shell. The chat loop polls both sides in turn and hands each character to ChatChar, which
// echoes it and keeps the unfinished word in a buffer the loop owns, so both sides share one word
// and one line. One shell routine serves both entries: a null word means it was started outside
// the chat and settles the clocks itself, otherwise the loop does. Time is given back by moving
// door.startTime forward.
constexpr size_t kWordSize = 77;
constexpr uint8_t kSysopColour = kBrown;
constexpr uint8_t kCallerColour = kGreen;

int LocalColumn() {
    int row = 0;
    int column = 0;
    GetCursor(&row, &column);
    return column;
}

void ChatPrompt() {
    PutText(">", kAtCursor, Bright(kRed));
}

void PutOne(uint8_t c, uint8_t fg, uint8_t bg, uint8_t bold, uint8_t blink) {
    char text[2] = {static_cast<char>(c), '\0'};
    PutText(text, kAtCursor, Look{fg, bg, bold, blink});
}

void PutBackspace() {
    EraseBack();
}

// A problem shown to both sides: on the caller's last line (ANSI), or below
// the text after a new line when `lineFirst`, and wiped again after two
// seconds on an ANSI screen. Within the chat the message simply joins the
// chat's lines.
void ShowProblem(const char* message, bool inChat, bool lineFirst) {
    if (inChat) {
        PutText(message, kCentredLine, BrightBlinking(kRed));
        return;
    }
    if (AnsiMode()) {
        GotoXY(23, 1);
    } else if (lineFirst) {
        NewLine();
    }
    PutText(message, kCentredLine, BrightBlinking(kRed));
    if (AnsiMode()) {
        Delay(2000);
        GotoXY(23, 1);
        char blanks[100];
        PutText(MakeSpaces(static_cast<int>(std::strlen(message)), blanks), kCentredLine,
                BrightBlinking(kRed));
    } else {
        NewLine();
    }
}

// The shell, from GetKey (`word` null) or from within the chat.
void RunShell(char* word) {
    const bool inChat = word != nullptr;
    LogWrite("\t\t\tSysOp Shelled Out (F5)\n");
    int savedRow = 0;
    int savedColumn = 0;
    GetCursor(&savedRow, &savedColumn);
    if (AnsiMode() && !inChat) {
        GotoXY(23, 1);
    } else {
        NewLine();
        NewLine();
    }
    PutText("SysOp Using System, Please Wait", kCentred, Bright(kLightGray));
    int waitRow = 0;
    int waitColumn = 0;
    GetCursor(&waitRow, &waitColumn);

    uint8_t* screen = new (std::nothrow) uint8_t[kSavedWindowBytes];
    if (screen == nullptr) {
        ShowProblem("Dynamic Memory Allocation Error!", inChat, true);
        return;
    }
    SaveRect(0, 79, 0, 22, screen);
    door.lastLocalRow = 24;
    LocalClear();

    const char* comspec = std::getenv("COMSPEC");
    std::string command = comspec != nullptr && comspec[0] != '\0' ? comspec : "/bin/sh";
    int32_t shellStart = NowSeconds();
    SetBackground(kBlack);
    SetForeground(kLightMagenta);
    const char banner[] = "\n\n*** Type EXIT to return to Gibbetron ***\n\n";
    LocalPutString(banner);
    int error = 0;
    if (ConsolePresent()) {
        ConsoleSuspend();
        error =
            RunProgram(command.c_str(), "\r\n\r\n*** Type EXIT to return to Gibbetron ***\r\n\r\n");
        ConsoleResume();
    }

    RestoreRect(screen);
    delete[] screen;
    SetBackground(kBlack);
    SetCursor(waitRow, waitColumn);
    door.lastLocalRow = 22;
    if (inChat) {
        NewLine();
        ChatChar(kReturnKey, kCallerColour, word);
        // The chat's own clock gives the caller this time back on its next
        // pass, and adds it to the credit and the play when the chat ends.
        DrawStatusLine();
        FlushInput();
    } else {
        DrawStatusLine();
        FlushInput();
        if (AnsiMode()) {
            GotoXY(23, 1);
            char blanks[100];
            PutText(MakeSpaces(31, blanks), kCentred, Bright(kLightGray));
        } else {
            NewLine();
            NewLine();
        }
        int32_t took = NowSeconds() - shellStart;
        door.startTime += took;
        door.sysopCredit += took;
        door.puzzleStartTime += took;
        RestartIdleClock();
        if (AnsiMode()) GotoXY(savedRow + 1, savedColumn + 1);
    }
    if (error == kNoMemoryError) ShowProblem("Not enough memory to shell to DOS", inChat, false);
}

// An ANSI caller's screen scrolls only rows 1 to 23 during the chat, as the
// local window does above the status rows: the mirror (console, watch)
// stays the caller's screen line for line whatever the caller's height.
void StartChatRegion() {
    if (AnsiMode()) SendToCaller("\x1b[1;23r");
}

// The whole screen scrolls again; setting the region homed the cursor, so it
// goes back to where the local one is.
void EndChatRegion() {
    if (!AnsiMode()) return;
    SendToCaller("\x1b[r");
    int row = 0;
    int column = 0;
    GetCursor(&row, &column);
    GotoXY(row + 1, column + 1);
}

[[noreturn]] void ReturnToBbs(int32_t chatStart) {
    EndChatRegion();
    LogWrite("\t\t\tSysOp Returned Caller To BBS (F8)!\n");
    NewLine();
    NewLine();
    PutText("Sorry, SysOp is returning you to BBS.", kCentredLine, BrightBlinking(kRed));
    PutText("Please wait...", kCentredLine, Bright(kMagenta));
    NewLine();
    door.sysopCredit += NowSeconds() - chatStart;
    LeaveDoor(kLeaveEnded);
}

}  // namespace

// The chat in progress, as its keys' rows act on it.
struct ChatState {
    int32_t start;
    char* word;
};

bool ChatForceToBbs(const SysopKey&, ChatState* chat) {
    delete[] chat->word;
    ReturnToBbs(chat->start);
}

// The sysop's time keys, as GetKey has them, without touching the warnings.
bool ChatChangeTime(const SysopKey& row, ChatState*) {
    float left = door.minutesLeft - static_cast<float>(NowSeconds() - door.startTime) / 60.0f;
    GiveTime(row, left, false);
    return false;
}

bool ChatShowKeyHelp(const SysopKey&, ChatState*) {
    ShowHelpLine(1);
    return false;
}

bool ChatShell(const SysopKey&, ChatState* chat) {
    RunShell(chat->word);
    return false;
}

bool EndChat(const SysopKey&, ChatState*) {
    return true;
}

void ChatChar(uint8_t c, uint8_t colour, char* word) {
    if (c == kReturnKey) {
        word[0] = '\0';
        NewLine();
        ChatPrompt();
        return;
    }
    if (c == 8 || c == 127) {  // most terminals send DEL for the backspace key
        if (LocalColumn() > 1) {
            PutBackspace();
            size_t length = std::strlen(word);
            if (length > 0) word[length - 1] = '\0';
        }
        return;
    }
    if (c == 0 || (c >= 4 && c <= 31)) return;

    PutOne(c, colour, 0, 1, 0);
    size_t length = std::strlen(word);
    if (c == ' ') {
        word[0] = '\0';
    } else if (length + 1 < kWordSize) {
        word[length] = static_cast<char>(c);
        word[length + 1] = '\0';
    }
    int lineWidth = 2 * door.halfWidth;
    if (LocalColumn() <= lineWidth - 5) return;
    length = std::strlen(word);
    if (length > 0 && static_cast<int>(length) < lineWidth - 6) {
        for (size_t i = 0; i < length; i++) PutBackspace();
        NewLine();
        ChatPrompt();
        PutText(word, kAtCursor, Bright(colour));
    } else {
        NewLine();
        ChatPrompt();
        word[0] = '\0';
    }
}

void SysopChat() {
    char* word = new (std::nothrow) char[kWordSize];
    if (word == nullptr) return;
    word[0] = '\0';
    int32_t chatStart = NowSeconds();
    int32_t lastTick = chatStart;
    ChatState chat{chatStart, word};

    LogWrite("\t\t\tSysOp Chatted With User (F10)\n");
    uint8_t activityBefore = SetActivity(kInChat);
    FlushInput();
    StartChatRegion();
    if (AnsiMode()) {
        GotoXY(23, 1);
    } else {
        NewLine();
    }
    NewLine();
    Bell();
    PutText(">Chat Mode Engaged...", kAtCursor, Bright(kRed));
    // What is typed starts on a ">" line of its own.
    ChatChar(kReturnKey, kSysopColour, word);
    ShowHelpLine(1);

    for (;;) {
        CarrierCheck();
        int32_t now = NowSeconds();
        if (now != lastTick) {
            door.startTime += now - lastTick;
            lastTick = now;
        }
        if (door.helpShownAt != 0 && now - door.helpShownAt > 3) {
            DrawCreditLine();
            door.helpShownAt = 0;
        }
        bool ended = false;
        bool busy = false;
        if (KeyWaiting()) {
            uint16_t key = ReadKeyCode();
            busy = true;
            // Any key is typed into the chat too (a sysop key's code as 0).
            const SysopKey* sysop = FindSysopKey(key, true);
            if (sysop != nullptr) ended = sysop->inChat(*sysop, &chat);
            ChatChar(static_cast<uint8_t>(key & 0xFF), kSysopColour, word);
        }
        if (ended) break;
        if (door.comPort != 0) {
            int c = ReceiveChar();
            if (c != 0) busy = true;
            ChatChar(static_cast<uint8_t>(c), kCallerColour, word);
        }
        FlushOutput();  // each pass's echo goes out at once
        if (!busy) WaitForInput();
    }

    NewLine();
    PutText(">...Chat Mode Was Active ", kAtCursor, Bright(kRed));
    int32_t now = NowSeconds();
    int32_t seconds = now - chatStart;
    char text[100];
    std::snprintf(text, sizeof text, "%d Minutes, %d Seconds.", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    PutText(text, kEndLine, Bright(kBrown));
    if (door.helpShownAt != 0) {
        DrawCreditLine();
        door.helpShownAt = 0;
    }
    door.sysopCredit += seconds;
    door.puzzleStartTime += seconds;
    NewLine();
    NewLine();
    EndChatRegion();
    Delay(200);
    delete[] word;
    SetActivity(activityBefore);
}

void ShellToDos() {
    RunShell(nullptr);
}
