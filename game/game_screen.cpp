// The game's screen pieces: texts placed (ANSI) or centred (text modes), the
// wait for RETURN, the slot title and the menu entries the game changes.
#include "game/game_screen.h"

#include <cstdio>
#include <cstring>

#include "screens/main_menu.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"

bool AnsiMode() {
    return door.displayMode == 1;
}

void Lines(int n) {
    for (int i = 0; i < n; i++) NewLine();
}

void Blanks(int n, Look look) {
    if (n <= 0) return;
    char spaces[100];
    if (n > 99) n = 99;
    MakeSpaces(n, spaces);
    spaces[n] = '\0';
    Put(spaces, look);
}

void Put(const char* text, Look look) {
    PutText(text, 0, look.fg, look.bg, look.bold, look.blink, 0);
}

void SayAt(int row, int column, const char* text, Look look, int textNewline) {
    if (AnsiMode()) {
        if (row > 0) GotoXY(row, column);
        PutText(text, 0, look.fg, look.bg, look.bold, look.blink, 0);
    } else {
        PutText(text, 1, look.fg, look.bg, look.bold, look.blink, textNewline);
    }
}

void SayCentredOn(int row, int centreColumn, const char* text, Look look, int textNewline) {
    int length = static_cast<int>(std::strlen(text));
    SayAt(row, centreColumn - length / 2, text, look, textNewline);
}

void WaitForReturn() {
    for (;;) {
        int key = GetKey(1);
        if (key == 13) return;
        if (key == 7) {
            if (AnsiMode()) DrawMainMenu();
            return;
        }
    }
}

int UpperKey(int key) {
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

static void TitleText(int n, char* out, size_t size) {
    std::snprintf(out, size, " Puzzle #%d ", n);
}

int ShowPuzzleTitle(int n) {
    char title[32];
    TitleText(n, title, sizeof title);
    int column = 40 - static_cast<int>(std::strlen(title)) / 2;
    SayAt(6, column, title, {6, 1, 1, 0});
    return column;
}

void RestoreTitleEdge(int n) {
    char title[32];
    TitleText(n, title, sizeof title);
    GotoXY(6, 40 - static_cast<int>(std::strlen(title)) / 2);
    Put("\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD", {5, 0, 1, 0});
}

void ShowQuitEntry() {
    GotoXY(18, 5);
    Put(" 6) Quit Gibbetron ", {7, 1, 1, 0});
}

void ShowPlayEntry() {
    GotoXY(18, 5);
    Put(" 6) Play Gibbetron ", {7, 1, 1, 0});
}
