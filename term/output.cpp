// Output to the caller, the local screen and the capture file at once, sending
// only the colours that changed; owns sentFg, sentBg, sentBold, sentBlink.
#include "term/output.h"

#include <cstdio>
#include <cstring>

#include "comm/serial_port.h"
#include "log/activity_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/wait.h"
#include "state/door_state.h"
#include "term/local_screen.h"
#include "term/status_line.h"

namespace {

const char* const kAnsiForeground[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
const char* const kAnsiBackground[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};

const char* ForegroundCode(uint8_t colour) {
    return colour < 8 ? kAnsiForeground[colour] : "!!";
}

const char* BackgroundCode(uint8_t colour) {
    return colour < 8 ? kAnsiBackground[colour] : "!!";
}

bool Skipping() {
    return door.outputSkip.load() == 2;
}

void Capture(const char* bytes) {
    CaptureWrite(bytes, std::strlen(bytes));
}

// A sequence for the caller (when there is a line) and the capture file.
void SendAndCapture(const char* bytes) {
    SendString(bytes);
    Capture(bytes);
}

// Appends one item of a colour sequence: "\e[" before the first, ";" between.
void AddItem(char* sequence, const char* item) {
    std::strcat(sequence, sequence[0] == '\0' ? "\x1b[" : ";");
    std::strcat(sequence, item);
}

// Moves the caller's cursor n columns right of where it stands, or sends n
// spaces to a plain-text caller; the local cursor goes to column n.
void CentreOn(size_t length) {
    int half = door.halfWidth;
    int n = half - static_cast<int>((length + 1) / 2);
    if (n < 0) n = 0;
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "\x1b[%dC", n);
    if (door.comPort != 0) {
        if (AnsiMode()) {
            SendString(sequence);
        } else {
            char spaces[100];
            SendString(MakeSpaces(n < 99 ? n : 99, spaces));
        }
    }
    int row, column;
    GetCursor(&row, &column);
    SetCursor(row, n);
    Capture(sequence);
}

void MoveLocalCursorBy(int columns) {
    int row, column;
    GetCursor(&row, &column);
    column += columns;
    if (column < 0) column = 0;
    if (column > kScreenCols - 1) column = kScreenCols - 1;
    SetCursor(row, column);
}

}  // namespace

void PutText(const char* text, Placement placement, Look look) {
    if (Skipping()) return;
    const bool centre = placement == kCentred || placement == kCentredLine;
    const bool newline = placement == kEndLine || placement == kCentredLine;
    uint8_t fg = look.fg;
    uint8_t bg = look.bg;
    uint8_t bold = look.bold;
    uint8_t blink = look.blink;
    size_t length = std::strlen(text);
    const uint8_t was[4] = {door.sentFg, door.sentBg, door.sentBold, door.sentBlink};
    if (centre && length <= 2u * door.halfWidth) CentreOn(length);

    // Bold going off needs a reset, after which every colour is sent again.
    if (bold != door.sentBold && bold == 0) {
        if (fg != kKeep) door.sentFg = kKeep;
        if (bg != kKeep) door.sentBg = kKeep;
        if (blink != kKeep) door.sentBlink = kKeep;
        door.sentBold = kKeep;
    }
    if (fg == kKeep) fg = door.sentFg;
    if (bg == kKeep) bg = door.sentBg;
    if (blink == kKeep) blink = door.sentBlink;
    if (bold == kKeep) bold = door.sentBold;

    char sequence[32] = "";
    uint8_t localFg, localBg;
    if (AnsiMode()) {
        if ((bold != door.sentBold && bold == 0) || (blink == 0 && blink != door.sentBlink)) {
            AddItem(sequence, "0");
            door.sentFg = door.sentBg = door.sentBold = door.sentBlink = kKeep;
        }
        if (fg != door.sentFg) AddItem(sequence, ForegroundCode(fg));
        if (bg != door.sentBg) AddItem(sequence, BackgroundCode(bg));
        if (bold == 1 && bold != door.sentBold) AddItem(sequence, "1");
        if (blink == 1 && blink != door.sentBlink) AddItem(sequence, "5");
        if (sequence[0] != '\0') std::strcat(sequence, "m");
        // A colour never sent (right after the switch to ANSI) shows as 7 on 0 here.
        localFg = fg == kKeep ? 7 : fg;
        if (bold == 1) localFg = static_cast<uint8_t>(localFg + 8);
        localBg = bg == kKeep ? 0 : bg;
    } else {
        fg = 7;
        bg = 0;
        blink = 0;
        localFg = 7;
        localBg = 0;
    }
    if (length == 0) sequence[0] = '\0';

    if (door.comPort != 0) {
        SendString(sequence);
        SendString(text);
        if (newline) SendString("\r\n");
    }

    SetBackground(localBg);
    SetForeground(localFg);
    if (blink == 1) SetBlinkBit(15);
    LocalPutString(text);

    Capture(sequence);
    CaptureWrite(text, length);
    if (newline) Capture("\r\n");
    if (newline) LocalPutChar(10);

    if (length == 0) {
        // Nothing was sent: the caller's colours are still those remembered.
        door.sentFg = was[0];
        door.sentBg = was[1];
        door.sentBold = was[2];
        door.sentBlink = was[3];
    } else {
        door.sentBlink = blink;
        door.sentBold = bold;
        door.sentFg = fg;
        door.sentBg = bg;
    }
    ConsoleRefreshIfDue();
}

