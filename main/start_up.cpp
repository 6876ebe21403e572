// The start-up steps that report what stops a call: each reader hands its
// failure up to here, where it is shown, logged and ends the program.
#include "main/start_up.h"

#include <cstdlib>

#include "comm/serial_port.h"
#include "config/config.h"
#include "config/later_settings.h"
#include "dropfile/drop_file.h"
#include "game/spell_checker.h"
#include "log/activity_log.h"
#include "state/door_state.h"
#include "term/fatal_error.h"

namespace {

[[noreturn]] void FailStart(const StartFailure& failure) {
    FatalError(failure.message, failure.hint);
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
    if (door.config.spellCheckerOn == 1 && !DictionaryIsSound(door.config.dictionaryPath))
        FailStart(StartFailure{"Difficulties With Dictionary!", "Please Fix It", nullptr});
}

void LoadDropFile() {
    StartFailure failure;
    if (!ReadDropFile(&failure)) FailStart(failure);
}
