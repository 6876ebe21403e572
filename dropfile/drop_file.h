// The caller's information from the BBS's drop file.
#pragma once

#include "term/fatal_error.h"

// The reader: 1 with the caller's fields set, or 0 with the failure to
// report. LoadDropFile reports it with FatalError and ends the program with
// exit status 1.
int ReadDropFile(StartFailure* failure);
void LoadDropFile();
// Adds `minutes` (the sysop's chat and shell) to the time credit PCBOARD.SYS
// (dropFilePath) carries back to the BBS, and logs them; a file too short
// for the credit is written back unchanged.
void WritePcboardTimeCredit(double minutes);
