// The local console: the 80 x 25 video array and the calls that write it,
// drawn on the door's own terminal with ncurses, the keyboard over it, and
// the speaker.
#define NCURSES_WIDECHAR 1
#include "platform/console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/clock.h"
#include "platform/console_output.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/line_identity.h"
#include "platform/signals.h"

namespace {

// Runs first whenever the console is brought up to date (the node socket
// sends its watchers the screen's changes); nullptr for none.
void (*refreshHook)() = nullptr;

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kPaintIntervalMs = 30;

// The video array: character then attribute, row by row.
uint8_t cells[kRows * kCols * 2];
int cursorRow = 0;
int cursorCol = 0;
bool cursorShown = true;
// The columns of each row changed since the last paint (first > last: none).
int dirtyFirst[kRows];
int dirtyLast[kRows];
bool anyDirty = false;
// The rows changed since the node's watchers last took them (bit n: row n).
uint32_t changedRows = 0;

// The terminal, when there is one, and the caller's port it was decided for.
SCREEN* terminalScreen = nullptr;
FILE* drawnOn = nullptr;  // the stream ncurses writes (platform/console_output)
bool decided = false;
int decidedPort = kLineNotKnown;
bool present = false;
bool virtualConsole = false;
int inputFd = -1;
int64_t lastPaint = 0;
int paintedRow = -1;
int paintedCol = -1;
bool paintedShown = false;
bool forcePaint = false;

// How attributes become curses colours: 16 foregrounds by colour, 8 with bold
// for the bright ones, or no colours at all (a monochrome console).
enum ColourScheme { kNoColours, kEightColours, kSixteenColours };
ColourScheme scheme = kNoColours;

// The extra codes ncurses gives Ctrl-Left and Ctrl-Right on this terminal.
constexpr int kMaxCtrlCodes = 3;
int ctrlLeftCodes[kMaxCtrlCodes];
int ctrlRightCodes[kMaxCtrlCodes];

// Set by a wait that found the terminal quiet: the next look for keys can
// skip asking ncurses (a system call) once.
bool quietSeen = false;

// Keys decoded from the terminal and not yet read.
constexpr int kKeyQueueSize = 64;
uint16_t keyQueue[kKeyQueueSize];
int keyHead = 0;
int keyCount = 0;

void MarkDirty(int row, int first, int last) {
    dirtyFirst[row] = std::min(dirtyFirst[row], first);
    dirtyLast[row] = std::max(dirtyLast[row], last);
    anyDirty = true;
    changedRows |= 1u << row;
}

void MarkAllDirty() {
    for (int r = 0; r < kRows; ++r) MarkDirty(r, 0, kCols - 1);
}

void MarkAllClean() {
    std::fill(std::begin(dirtyFirst), std::end(dirtyFirst), kCols);
    std::fill(std::begin(dirtyLast), std::end(dirtyLast), -1);
    anyDirty = false;
}

const bool cleanAtStart = (MarkAllClean(), true);

// PC colour number (0..7) to the curses colour of the same name.
int CursesColour(int pc) {
    static const int kMap[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return kMap[pc & 7];
}

void InitColourPairs() {
    scheme = kNoColours;
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
        scheme = kSixteenColours;
        for (int bg = 0; bg < 8; ++bg) {
            for (int fg = 0; fg < 16; ++fg) {
                init_pair(static_cast<short>(1 + bg * 16 + fg),
                          static_cast<short>(CursesColour(fg) + (fg & 8)),
                          static_cast<short>(CursesColour(bg)));
            }
        }
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        // Pair 0 cannot be defined: black on black is drawn as a blank instead.
        scheme = kEightColours;
        for (int bg = 0; bg < 8; ++bg) {
            for (int fg = 0; fg < 8; ++fg) {
                if (bg == 0 && fg == 0) continue;
                init_pair(static_cast<short>(bg * 8 + fg), static_cast<short>(CursesColour(fg)),
                          static_cast<short>(CursesColour(bg)));
            }
        }
    }
}

// One cell as curses draws it.
void CellToCurses(uint8_t character, uint8_t attribute, cchar_t* out) {
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    attr_t attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    wchar_t glyph[2] = {static_cast<wchar_t>(Cp437Glyph(character)), 0};
    switch (scheme) {
        case kSixteenColours:
            pair = static_cast<short>(1 + bg * 16 + fg);
            break;
        case kEightColours:
            if (fg & 8) attrs |= A_BOLD;
            fg &= 7;
            if (fg == 0 && bg == 0) {
                // Black on black shows nothing; dark grey on black shows grey.
                if (!(attrs & A_BOLD)) glyph[0] = L' ';
                attrs &= ~A_BOLD;
                fg = 7;
            }
            pair = static_cast<short>(bg * 8 + fg);
            break;
        case kNoColours:
            if (fg & 8) attrs |= A_BOLD;
            if (bg != 0 && (fg & 7) == 0) attrs |= A_REVERSE;
            if (bg == 0 && (fg & 7) == 0 && !(fg & 8)) glyph[0] = L' ';
            break;
    }
    setcchar(out, glyph, attrs, pair, nullptr);
}

// The stream ncurses drew on closed, and the pseudo-terminal behind it.
void CloseDrawing() {
    ConsoleOutputDeliver();
    if (drawnOn != nullptr) std::fclose(drawnOn);
    drawnOn = nullptr;
    ConsoleOutputClose();
}

// A resized terminal gets the new size and a full repaint.
void TakeResize() {
    if (!ResizeSignalled()) return;
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        ConsoleOutputTakeSize();
        resizeterm(size.ws_row, size.ws_col);
    }
    forcePaint = true;
}

