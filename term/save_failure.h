// A write to a shared file that failed: what was not saved, told in one
// line to the caller and the console, and the file and error logged.
#pragma once

#include "state/save_loss.h"

// `what` names what the caller loses ("Your new puzzle"); `error` is errno.
void ReportSaveFailure(const char* what, const char* file, int error);
// How many failures have been reported in this call.
int SaveFailuresReported();
// ReportSaveFailure of what a store gave back; nothing when all was saved.
void TellSaveLoss(const SaveLoss& loss);
