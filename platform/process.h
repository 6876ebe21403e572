// Running a program on the local console and waiting for it (the sysop's
// shell).
#pragma once

// The error code for "not enough memory" (the codes are the ones the door
// reports: 2 not found, 5 no access, 11 bad format, 12 no memory).
constexpr int kNoMemoryError = 12;

// Runs `command` without arguments on the local console, after writing
// `banner` there, and waits for it to end. The console must already be handed
// back (ConsoleSuspend). Gives 0 when it ran, kNoMemoryError when there was
// no memory to start it, another of those error codes when it could not be
// started, and 1 without a local console.
int RunProgram(const char* command, const char* banner);

// Whether a process of that id is running (a zombie, dead but not yet
// reaped, is not).
bool ProcessRunning(long pid);
