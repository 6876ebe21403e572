// The local console: the 80 x 25 video array drawn with ncurses, the
// keyboard, and the speaker.
#pragma once
#include <cstdint>

// Decides once whether there is a console: ncurses starts when stdin and
// stdout are a terminal that is not the caller's line on `port` (0: a local
// call, nothing is; kLineNotKnown or kLineMayBeStdio before the drop file
// has told, see SerialLineIs). Installs the signal handlers first and stops
// the console at exit.
void ConsoleStart(int port);
bool ConsoleDecided();
// Without a console, `text` (code page 437, shown in UTF-8) goes to standard
// error, which BBS software logs, unless that is the caller's line too.
void ConsoleReportError(const char* text);
// Gives the terminal back. A terminal with a full-screen mode of its own
// loses the door's screen then, so its text is written again below the
// shell's, in its colours: the last message (an error, the reason the call
// ended) stays readable as it does on a PC.
void ConsoleStop();
bool ConsolePresent();
// The wait found no input on the terminal: the next KeyWaiting need not look.
void ConsoleSawQuiet();
// The terminal hung up: from now on there is no console.
void ConsoleInputGone();
// Hands the terminal back (shell) and takes it again.
void ConsoleSuspend();
void ConsoleResume();
// Runs first in each refresh below, with or without a console: the node
// socket sends its watchers the screen's changes (it sits above the console,
// so it hooks in rather than being called); nullptr for none.
void SetConsoleRefreshHook(void (*hook)());
// Paints the array's changes now.
void ConsoleRefresh();
// Paints when the array changed and 30 ms have passed since the last paint.
void ConsoleRefreshIfDue();
int ConsoleInputFd();  // -1 without a console

// The video array: its mode, cursor, cells, scrolling and border.
uint8_t* VideoArray();
void VideoSetMode(int mode);
int VideoGetMode();  // 7 without colours, else 3
void VideoSetCursor(int row, int column);
void VideoGetCursor(int* row, int* column);
void VideoSetCursorShape(int start, int end);
void VideoWriteCell(int row, int column, uint8_t character, uint8_t attribute);
void VideoReadCell(int row, int column, uint8_t* character, uint8_t* attribute);
void VideoScrollUp(int top, int bottom, int lines, uint8_t attribute);
void VideoSetBorder(uint8_t colour);
// Marks the array changed after direct writes into VideoArray().
void VideoTouched();
// The same for the one cell written (the next paint draws only what changed).
void VideoTouchedAt(int row, int column);
// The rows changed since the last call (bit n: row n), for the node's
// watchers; apart from the console's own paint marks.
uint32_t VideoTakeChangedRows();
bool VideoCursorShown();

// The keyboard: 16-bit codes, scan code high, character low (platform/keys.h).
bool KeyWaiting();
// The next key; only when KeyWaiting() (platform/wait.h waits for one).
uint16_t TakeKeyCode();
// Throws away every key typed so far.
void DropWaitingKeys();
// A key from elsewhere (a watching sysop) joins the keyboard's queue.
void ConsolePushKey(uint16_t code);

// PC speaker: a tone on a virtual console, silent elsewhere.
void SpeakerOn(unsigned frequency);
void SpeakerOff();
void ConsoleBeep();