void Paint() {
    if (forcePaint) {
        clearok(curscr, TRUE);
        MarkAllDirty();
        forcePaint = false;
    }
    int rows = std::min(LINES, kRows);
    int cols = std::min(COLS, kCols);
    for (int r = 0; r < rows && anyDirty; ++r) {
        int last = std::min(dirtyLast[r], cols - 1);
        for (int c = dirtyFirst[r]; c <= last; ++c) {
            const uint8_t* cell = &cells[(r * kCols + c) * 2];
            cchar_t cc;
            CellToCurses(cell[0], cell[1], &cc);
            mvwadd_wch(stdscr, r, c, &cc);
        }
    }
    MarkAllClean();
    bool shown = cursorShown && cursorRow < rows && cursorCol < cols;
    if (shown) wmove(stdscr, cursorRow, cursorCol);
    curs_set(shown ? 1 : 0);
    leaveok(stdscr, shown ? FALSE : TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    ConsoleOutputDeliver();
    paintedRow = cursorRow;
    paintedCol = cursorCol;
    paintedShown = cursorShown;
    lastPaint = MonotonicMillis();
}

bool NeedsPaint() {
    return anyDirty || forcePaint || paintedRow != cursorRow || paintedCol != cursorCol ||
           paintedShown != cursorShown;
}

// ncursesw draws code page 437 glyphs only in a UTF-8 character set.
void ChooseUtf8Ctype() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
}

// Codes for Ctrl-Left and Ctrl-Right: the terminfo names, then xterm's sequences.
void FindCtrlArrowCodes() {
    const char* leftSeqs[] = {tigetstr("kLFT5"), "\x1b[1;5D",
                              "\x1b"
                              "Od"};
    const char* rightSeqs[] = {tigetstr("kRIT5"), "\x1b[1;5C",
                               "\x1b"
                               "Oc"};
    for (int i = 0; i < kMaxCtrlCodes; ++i) {
        ctrlLeftCodes[i] = ctrlRightCodes[i] = -1;
        const char* l = leftSeqs[i];
        const char* r = rightSeqs[i];
        if (l != nullptr && l != reinterpret_cast<char*>(-1)) {
            int code = key_defined(l);
            if (code == 0) {
                code = KEY_MAX + 1 + i;
                define_key(l, code);
            }
            if (code > 0) ctrlLeftCodes[i] = code;
        }
        if (r != nullptr && r != reinterpret_cast<char*>(-1)) {
            int code = key_defined(r);
            if (code == 0) {
                code = KEY_MAX + 1 + kMaxCtrlCodes + i;
                define_key(r, code);
            }
            if (code > 0) ctrlRightCodes[i] = code;
        }
    }
}

