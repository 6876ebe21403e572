// The configuration record's reader and its check on any bytes.
#include "config/config.h"
#include "tests/fuzz/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Begin();
    fuzz::WriteFile("gb53.cfg", data, size);
    StartFailure failure{};
    if (!ReadConfig("gb53.cfg", &failure)) {
        fuzz::Check(failure.message != nullptr && failure.hint != nullptr, "a failure has texts");
        return 0;
    }
    DoorConfig& config = door.config;
    fuzz::Check(config.dropFilePath[sizeof config.dropFilePath - 1] == '\0' &&
                    config.puzzleLogPath[sizeof config.puzzleLogPath - 1] == '\0',
                "text fields end inside their widths");
    // The dictionary named by the record is not opened: it could name a
    // device that never answers.
    std::strcpy(config.dictionaryPath, "NONE");
    if (CheckConfigRecord(&failure)) {
        fuzz::Check(config.puzzleCount >= 1 && config.puzzleCount <= 25, "slots 1 to 25");
        fuzz::Check(config.minLetters < config.maxLetters && config.maxLetters <= 43,
                    "letter limits clamped");
    }
    return 0;
}
