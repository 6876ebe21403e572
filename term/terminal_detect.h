// Which character set the caller's terminal shows, asked at the start of the
// call: UTF-8 for a VT-style or UTF-8 terminal, CP437 for a BBS terminal.
#pragma once

enum TerminalKind { kTerminalUnknown, kTerminalUtf8, kTerminalCp437 };

// A telnet terminal-type name (any case): XTERM*, VT*, LINUX, SCREEN*,
// TMUX* are UTF-8 terminals; ANSI, ANSI-BBS, SYNCTERM, PCANSI and the like
// BBS terminals; anything else is not known.
TerminalKind TerminalKindOfType(const char* name);

// A cursor position report, ESC [ row ; column R, read a byte at a time
// (numbers up to 9999); anything else starts over, an ESC at once.
struct CursorReport {
    int state;  // 0 nothing, 1 ESC, 2 the row, 3 the column, 4 complete
    int row;
    int column;
};
// Takes the next byte from the caller; a complete report takes no more.
void ReadCursorReport(CursorReport* report, int c);

// On a telnet line asks the client's terminal type, then (without a known
// one) the terminal's cursor after one multi-byte character, which moves it
// one column on a UTF-8 terminal and two on a CP437 one. At most one second
// in all; the probe is erased. A UTF-8 terminal gets UTF-8 both ways and no
// ANSI music; anything else keeps CP437.
void DetectTerminal();
