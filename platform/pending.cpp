// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/signals.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

// Answers the clock, console, keyboard and signal calls as if no console were attached: queries
// give fixed values and actions return at once. Only the wall clock is real, and the cell array is
// the only storage, untouched by the other functions here. No call depends on an earlier one.
int32_t NowSeconds() { return static_cast<int32_t>(std::time(nullptr)); }
int64_t MonotonicMillis() { return 0; }
void LocalTime(int32_t seconds, struct tm* out) { }
size_t FormatLocalTime(char* buffer, size_t size, const char* format, int32_t seconds) { return 0; }
void WaitForInput(int milliseconds) { }
void SetLineWakeFd(int fd) { }
void ConsoleStart() { }
void ConsoleStop() { }
// RunProgram tests this first, so false makes it return 1 before it writes the banner or forks.
bool ConsolePresent() { return false; }
void ConsoleSuspend() { }
void ConsoleResume() { }
void ConsoleRefresh() { }
void ConsoleRefreshIfDue() { }
int ConsoleInputFd() { return -1; }
// Static storage starts zeroed and outlives the call: each caller shares the same 4000 bytes and
// must not free them.
uint8_t* VideoArray() { static uint8_t cells[4000]; return cells; }
void VideoSetMode(int mode) { }
int VideoGetMode() { return 0; }
void VideoSetCursor(int row, int column) { }
void VideoGetCursor(int* row, int* column) { }
void VideoSetCursorShape(int start, int end) { }
void VideoWriteCell(int row, int column, uint8_t character, uint8_t attribute) { }
// Neither output is written, so the caller's variables keep what they held.
void VideoReadCell(int row, int column, uint8_t* character, uint8_t* attribute) { }
void VideoScrollUp(int top, int bottom, int lines, uint8_t attribute) { }
void VideoSetBorder(uint8_t colour) { }
void VideoTouched() { }
bool KeyWaiting() { return false; }
uint16_t ReadKeyCode() { return 0; }
void SpeakerOn(unsigned frequency) { }
void SpeakerOff() { }
void ConsoleBeep() { }
void InstallSignalHandlers() { }
bool HangupSignalled() { return false; }
bool ResizeSignalled() { return false; }
