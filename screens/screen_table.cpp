// Drawing helpers shared by the table-driven screens: texts at places, padded
// fields and the waits for one of a few keys.
#include "screens/screen_table.h"

#include <cstring>
#include <string>

#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"

void DrawRows(std::span<const ScreenRow> rows) {
    bool ansi = AnsiMode();
    for (const ScreenRow& r : rows) {
        // A skipped row also drops its `before` and `after` line ends, so it leaves no gap in the
        // other mode.
        if (r.shownIn == (ansi ? kTextOnly : kAnsiOnly)) continue;
        if (!ansi) Lines(r.before);
        if (r.centredOn)
            SayCentredOn(r.row, r.column, r.text, r.look, r.after > 0 ? 1 : 0);
        else
            SayAt(r.row, r.column, r.text, r.look, r.after > 0 ? 1 : 0);
        // The text's own line end already counts as the first of `after`: 3 gives one from the
        // text and two here, while 0 gives Lines(-1), which writes nothing.
        if (!ansi) Lines(r.after - 1);
    }
}

void BlankFields(std::span<const ScreenField> fields) {
    if (!AnsiMode()) return;
    for (const ScreenField& f : fields) BlankField(f.row, f.column, f.width);
}

void PutTextAt(int row, int column, const char* text, uint8_t fg, uint8_t bg, uint8_t bold,
               uint8_t blink) {
    GotoXY(row, column);
    PutText(text, kAtCursor, Look{fg, bg, bold, blink});
}

void PutPadded(const char* text, int cut, int width, uint8_t fg, uint8_t bg, uint8_t bold,
               uint8_t blink, int newline) {
    std::string field(text);
    // The cut comes before the padding, so "ABCDEF" with cut 3 and width 5 becomes "ABC" and two
    // blanks. `width` never shortens: a longer text pushes what follows to the right.
    if (cut >= 0 && field.size() > static_cast<size_t>(cut)) field.resize(cut);
    if (width > 0 && field.size() < static_cast<size_t>(width)) field.resize(width, ' ');
    PutText(field.c_str(), newline ? kEndLine : kAtCursor, Look{fg, bg, bold, blink});
}

void PutFields(std::span<const FieldText> fields) {
    for (const FieldText& f : fields) {
        PutPadded(f.text, f.cut, f.width, f.look.fg, f.look.bg, f.look.bold, f.look.blink, 0);
    }
}

int WaitForKeyOf(const char* keys) {
    for (;;) {
        int key = GetKey(kWaitForKey);
        // strchr also finds the closing NUL, so key 0 must be kept out. It compares as char, so
        // without the upper bound 321 would pass for 'A' (65). Case counts.
        if (key > 0 && key < 256 && std::strchr(keys, key) != nullptr) return key;
    }
}

void Lines(int n) {
    for (int i = 0; i < n; i++) NewLine();
}

void Blanks(int n, Look look) {
    if (n <= 0) return;
    char spaces[100];
    // Leaves the last of the 100 bytes for the NUL; a longer run is shortened to 99 blanks.
    if (n > 99) n = 99;
    MakeSpaces(n, spaces);
    spaces[n] = '\0';
    Put(spaces, look);
}

void Put(const char* text, Look look) {
    PutText(text, kAtCursor, look);
}

void SayAt(int row, int column, const char* text, Look look, int textNewline) {
    if (AnsiMode()) {
        if (row > 0) GotoXY(row, column);
        PutText(text, kAtCursor, look);
    } else {
        PutText(text, textNewline ? kCentredLine : kCentred, look);
    }
}

void SayCentredOn(int row, int centreColumn, const char* text, Look look, int textNewline) {
    int length = static_cast<int>(std::strlen(text));
    // The half is rounded down: around column 40, five characters start at 38 and fill 38 to 42,
    // four fill 38 to 41.
    SayAt(row, centreColumn - length / 2, text, look, textNewline);
}

int WaitForReturn() {
    for (;;) {
        int key = GetKey(kWaitForKey);
        if (key == kReturnKey || key == kChatEnded) return key;
    }
}

int UpperKey(int key) {
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}
