// Reading the configuration record: read, upgrade of 5.0 to 5.2 records in
// place, validation, BBS type and clamps.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "platform/files.h"
#include "state/door_state.h"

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

// A record of any bytes must not lead a reader past a field: every text
// field ends inside its width.
void TerminateTextFields(DoorConfig* config) {
    uint8_t* record = reinterpret_cast<uint8_t*>(config);
    for (const ConfigField& field : kConfigFields)
        if (field.kind == kConfigText) record[field.offset + field.width - 1] = '\0';
}

void UpperCaseAscii(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

}  // namespace

int ReadConfig(const char* path, StartFailure* failure) {
    DoorConfig& config = door.config;
    int handle = FileOpen(path, kFileReadWriteCreate);
    config.header[0] = '\0';
    long n = handle == -1 ? -1 : FileRead(handle, &config, kConfigSize);

    if (n == 0) {
        FileClose(handle);
        FileDelete(path);
        // The message outlives this call: the caller reports it.
        static char notFound[kStartMessageSize];
        std::snprintf(notFound, sizeof notFound, "Configuration File '%.48s' Not Found.", path);
        return Fails(failure, notFound, "Run Setup Program");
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
            SetConfigDefaults(&config, kConfig50Size);  // the fields 5.0 lacks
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
    configLoaded = true;
    return 1;
}

bool ConfigLoaded() {
    return configLoaded;
}

int CheckConfigRecord(StartFailure* failure) {
    DoorConfig& config = door.config;
    if (config.bbsType < 1 || config.bbsType > kBbsTypeCount)
        return Fails(failure, "BBS Type Not Supported!", "Run Setup Program");

    UpperCaseAscii(config.dictionaryPath);
    config.spellCheckerOn = std::strcmp(config.dictionaryPath, "NONE") == 0 ? 0 : 1;

    ApplyConfigClamps(&config);
    return 1;
}
