// SIGHUP, SIGTERM and SIGINT end the call as a lost carrier; SIGPIPE ignored;
// SIGALRM is the tick that breaks a blocked lock wait;
// SIGWINCH repaints.
#pragma once

void InstallSignalHandlers();
bool HangupSignalled();
bool ResizeSignalled();  // clears the flag
// Readable after any of those signals, until drained: every wait watches it.
int SignalWakeFd();  // -1 before InstallSignalHandlers
void DrainSignalWake();
// While armed, the calling thread is sent a signal every `periodMs` whose
// handler does not restart system calls: a blocking call (a lock wait) then
// returns EINTR that often, to look at HangupSignalled. False when no timer
// could be made (the caller then must not block).
bool ArmInterruptTick(int periodMs);
void DisarmInterruptTick();