bool IsOneOf(int code, const int* codes) {
    for (int i = 0; i < kMaxCtrlCodes; ++i) {
        if (codes[i] == code) return true;
    }
    return false;
}

uint16_t MapFunctionKey(int key) {
    if (key >= KEY_F(1) && key <= KEY_F(10))
        return static_cast<uint16_t>(kKeyF1 + ((key - KEY_F(1)) << 8));
    if (key == KEY_F(11)) return kKeyF11;
    if (key == KEY_F(12)) return kKeyF12;
    if (IsOneOf(key, ctrlLeftCodes)) return kKeyCtrlLeft;
    if (IsOneOf(key, ctrlRightCodes)) return kKeyCtrlRight;
    switch (key) {
        case KEY_LEFT:
            return kKeyLeft;
        case KEY_RIGHT:
            return kKeyRight;
        case KEY_UP:
            return kKeyUp;
        case KEY_DOWN:
            return kKeyDown;
        case KEY_HOME:
            return kKeyHome;
        case KEY_END:
            return kKeyEnd;
        case KEY_PPAGE:
            return kKeyPageUp;
        case KEY_NPAGE:
            return kKeyPageDown;
        case KEY_IC:
            return kKeyInsert;
        case KEY_DC:
            return kKeyDelete;
        case KEY_BACKSPACE:
            return kKeyBackspace;
        case KEY_ENTER:
            return kKeyEnter;
        case KEY_RESIZE:
            forcePaint = true;
            return 0;
        default:
            return 0;
    }
}

uint16_t MapCharacter(wint_t ch) {
    switch (ch) {
        case 27:
            return kKeyEsc;
        case 13:
        case 10:
            return kKeyEnter;
        case 8:
        case 127:
            return kKeyBackspace;
        case 9:
            return kKeyTab;
        default:
            break;
    }
    if (ch < 127) return static_cast<uint16_t>(ch);
    int byte = Cp437FromUnicode(static_cast<char32_t>(ch));
    return byte < 0 ? 0 : static_cast<uint16_t>(byte);
}

void PushKey(uint16_t code) {
    if (code == 0 || keyCount == kKeyQueueSize) return;
    keyQueue[(keyHead + keyCount) % kKeyQueueSize] = code;
    ++keyCount;
}

// Takes every key ncurses has decoded into the queue.
void CollectKeys() {
    if (!present) return;
    wint_t ch;
    int kind;
    while ((kind = wget_wch(stdscr, &ch)) != ERR) {
        PushKey(kind == KEY_CODE_YES ? MapFunctionKey(static_cast<int>(ch)) : MapCharacter(ch));
    }
}

// One glyph in UTF-8.
void AppendUtf8(std::string* out, char32_t glyph) {
    if (glyph < 0x80) {
        out->push_back(static_cast<char>(glyph));
    } else if (glyph < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (glyph >> 6)));
        out->push_back(static_cast<char>(0x80 | (glyph & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (glyph >> 12)));
        out->push_back(static_cast<char>(0x80 | ((glyph >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (glyph & 0x3F)));
    }
}

// An attribute as an ANSI colour sequence (PC and ANSI order their colours
// differently).
std::string AnsiColours(uint8_t attribute) {
    static const char kAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    std::string sgr = "\x1b[0;3";
    sgr += kAnsi[attribute & 7];
    sgr += ";4";
    sgr += kAnsi[(attribute >> 4) & 7];
    if (attribute & 0x08) sgr += ";1";
    if (attribute & 0x80) sgr += ";5";
    return sgr + "m";
}

// The rows from the first to the last that hold anything, in their colours
// when the terminal has them.
void WriteScreenText() {
    bool colours = scheme != kNoColours;
    std::string out;
    int first = -1;
    int last = -1;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            uint8_t ch = cells[(r * kCols + c) * 2];
            if (ch != 0 && ch != ' ') {
                if (first < 0) first = r;
                last = r;
            }
        }
    }
    for (int r = first; r >= 0 && r <= last; ++r) {
        int end = kCols;
        while (end > 0 &&
               (cells[(r * kCols + end - 1) * 2] == 0 || cells[(r * kCols + end - 1) * 2] == ' ')) {
            --end;
        }
        int shownAttribute = -1;
        for (int c = 0; c < end; ++c) {
            uint8_t ch = cells[(r * kCols + c) * 2];
            uint8_t attribute = cells[(r * kCols + c) * 2 + 1];
            if (colours && attribute != shownAttribute) {
                out += AnsiColours(attribute);
                shownAttribute = attribute;
            }
            AppendUtf8(&out, ch == 0 ? U' ' : Cp437Glyph(ch));
        }
        if (colours && shownAttribute >= 0) out += "\x1b[0m";
        out += "\n";
    }
    ConsoleWriteWaiting(STDOUT_FILENO, out.data(), out.size());
}

}  // namespace

