// The one line that says a save failed, and its log line.
#include "term/save_failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "log/activity_log.h"
#include "state/door_state.h"
#include "term/colours.h"
#include "term/output.h"

namespace {
int reported = 0;
}  // namespace

int SaveFailuresReported() {
    return reported;
}

void ReportSaveFailure(const char* what, const char* file, int error) {
    reported++;
    int saved = errno;  // the caller may still want it
    const char* reason = error != 0 ? std::strerror(error) : "write failed";
    char logLine[kLogLineSize];
    std::snprintf(logLine, sizeof logLine, "\t\t\tCould not write %s: %s\n", file, reason);
    LogWrite(logLine);
    char line[96];
    int length = std::snprintf(line, sizeof line, "%.30s: NOT saved (%.36s)", what, reason);
    // ANSI: centred on column 40 of row 22; the text modes: a line of its own.
    if (AnsiMode()) {
        GotoXY(22, 40 - length / 2);
        PutText(line, kAtCursor, Bright(kRed));
    } else {
        PutText(line, kCentredLine, Bright(kRed));
    }
    errno = saved;
}

void TellSaveLoss(const SaveLoss& loss) {
    if (loss.what != nullptr) ReportSaveFailure(loss.what, loss.file, loss.error);
}
