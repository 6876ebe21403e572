// The one blocking wait, on the console, the caller's line and further
// descriptors, and the wait for a local key.
#pragma once
#include <cstdint>

// Runs before every wait below and before the shell (the caller's line
// sends what it holds); nullptr for none.
void SetWaitHook(void (*hook)());
void RunWaitHook();

constexpr int64_t kNoDeadline = -1;
// Milliseconds until just past the next whole second of the clock: the
// longest any wait sleeps, since the clocks, warnings and limits the door
// shows all move in whole seconds.
int MillisToNextSecond();
// Brings the console up to date, then blocks until the console or the
// caller's line has input, a signal came, a further descriptor (below) is
// ready, something of theirs is due, the next whole second of the clock, or
// `untilMs` (MonotonicMillis) when sooner.
void WaitForInput(int64_t untilMs = kNoDeadline);
// The same wait, but input does not end it: for Delay.
void WaitUntil(int64_t untilMs);
// The descriptor that becomes readable when the caller's line has input (or
// -1 for none); the line's driver sets it, and must drain it once the input
// it signalled is taken, or every wait would end at once.
void SetLineWakeFd(int fd);

// Further descriptors WaitForInput watches (the node's socket and its
// watchers; Delay's WaitUntil leaves them be). `ready` runs from inside the
// wait, which then ends, with what the descriptor became: readable, writable
// (when asked for) or hung up.
constexpr int kWaitReadable = 1;
constexpr int kWaitWritable = 2;
constexpr int kWaitHangup = 4;
// False when the table is full.
bool WaitAddFd(int fd, bool wantWrite, void (*ready)(int fd, int events));
void WaitChangeFd(int fd, bool wantWrite);
void WaitRemoveFd(int fd);
// Asked before each wait: milliseconds until something of the caller's is
// due (a coalesced screen update), or -1 for nothing.
void SetWaitDueHook(int (*millisUntilDue)());

// The next local key (platform/keys.h), waiting until one comes; 0 when
// there is no console.
uint16_t ReadKeyCode();
