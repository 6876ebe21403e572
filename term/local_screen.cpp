// The local screen: the video array's colours, cursor, scrolling window over rows
// 0..lastLocalRow, cells, and the saved rectangle; owns localFg..lastLocalRow.
#include "term/local_screen.h"

#include "platform/console.h"
#include "state/door_state.h"

namespace {

// Byte offset of each row in the video array.
constexpr int RowOffset(int row) {
    // A cell takes two bytes, character then attribute, so a row is 160 bytes and row 3 starts at
    // byte 480.
    return row * kScreenCols * 2;
}

// Fetches the array on first use and keeps the pointer in door.videoMemory; later calls return the
// kept pointer.
uint8_t* Video() {
    if (door.videoMemory == nullptr) door.videoMemory = VideoArray();
    return door.videoMemory;
}

bool BiosVideo() {
    return door.config.biosVideo == 1;
}

// A direct write into video memory, telling the console only of real changes.
void PokeCell(int row, int column, uint8_t character, uint8_t attribute) {
    // The range check comes before the pointer is formed, so a position off the screen writes
    // nothing.
    if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenCols) return;
    uint8_t* cell = Video() + RowOffset(row) + 2 * column;
    if (cell[0] == character && cell[1] == attribute) return;
    cell[0] = character;
    cell[1] = attribute;
    VideoTouchedAt(row, column);
}

// lastLocalRow held to 0..24 for the scroll call. NextLine compares with the unclamped field
// instead.
int LastRow() {
    int last = door.lastLocalRow;
    if (last < 0) return 0;
    if (last >= kScreenRows) return kScreenRows - 1;
    return last;
}

// Column 0 of the next row; the window scrolls when the row is its bottom.
void NextLine(int* row, int* column) {
    *column = 0;
    // Only the window's exact bottom row scrolls. With lastLocalRow 22, a line feed on row 22
    // scrolls and stays there, while one on row 23 moves to 24 and one on row 24 just returns to
    // column 0.
    if (*row == door.lastLocalRow) {
        LocalScrollUp(1);
    } else if (*row < kScreenRows - 1) {
        ++*row;
    }
}

// One byte at (row, column), cursor held by the caller. Returns true when the
// byte moved the hardware cursor itself (backspace, line feed).
bool PutCharAt(uint8_t c, int* row, int* column) {
    if (c == 8) {
        // At column 0 the backspace stays on its row and blanks column 0; it never climbs to the
        // row above.
        if (*column > 0) --*column;
        SetCursor(*row, *column);
        if (BiosVideo()) {
            VideoWriteCell(*row, *column, ' ', door.textAttr);
        } else {
            PokeCell(*row, *column, ' ', door.textAttr);
        }
        return true;
    }
    if (c == 10) {
        NextLine(row, column);
        SetCursor(*row, *column);
        return true;
    }
    if (BiosVideo()) {
        VideoWriteCell(*row, *column, c, door.textAttr);
    } else {
        PokeCell(*row, *column, c, door.textAttr);
    }
    // The wrap happens as soon as column 79 is written, not when the next character comes, so
    // filling the window's bottom row scrolls it at once.
    if (*column >= kScreenCols - 1) {
        NextLine(row, column);
        SetCursor(*row, *column);
        return true;
    }
    ++*column;
    return false;
}

}  // namespace

void InitLocalScreen() {
    door.localFg = 7;
    door.localBg = 0;
    door.localBlink = 0;
    door.videoPage = 0;
    Video();
    VideoSetMode(3);
    ComposeAttribute();
}

void SetForeground(uint8_t colour) {
    door.localFg = colour;
    ComposeAttribute();
}

void SetBackground(uint8_t colour) {
    door.localBg = colour;
    ComposeAttribute();
}

void ComposeAttribute() {
    // The stored colours themselves are replaced, not just the attribute: foregrounds 9 to 15
    // become 15, 0 to 8 become 7, and the background becomes 0.
    if (door.monochrome == 1) {
        door.localFg = door.localFg > 8 ? 15 : 7;
        door.localBg = 0;
    }
    door.localBg &= 0x7F;
    // The background has three bits and the foreground four in the attribute.
    door.textAttr = static_cast<uint8_t>(((door.localBg & 0x07) << 4) | (door.localFg & 0x0F));
    // Blink is bit 7, above the background's three bits: 14 on 1 gives 0x1E, and 0x9E when
    // blinking.
    if (door.localBlink == 1) door.textAttr |= 0x80;
}

