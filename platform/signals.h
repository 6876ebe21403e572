// SIGHUP, SIGTERM and SIGINT end the call as a lost carrier; SIGPIPE ignored;
// SIGWINCH repaints.
#pragma once

void InstallSignalHandlers();
bool HangupSignalled();
bool ResizeSignalled();  // clears the flag
// Readable after any of those signals, until drained: every wait watches it.
int SignalWakeFd();  // -1 before InstallSignalHandlers
void DrainSignalWake();
