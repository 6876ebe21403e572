// The start-up steps that report what stops a call: each reader hands its
// failure up to here, where it is shown, logged and ends the program.
#include "main/start_up.h"

#include <cstdio>
#include <cstdlib>

#include "comm/serial_port.h"
#include "config/config.h"
#include "config/later_settings.h"
#include "dropfile/drop_file.h"
#include "game/spell_checker.h"
#include "log/activity_log.h"
#include "platform/console.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "term/fatal_error.h"

namespace {

[[noreturn]] void FailStart(const StartFailure& failure) {
    FatalError(failure.message, failure.hint, failure.detail);
    // Headless, FatalError has logged it; with a console the log is told too.
    if (ConsolePresent() && ConfigLoaded())
        LogStartUpError(failure.message, failure.hint, failure.detail);
    if (failure.logLine != nullptr) LogBeforeStart(failure.logLine);
    std::exit(1);
}

}  // namespace

void LoadConfig(const char* path) {
    StartFailure failure;
    if (!ReadConfig(path, &failure)) FailStart(failure);
    if (!ReadLaterSettings(path, &failure)) FailStart(failure);
    for (int i = 0; i < 4; ++i) SetPortIrq(i, door.config.comIrq[i]);
}

void CheckConfig() {
    StartFailure failure;
    if (!CheckConfigRecord(&failure)) FailStart(failure);
    // An index pointing outside the file would refuse every word later.
    if (door.config.spellCheckerOn != 1) return;
    const char* fault = DictionaryFault(door.config.dictionaryPath);
    if (fault == nullptr) return;
    char resolved[kStartDetailSize - 120];
    ResolvePath(door.config.dictionaryPath, resolved, sizeof resolved);
    static char detail[kStartDetailSize];
    std::snprintf(detail, sizeof detail, "dictionaryPath %s: %s", resolved, fault);
    FailStart(StartFailure{"Difficulties With Dictionary!", "Please Fix It", nullptr, detail});
}

void LoadDropFile() {
    StartFailure failure;
    if (!ReadDropFile(&failure)) FailStart(failure);
}