// Changes textAttr alone and leaves localBlink as it was, so the next ComposeAttribute discards
// the bit. It therefore has to come after SetForeground and SetBackground, as PutText calls it.
void SetBlinkBit(uint8_t value) {
    if (value == 15) {
        door.textAttr |= 0x80;
    } else if (value == 0) {
        door.textAttr &= 0x7F;
    }
}

void GetCursor(int* row, int* column) {
    VideoGetCursor(row, column);
}

void SetCursor(int row, int column) {
    VideoSetCursor(row, column);
}

void LocalPutChar(uint8_t c) {
    int row, column;
    GetCursor(&row, &column);
    if (!PutCharAt(c, &row, &column)) SetCursor(row, column);
}

void LocalPutString(const char* text) {
    // In BIOS mode each byte goes through LocalPutChar, which reads the cursor and sets it again
    // every time.
    if (BiosVideo()) {
        for (const char* p = text; *p != '\0'; ++p) LocalPutChar(static_cast<uint8_t>(*p));
        return;
    }
    // Direct writes keep the cursor in memory and set it once at the end.
    int row, column;
    GetCursor(&row, &column);
    bool cursorBehind = false;
    for (const char* p = text; *p != '\0'; ++p) {
        // Tells only of the last byte: a line feed, backspace or wrap has already set the real
        // cursor, a plain character has not. An empty text leaves it false and the cursor
        // untouched.
        cursorBehind = !PutCharAt(static_cast<uint8_t>(*p), &row, &column);
    }
    if (cursorBehind) SetCursor(row, column);
}

void LocalNewLine() {
    int row, column;
    GetCursor(&row, &column);
    NextLine(&row, &column);
    SetCursor(row, column);
}

void LocalScrollUp(int lines) {
    VideoScrollUp(0, LastRow(), lines, door.textAttr);
}

void LocalClear() {
    LocalScrollUp(0);
    SetCursor(0, 0);
}

void ReadCell(int row, int column, uint8_t* character, uint8_t* attribute) {
    if (BiosVideo()) {
        // Reading in this mode moves the cursor to the cell and leaves it there, so a caller that
        // needs its position must save it first.
        SetCursor(row, column);
        VideoReadCell(row, column, character, attribute);
        return;
    }
    if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenCols) {
        *character = ' ';
        *attribute = door.textAttr;
        return;
    }
    const uint8_t* cell = Video() + RowOffset(row) + 2 * column;
    *character = cell[0];
    *attribute = cell[1];
}

void SaveRect(int left, int right, int top, int bottom, uint8_t* buffer) {
    // Four header bytes, then two per cell and a final 0. Columns 0 to 79 of rows 0 to 22 take 4 +
    // 3680 + 1 = 3685 bytes, exactly kSavedWindowBytes.
    buffer[0] = static_cast<uint8_t>(left);
    buffer[1] = static_cast<uint8_t>(top);
    buffer[2] = static_cast<uint8_t>(right - left + 1);
    buffer[3] = static_cast<uint8_t>(bottom - top + 1);
    uint8_t* out = buffer + 4;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            uint8_t character, attribute;
            ReadCell(row, column, &character, &attribute);
            *out++ = attribute;
            *out++ = character;
        }
    }
    *out = 0;
}

void RestoreRect(const uint8_t* buffer) {
    int left = buffer[0], top = buffer[1], width = buffer[2], height = buffer[3];
    const uint8_t* in = buffer + 4;
    // Width and height are counts, so the ends are exclusive: columns 10 to 19 were saved as left
    // 10, width 10, and the loop stops before 20.
    for (int row = top; row < top + height; ++row) {
        for (int column = left; column < left + width; ++column) {
            // The saved attribute goes straight into textAttr while localFg and localBg keep their
            // values, so the next SetForeground or SetBackground brings the current colours back.
            door.textAttr = in[0];
            if (BiosVideo()) {
                SetCursor(row, column);
                VideoWriteCell(row, column, in[1], door.textAttr);
            } else {
                PokeCell(row, column, in[1], door.textAttr);
            }
            in += 2;
        }
    }
}

void SetBorder(uint8_t colour) {
    if (door.monochrome == 1) return;
    VideoSetBorder(colour);
}
