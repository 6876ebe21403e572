// The start-up steps that report what stops a call: the configuration read
// and checked, with the ports' IRQs and the dictionary it names, and the
// drop file. Each failure is shown with FatalError and ends the program
// with exit status 1; the readers below (config/, dropfile/) only hand it up.
#pragma once

// ReadConfig and the later settings beside it, then the ports' IRQs from the
// record.
void LoadConfig(const char* path);
// CheckConfigRecord, then the dictionary's header and index when the record
// names one (spell checking on).
void CheckConfig();
// ReadDropFile.
void LoadDropFile();
