// Which descriptor is the caller's line. Kept apart from the line device so
// that the console, which must not take the caller's line for its terminal,
// can ask without reaching up to the device and its wait.
#pragma once

// The drop file hands the line: these descriptors (they may be the same)
// stand for every port from now on, not reopened and never closed.
void SerialUseDescriptors(int in, int out);
// The descriptors handed, -1 when none (COMn names the line).
int GivenLineIn();
int GivenLineOut();
bool SerialDescriptorIsSocket(int fd);

// Ports for SerialLineIs besides 0 (no line) and 1..4.
constexpr int kLineNotKnown = -1;    // any of COM1..COM4
constexpr int kLineMayBeStdio = -2;  // those, or standard input and output
// True when descriptor `fd` is, or may be, the caller's line on `port`:
// the descriptors handed, or the file COMn (else /dev/ttyS<n-1>) leads to.
bool SerialLineIs(int fd, int port);