void ConsoleStart(int port) {
    if (decided) return;
    decided = true;
    decidedPort = port;
    InstallSignalHandlers();  // before ncurses, so that ours handle SIGWINCH and SIGINT
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
    if (SerialLineIs(STDIN_FILENO, port) || SerialLineIs(STDOUT_FILENO, port)) return;
    ChooseUtf8Ctype();
    int drawFd = ConsoleOutputOpen(STDOUT_FILENO);
    drawnOn = drawFd >= 0 ? fdopen(drawFd, "w") : nullptr;
    if (drawnOn == nullptr && drawFd >= 0) {
        close(drawFd);
        ConsoleOutputClose();
    }
    terminalScreen = newterm(nullptr, drawnOn != nullptr ? drawnOn : stdout, stdin);
    if (terminalScreen == nullptr) {
        CloseDrawing();
        return;
    }
    set_term(terminalScreen);
    present = true;
    inputFd = STDIN_FILENO;
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    typeahead(-1);
    InitColourPairs();
    FindCtrlArrowCodes();
    ConsoleOutputTakeModes();
    ConsoleOutputDeliver();
    int kbType = 0;
    virtualConsole = ioctl(inputFd, KDGKBTYPE, &kbType) == 0;
    forcePaint = true;
    std::atexit(ConsoleStop);
}

void ConsoleStop() {
    if (!present) return;
    SpeakerOff();
    Paint();
    const char* leaveFullScreen = tigetstr("rmcup");
    bool screenLost = leaveFullScreen != nullptr &&
                      leaveFullScreen != reinterpret_cast<char*>(-1) && *leaveFullScreen != '\0';
    endwin();
    ConsoleOutputDeliver();
    ConsoleOutputTakeModes();
    delscreen(terminalScreen);
    terminalScreen = nullptr;
    CloseDrawing();
    present = false;
    inputFd = -1;
    if (screenLost) WriteScreenText();
}

bool ConsolePresent() {
    return present;
}

bool ConsoleDecided() {
    return decided;
}

void ConsoleReportError(const char* text) {
    if (present || SerialLineIs(STDERR_FILENO, decidedPort)) return;
    std::string out;
    for (const char* c = text; *c; ++c) {
        uint8_t byte = static_cast<uint8_t>(*c);
        AppendUtf8(&out, byte < 0x80 ? byte : Cp437Glyph(byte));
    }
    ConsoleWriteWaiting(STDERR_FILENO, out.data(), out.size());
}

void ConsoleInputGone() {
    // The terminal went away: nothing more is read from it or drawn on it.
    if (!present) return;
    present = false;
    inputFd = -1;
    keyCount = 0;
}

void ConsoleSuspend() {
    if (!present) return;
    SpeakerOff();
    Paint();
    def_prog_mode();
    endwin();
    ConsoleOutputDeliver();
    ConsoleOutputTakeModes();
}

void ConsoleResume() {
    if (!present) return;
    reset_prog_mode();
    ConsoleOutputTakeModes();
    TakeResize();  // the terminal may have been resized while it was away
    forcePaint = true;
    Paint();
}

void SetConsoleRefreshHook(void (*hook)()) {
    refreshHook = hook;
}

void ConsoleRefresh() {
    if (refreshHook != nullptr) refreshHook();
    if (!present) return;
    TakeResize();
    if (NeedsPaint()) Paint();
}

