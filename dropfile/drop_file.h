// The caller's information from the BBS's drop file.
#pragma once

#include "main/fatal_error.h"

// The reader: 1 with the caller's fields set, or 0 with the failure to
// report. LoadDropFile reports it with FatalError and ends the program with
// exit status 1.
int ReadDropFile(StartFailure* failure);
void LoadDropFile();
