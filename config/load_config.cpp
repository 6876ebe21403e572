// Loading the configuration record: read, upgrade of 5.0 to 5.2 records in
// place, validation, port masks, BBS type, dictionary check and clamps.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "comm/serial_port.h"
#include "config/config.h"
#include "game/spell_checker.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "term/fatal_error.h"

const char kConfigHeader[26] = "Gibbetron Version 5.3!\r\n\x1a";

namespace {

bool configLoaded = false;
constexpr int kVersionDigit = 20;

// The header with another minor version digit.
bool HeaderIs(const DoorConfig& config, char digit) {
    char expected[sizeof kConfigHeader];
    std::memcpy(expected, kConfigHeader, sizeof expected);
    expected[kVersionDigit] = digit;
    return std::memcmp(config.header, expected, sizeof expected) == 0;
}

int Fails(StartFailure* failure, const char* message, const char* hint) {
    *failure = StartFailure{message, hint, nullptr};
    return 0;
}

void SetNone(char* field, size_t width) {
    std::memset(field, 0, width);
    std::memcpy(field, "NONE", 4);
}

// A record of any bytes must not lead a reader past a field: every text
// field ends inside its width.
void TerminateTextFields(DoorConfig* config) {
    char* fields[] = {config->dropFilePath,     config->sysopName,      config->bulletinPath,
                      config->ansiBulletinPath, config->logPath,        config->bbsName,
                      config->dictionaryPath,   config->extraWordsPath, config->failedWordsPath,
                      config->puzzleLogPath};
    size_t widths[] = {sizeof config->dropFilePath,    sizeof config->sysopName,
                       sizeof config->bulletinPath,    sizeof config->ansiBulletinPath,
                       sizeof config->logPath,         sizeof config->bbsName,
                       sizeof config->dictionaryPath,  sizeof config->extraWordsPath,
                       sizeof config->failedWordsPath, sizeof config->puzzleLogPath};
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) fields[i][widths[i] - 1] = '\0';
}

void UpperCaseAscii(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

}  // namespace

void FillConfig50Additions(DoorConfig* config) {
    const uint8_t defaults[4] = {4, 3, 4, 3};
    std::memcpy(config->comIrq, defaults, sizeof defaults);
    SetNone(config->failedWordsPath, sizeof config->failedWordsPath);
    SetNone(config->puzzleLogPath, sizeof config->puzzleLogPath);
}

int ReadConfig(const char* path, StartFailure* failure) {
    DoorConfig& config = door.config;
    int handle = FileOpen(path, kFileReadWriteCreate);
    config.header[0] = '\0';
    long n = handle == -1 ? -1 : FileRead(handle, &config, kConfigSize);

    if (n == 0) {
        FileClose(handle);
        FileDelete(path);
        std::snprintf(door.scratchText, sizeof door.scratchText,
                      "Configuration File '%.48s' Not Found.", path);
        return Fails(failure, door.scratchText, "Run Setup Program");
    }

    // A short 5.1 or 5.2 record is refused as it stands: writing the whole
    // record back would pad it out into one the next start accepts.
    if (n == static_cast<long>(kConfigSize) && (HeaderIs(config, '1') || HeaderIs(config, '2'))) {
        config.header[kVersionDigit] = '3';
        FileSeek(handle, 0);
        FileWrite(handle, &config, kConfigSize);
        FileSync(handle);
    } else if (n > 0 && HeaderIs(config, '0')) {
        config.header[kVersionDigit] = '3';
        if (n == static_cast<long>(kConfig50Size)) {
            FillConfig50Additions(&config);
            n = kConfigSize;
            FileSeek(handle, 0);
            FileWrite(handle, &config, kConfigSize);
            FileSync(handle);
        }
    }

    if (n != static_cast<long>(kConfigSize) || !HeaderIs(config, '3') ||
        FileLength(handle) != static_cast<long>(kConfigSize)) {
        if (handle != -1) FileClose(handle);
        return Fails(failure, "Invalid Config File.", "Incorrect Version Or Illegal Filename.");
    }
    FileClose(handle);
    TerminateTextFields(&config);
    for (int i = 0; i < 4; ++i) SetPortIrq(i, config.comIrq[i]);
    configLoaded = true;
    return 1;
}

bool ConfigLoaded() {
    return configLoaded;
}

void LoadConfig(const char* path) {
    StartFailure failure;
    if (ReadConfig(path, &failure)) return;
    FatalError(failure.message, failure.hint);
    std::exit(1);
}

void ApplyConfigClamps(DoorConfig* config) {
    if (config->puzzleCount == 0) config->puzzleCount = 1;
    if (config->puzzleCount > 25) config->puzzleCount = 25;
    if (config->minLetters == 0) config->minLetters = 5;
    if (config->minLetters > 38) config->minLetters = 38;
    if (config->maxLetters > 43) config->maxLetters = 43;
    if (config->maxLetters <= config->minLetters)
        config->maxLetters = static_cast<uint16_t>(config->minLetters + 5);
    if (config->solvePoints == 0) config->solvePoints = 20;
    if (config->failPoints == 0) config->failPoints = 10;
    if (config->champPoints == 0) config->champPoints = 5;
}

int CheckConfigRecord(StartFailure* failure) {
    DoorConfig& config = door.config;
    if (config.bbsType < kBbsDorinfo || config.bbsType > kBbsDoor32)
        return Fails(failure, "BBS Type Not Supported!", "Run Setup Program");

    UpperCaseAscii(config.dictionaryPath);
    if (std::strcmp(config.dictionaryPath, "NONE") == 0) {
        config.spellCheckerOn = 0;
    } else {
        // An index pointing outside the file would refuse every word later.
        if (!DictionaryIsSound(config.dictionaryPath))
            return Fails(failure, "Difficulties With Dictionary!", "Please Fix It");
        config.spellCheckerOn = 1;
    }

    ApplyConfigClamps(&config);
    return 1;
}

void CheckConfig() {
    StartFailure failure;
    if (CheckConfigRecord(&failure)) return;
    FatalError(failure.message, failure.hint);
    std::exit(1);
}