void ConsoleRefreshIfDue() {
    if (refreshHook != nullptr) refreshHook();
    if (!present) return;
    TakeResize();
    if (NeedsPaint() && MonotonicMillis() - lastPaint >= kPaintIntervalMs) Paint();
}

int ConsoleInputFd() {
    return present ? inputFd : -1;
}

uint8_t* VideoArray() {
    return cells;
}

void VideoSetMode(int) {
    for (int i = 0; i < kRows * kCols; ++i) {
        cells[i * 2] = ' ';
        cells[i * 2 + 1] = 0x07;
    }
    cursorRow = cursorCol = 0;
    MarkAllDirty();
}

int VideoGetMode() {
    return present && scheme == kNoColours ? 7 : 3;
}

void VideoSetCursor(int row, int column) {
    cursorRow = std::clamp(row, 0, kRows - 1);
    cursorCol = std::clamp(column, 0, kCols - 1);
}

void VideoGetCursor(int* row, int* column) {
    *row = cursorRow;
    *column = cursorCol;
}

void VideoSetCursorShape(int start, int end) {
    // Start line above the end line, or bit 5 of the start, hides the cursor.
    cursorShown = !(start & 0x20) && start <= end;
}

void VideoWriteCell(int row, int column, uint8_t character, uint8_t attribute) {
    if (row < 0 || row >= kRows || column < 0 || column >= kCols) return;
    uint8_t* cell = &cells[(row * kCols + column) * 2];
    if (cell[0] == character && cell[1] == attribute) return;
    cell[0] = character;
    cell[1] = attribute;
    MarkDirty(row, column, column);
}

void VideoReadCell(int row, int column, uint8_t* character, uint8_t* attribute) {
    row = std::clamp(row, 0, kRows - 1);
    column = std::clamp(column, 0, kCols - 1);
    const uint8_t* cell = &cells[(row * kCols + column) * 2];
    *character = cell[0];
    *attribute = cell[1];
}

void VideoScrollUp(int top, int bottom, int lines, uint8_t attribute) {
    top = std::clamp(top, 0, kRows - 1);
    bottom = std::clamp(bottom, 0, kRows - 1);
    if (bottom < top) return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    for (int r = top; r <= bottom; ++r) {
        uint8_t* dest = &cells[r * kCols * 2];
        if (r + lines <= bottom) {
            std::memcpy(dest, &cells[(r + lines) * kCols * 2], kCols * 2);
        } else {
            for (int c = 0; c < kCols; ++c) {
                dest[c * 2] = ' ';
                dest[c * 2 + 1] = attribute;
            }
        }
        MarkDirty(r, 0, kCols - 1);
    }
}

void VideoSetBorder(uint8_t) {
    // A terminal has no border to colour.
}

void VideoTouched() {
    MarkAllDirty();
}

void VideoTouchedAt(int row, int column) {
    if (row < 0 || row >= kRows || column < 0 || column >= kCols) return;
    MarkDirty(row, column, column);
}

uint32_t VideoTakeChangedRows() {
    uint32_t rows = changedRows;
    changedRows = 0;
    return rows;
}

bool VideoCursorShown() {
    return cursorShown;
}

void ConsolePushKey(uint16_t code) {
    PushKey(code);
}

bool KeyWaiting() {
    if (quietSeen) {
        quietSeen = false;
    } else {
        CollectKeys();
    }
    return keyCount > 0;
}

void DropWaitingKeys() {
    quietSeen = false;
    CollectKeys();
    keyCount = 0;
}

void ConsoleSawQuiet() {
    quietSeen = present;
}

uint16_t TakeKeyCode() {
    uint16_t code = keyQueue[keyHead];
    keyHead = (keyHead + 1) % kKeyQueueSize;
    --keyCount;
    return code;
}

void SpeakerOn(unsigned frequency) {
    if (!present || !virtualConsole || frequency == 0) return;
    ioctl(inputFd, KIOCSOUND, static_cast<int>(1193180 / frequency));
}

void SpeakerOff() {
    if (!present || !virtualConsole) return;
    ioctl(inputFd, KIOCSOUND, 0);
}

void ConsoleBeep() {
    if (!present) return;
    beep();
    ConsoleOutputDeliver();
}
