// The drop-file readers and the rules they share (lines, numbers, the
// speed rule, local calls, the port check). Each reader fills the caller's
// fields of `door` and returns nullptr, or its "Error In" message.
#pragma once
#include <cstddef>

constexpr int kMaxDropLines = 52;  // DOOR.SYS indexes the most lines

// Text drop files: `buffer` holds `length` bytes plus a NUL after them and is
// split in place; lines past the end of the file read as "".
struct DropLines {
    const char* line[kMaxDropLines + 1];  // 1-based
    int count;                            // lines the file holds, up to those wanted
};
void SplitDropLines(char* buffer, long length, int wanted, DropLines* lines);
// Character `position` (from 1) of a line, or 0 past its end.
char DropChar(const char* line, int position);
// Decimal text after leading blanks; a text not starting with digits gives 0.
long DropNumber(const char* text);
float DropMinutes(const char* text);

// Drop-file text the door shows or stores: at most `width` bytes of `text`
// into `out` (width + 1 bytes), each control byte (below 32, and 127) made a
// blank so that a caller's name cannot drive a terminal that shows it; code
// page 437 bytes 128 to 255 stay.
void CopyDropText(char* out, const char* text, size_t width);
// callerName = the first `width` characters of `text` (at most 25).
void SetCallerName(const char* text, size_t width);
// The speed as the drop file gives it: speedText = the first 7 characters
// of `text`.
void SetSpeedText(const char* text);
// Then: `fullSpeed` ("115200", or PCBOARD.SYS's "11520") becomes
// "1152", portSpeed its value, then a locked speed replaces both.
void FinishSpeedRule(const char* fullSpeed, bool applyLockedSpeed);
void MarkLocalCall();
// comPort outside 0..4, or 0 without a "Local" speed.
bool PortCheckFails();

const char* ReadDorinfo(char* buffer, long length);
const char* ReadPcboard(const char* buffer);  // at least kPcboardSize bytes
const char* ReadLastus(int handle);           // reads and closes the file
const char* ReadDoorSys(char* buffer, long length);
const char* ReadSfdoors(char* buffer, long length);
const char* ReadChainTxt(char* buffer, long length);
const char* ReadCallinfo(char* buffer, long length);
// Also sets lineHandle: the line the BBS hands over.
const char* ReadDoor32(char* buffer, long length);

constexpr long kPcboardSize = 128;
constexpr long kLastusSize = 1083;