void NewLine() {
    PutText("", kEndLine, Look{kKeep, kKeep, kKeep, kKeep});
}

void GotoXY(int row, int column) {
    if (Skipping()) return;
    SetCursor(row - 1, column - 1);
    char sequence[24];
    std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
    SendAndCapture(sequence);
    ConsoleRefreshIfDue();
}

void CursorLeft(int n) {
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "\x1b[%dD", n);
    SendAndCapture(sequence);
    MoveLocalCursorBy(-n);
}

void CursorRight(int n) {
    if (Skipping()) return;
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "\x1b[%dC", n);
    SendAndCapture(sequence);
    MoveLocalCursorBy(n);
}

void ClearScreen() {
    LocalClear();
    // ESC[2J alone leaves a VT-style terminal's cursor where it was; the
    // screens that follow a clear start at the top left.
    Capture("\x1b[2J\x1b[H");
    if (door.comPort != 0) SendString(AnsiMode() ? "\x1b[2J\x1b[H" : "\x0c");
    ConsoleRefreshIfDue();
}

void BlankField(int row, int column, int width) {
    GotoXY(row, column);
    char blanks[100];
    if (width > 99) width = 99;
    PutText(MakeSpaces(width, blanks), kAtCursor, Look{kKeep, kBlack, kKeep, kKeep});
}

void EraseBack() {
    if (Skipping()) return;
    if (door.comPort != 0) SendString("\b \b");
    LocalPutChar(8);
    Capture("\b \b");
    ConsoleRefreshIfDue();
}

void Bell() {
    if (door.comPort == 0) {
        // The sysop hears the terminal's bell where the speaker is silent.
        if (door.soundOn == 1) ConsoleBeep();
        Tone(1000, 125);
    } else {
        SendString("\x07");
    }
    Capture("\x07");
}

void Tone(unsigned frequency, unsigned milliseconds) {
    if (door.soundOn != 1) return;
    if (frequency != 0) {
        if (milliseconds < 75) milliseconds = 75;
        SpeakerOn(frequency);
    }
    Delay(static_cast<int32_t>(milliseconds));
    if (frequency != 0) SpeakerOff();
}

void Delay(int32_t milliseconds) {
    int64_t target = MonotonicMillis() + milliseconds;
    while (MonotonicMillis() < target) {
        UpdateTimeLeft();
        WaitUntil(target);
    }
}

char* MakeSpaces(int count, char* buffer) {
    int n = count > 0 ? count : 0;
    std::memset(buffer, ' ', static_cast<size_t>(n));
    buffer[n] = '\0';
    return buffer;
}

bool OutputSkipped() {
    FlushAtSkipCheck();
    return Skipping();
}

void SendToCaller(const char* bytes) {
    SendAndCapture(bytes);
}

void SendWidthProbe() {
    SendString("\r\xC3\xA9\x1b[6n");
    FlushOutput();
}

void EraseWidthProbe() {
    SendString("\r  \r");
    FlushOutput();
}

// Each sequence goes to the bottom row of the caller's screen, which no
// screen uses: a terminal that plays no music takes ESC[M there as a
// delete-line that moves nothing into view, and shows the melody as text,
// which the row's erase then takes away. SI undoes the SO that ends the
// sequence, which such a terminal takes as a change of character set.
void SendMusic(const char* sequence) {
    SendAndCapture("\x1b[255;1H\x1b[0;30;40m");
    SendAndCapture(sequence);
    SendAndCapture("\x0f\x1b[0m\r\x1b[K");
}

void SendAttributeReset() {
    SendString("\x1b[0m");
}

void CaptureAttributeReset() {
    if (door.captureHandle != -1) CaptureWrite("\x1b[0m", 4);
}

void ResetSentColours() {
    door.sentFg = kKeep;
    door.sentBg = kKeep;
    door.sentBold = kKeep;
    door.sentBlink = 0;
}
