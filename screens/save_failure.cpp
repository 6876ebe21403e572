// The one line that says a save failed, and its log line.
#include "screens/save_failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "log/activity_log.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/colours.h"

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
    std::snprintf(line, sizeof line, "%.30s: NOT saved (%.36s)", what, reason);
    SayCentredOn(22, 40, line, Bright(kRed));
    errno = saved;
}
