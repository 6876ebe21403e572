// The caller's line on Linux: the device behind COMn, its termios settings
// and modem lines, writes, and the reader thread that takes each byte as it
// arrives.
#pragma once
#include <cstddef>
#include <cstdint>

// Opens port n (1..4) once: the device named COMn in the working directory
// (a link to /dev/fd/N or /proc/self/fd/N is the inherited descriptor N,
// used as it is), else /dev/ttyS<n-1>. False when it cannot be opened.
bool SerialOpen(int port);
// The drop file hands the line: these descriptors (they may be the same)
// stand for every port from now on, not reopened and never closed.
void SerialUseDescriptors(int in, int out);
bool SerialDescriptorOpen(int fd);
bool SerialDescriptorIsSocket(int fd);
// The line speaks telnet (decoded as it arrives, 255 doubled as it goes);
// `negotiate`: the first settings also ask for character mode.
void SerialUseTelnet(bool negotiate);
bool SerialSpeaksTelnet();
// On a telnet line: asks the client for its terminal type (once).
void SerialAskTerminalType();
// The answer: 1 with its name in `name`, 0 still waiting, -1 refused, never
// asked, or no telnet.
int SerialTerminalType(char* name, size_t size);
// The caller's terminal speaks UTF-8: what he types is decoded to CP437 bytes
// on the way in (the sender encodes what goes out, see SerialUsesUtf8).
void SerialUseUtf8(bool on);
bool SerialUsesUtf8();

// Ports for SerialLineIs besides 0 (no line) and 1..4.
constexpr int kLineNotKnown = -1;    // any of COM1..COM4
constexpr int kLineMayBeStdio = -2;  // those, or standard input and output
// True when descriptor `fd` is, or may be, the caller's line on `port`:
// the descriptors handed, or the file COMn (else /dev/ttyS<n-1>) leads to.
bool SerialLineIs(int fd, int port);
bool SerialIsOpen();
// Raw line: `speed` in bit/s (0 keeps the device's), 8N1 or 7E1, HUPCL off;
// the kernel's XON/XOFF on output (`xonOutput`: the caller's XOFF holds what
// we send) and on input (`xonInput`: the kernel sends XOFF when full).
void SerialConfigure(long speed, bool sevenEven, bool xonOutput, bool xonInput);
// Stops the reader, puts back the settings found at open (HUPCL still off)
// and gives the device back; DTR stays up.
void SerialClose();

// DCD where the device has modem lines, else "the other end is connected".
bool SerialCarrier();
// CTS where the device has modem lines, else always on.
bool SerialClearToSend();
bool SerialHasModemLines();
// The line was found gone (no system call).
bool SerialLost();

// Writes as much of `data` as the device takes within `timeoutMs`: bytes
// written (0 on time-out), or -1 when the line is gone.
long SerialWrite(const void* data, size_t length, int timeoutMs);
// One byte now, without waiting (the XOFF sent from the reader thread).
void SerialWriteNow(uint8_t byte);
// Write system calls made so far.
long SerialWriteCalls();
// Reads what is waiting without blocking: bytes read, 0 none, -1 line gone.
long SerialReadNow(void* buffer, size_t size);
// Waits up to `timeoutMs` for the kernel's output queue to empty; false when
// it does not, or has not shrunk for five seconds.
bool SerialDrain(int timeoutMs);
void SerialDiscardInput();
void SerialDiscardOutput();

// The reader thread runs `receive` for every byte from the line, and then
// wakes the main line (WaitForInput and SerialWaitNews).
void SerialStartReader(void (*receive)(uint8_t byte));
void SerialStopReader();
bool SerialReaderRunning();
// The main line found its ring empty: WaitForInput stops waking for it
// until the reader stores again.
void SerialWakeClear();
// Wakes WaitForInput as if a byte had arrived.
void SerialWakeSet();
// Without a reader thread: WaitForInput wakes when the device is readable.
void SerialWakeOnDevice();
// Waits at most `timeoutMs` for news from the reader thread (a byte, the
// line gone).
void SerialWaitNews(int timeoutMs);
