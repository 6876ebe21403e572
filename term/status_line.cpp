// The sysop's status rows 23 and 24 and the caller's time left; owns
// helpShownAt. Drawing here leaves the cursor and colours as they were.
#include "term/status_line.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "state/door_state.h"
#include "term/colours.h"
#include "term/local_screen.h"
#include "term/sysop_keys.h"

namespace {

constexpr int kStatusRow = 23;
constexpr int kCreditRow = 24;
constexpr int kTimeColumn = 72;
constexpr int kRowWidth = 79;

const char kCreditStart[] = "  Gibbetron 5.3 \xFA Multi-Player Hangman";
const char kCreditEnd[] = "F1 - SysOp Functions ";

// Pads `text` with spaces to `width` characters (longer texts stay as they are).
void PadTo(char* text, size_t width) {
    size_t length = std::strlen(text);
    while (length < width) text[length++] = ' ';
    text[length] = '\0';
}

// Writes text on a status row in its colours without disturbing the window.
void DrawOnRow(int row, int column, uint8_t fg, uint8_t bg, const char* text) {
    uint8_t oldFg = door.localFg, oldBg = door.localBg;
    int16_t oldLastRow = door.lastLocalRow;
    int cursorRow, cursorColumn;
    GetCursor(&cursorRow, &cursorColumn);
    door.lastLocalRow = 24;
    SetForeground(fg);
    SetBackground(bg);
    SetCursor(row, column);
    LocalPutString(text);
    SetCursor(cursorRow, cursorColumn);
    SetBackground(oldBg);
    SetForeground(oldFg);
    door.lastLocalRow = oldLastRow;
}

float MinutesLeft() {
    return door.minutesLeft - static_cast<float>(NowSeconds() - door.startTime) / 60.0f;
}

void DrawTimeField(float left) {
    // The text changes once a second while this runs twenty times a second:
    // format it only when the minutes left changed.
    static float shownLeft = -1.0f;
    static char field[40];
    if (left != shownLeft) {
        double whole = std::floor(static_cast<double>(left));
        double seconds = (static_cast<double>(left) - whole) * 60.0;
        std::snprintf(field, sizeof field, "%.0f:%2.0f%s", whole, seconds, " ");
        PadTo(field, 6);
        shownLeft = left;
    }
    DrawOnRow(kStatusRow, kTimeColumn, kYellow, kBlue, field);
}

}  // namespace

void DrawStatusLine() {
    bool locked = door.config.lockedSpeed != 0;
    char row[200];
    std::snprintf(row, sizeof row, "  %s", door.callerName);
    PadTo(row, 30);
    size_t length = std::strlen(row);
    std::snprintf(row + length, sizeof row - length, "Gibbetron Man 5.3! %s Com%d:%s%s",
                  locked ? "" : "  ", door.comPort, locked ? "LCK " : "", door.speedText);
    PadTo(row, std::strlen(row) +
                   (std::strlen(door.speedText) < 6 ? 6 - std::strlen(door.speedText) : 0));
    length = std::strlen(row);
    std::snprintf(row + length, sizeof row - length, "%s Time:", locked ? "" : "  ");
    PadTo(row, kRowWidth);
    row[kRowWidth] = '\0';
    DrawOnRow(kStatusRow, 0, kYellow, kBlue, row);
    DrawCreditLine();
}

float UpdateTimeLeft() {
    float left = MinutesLeft();
    if (left > 0) DrawTimeField(left);
    if (door.helpShownAt != 0 && NowSeconds() - door.helpShownAt > 3) {
        DrawCreditLine();
        door.helpShownAt = 0;
    }
    return MinutesLeft();
}

void ShowHelpLine(int duringChat) {
    door.helpShownAt = NowSeconds();
    char line[kRowWidth + 1];
    FormatSysopHelp(line, sizeof line, duringChat != 0);
    PadTo(line, kRowWidth);
    DrawOnRow(kCreditRow, 0, kLightCyan, kBlue, line);
}

void DrawCreditLine() {
    char line[kRowWidth + 1];
    std::snprintf(line, sizeof line, "%s", kCreditStart);
    PadTo(line, kRowWidth - (sizeof kCreditEnd - 1));
    std::strcat(line, kCreditEnd);
    DrawOnRow(kCreditRow, 0, kWhite, kBlue, line);
}
