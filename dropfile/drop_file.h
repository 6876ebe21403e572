// The caller's information from the BBS's drop file.
#pragma once

#include "state/start_failure.h"

// The reader: 1 with the caller's fields set, or 0 with the failure to
// report (main/start_up shows it).
int ReadDropFile(StartFailure* failure);
// Adds `minutes` (the sysop's chat and shell) to the time credit PCBOARD.SYS
// (dropFilePath) carries back to the BBS, and logs them; a file too short
// for the credit is written back unchanged.
void WritePcboardTimeCredit(double minutes);
