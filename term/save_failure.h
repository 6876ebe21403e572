// A write to a shared file that failed: what was not saved, told in one
// line to the caller and the console, and the file and error logged.
#pragma once

// `what` names what the caller loses ("Your new puzzle"); `error` is errno.
void ReportSaveFailure(const char* what, const char* file, int error);
// How many failures have been reported in this call.
int SaveFailuresReported();
