// SIGHUP, SIGTERM and SIGINT end the call as a lost carrier; SIGPIPE ignored;
// SIGWINCH repaints.
#pragma once

void InstallSignalHandlers();
bool HangupSignalled();
bool ResizeSignalled();  // clears the flag
