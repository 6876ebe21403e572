// Reading the configuration record: read, upgrade of 5.0 to 5.2 records in
// place, validation, BBS type and clamps.
#include <unistd.h>

#include <cerrno>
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

// The line under a refusal's hint: the file and the reason.
char detail[kStartDetailSize];

int Fails(StartFailure* failure, const char* message, const char* hint,
          const char* line = nullptr) {
    *failure = StartFailure{message, hint, nullptr};
    failure->detail = line;
    return 0;
}

// The upgraded record written back over the one read through `*handle`,
// reopened for writing; false (refused with the file and the reason) when
// it cannot be.
bool WriteUpgrade(const char* path, int* handle, StartFailure* failure) {
    int out = FileOpen(path, kFileReadWrite);
    bool written = out != -1 &&
                   FileWrite(out, &door.config, kConfigSize) == static_cast<long>(kConfigSize) &&
                   FileSync(out);
    int error = errno;
    if (!written) {
        FileClose(out);
        FileClose(*handle);
        std::snprintf(detail, sizeof detail,
                      "%s: %s: an older record must be rewritten (see README \"Running as the "
                      "BBS's own user\")",
                      path, std::strerror(error));
        Fails(failure, "Invalid Config File.", "Incorrect Version Or Illegal Filename.", detail);
        return false;
    }
    FileClose(*handle);
    *handle = out;
    return true;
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
    // Read only: the BBS's own user may read the record without owning it,
    // and only an upgrade of an older record writes it back.
    int handle = FileOpen(path, kFileRead);
    int openError = handle == -1 ? errno : 0;
    config.header[0] = '\0';
    long n = handle == -1 ? -1 : FileRead(handle, &config, kConfigSize);

    if (n == 0 || (handle == -1 && openError == ENOENT)) {
        FileClose(handle);
        if (n == 0) FileDelete(path);  // an empty file is no record: as if never made
        // The message outlives this call: the caller reports it.
        static char notFound[kStartMessageSize];
        std::snprintf(notFound, sizeof notFound, "Configuration File '%.48s' Not Found.", path);
        char folder[kStartDetailSize / 2];
        if (getcwd(folder, sizeof folder) == nullptr) std::strcpy(folder, ".");
        std::snprintf(detail, sizeof detail, "No %s in %s: make it with gb53setup config create %s",
                      path, folder, path);
        return Fails(failure, notFound, "Run Setup Program", detail);
    }
    if (handle == -1) {
        std::snprintf(detail, sizeof detail,
                      "%s: %s (see README \"Running as the BBS's own user\")", path,
                      std::strerror(openError));
        return Fails(failure, "Invalid Config File.", "Incorrect Version Or Illegal Filename.",
                     detail);
    }

    // A short 5.1 or 5.2 record is refused as it stands: writing the whole
    // record back would pad it out into one the next start accepts.
    if (n == static_cast<long>(kConfigSize) && (HeaderIs(config, '1') || HeaderIs(config, '2'))) {
        config.header[kVersionDigit] = '3';
        if (!WriteUpgrade(path, &handle, failure)) return 0;
    } else if (n > 0 && HeaderIs(config, '0')) {
        config.header[kVersionDigit] = '3';
        if (n == static_cast<long>(kConfig50Size)) {
            SetConfigDefaults(&config, kConfig50Size);  // the fields 5.0 lacks
            n = kConfigSize;
            if (!WriteUpgrade(path, &handle, failure)) return 0;
        }
    }

    long length = FileLength(handle);
    if (n != static_cast<long>(kConfigSize) || !HeaderIs(config, '3') ||
        length != static_cast<long>(kConfigSize)) {
        FileClose(handle);
        std::snprintf(detail, sizeof detail,
                      "%s: %ld bytes, not a configuration record of this version (%zu bytes)", path,
                      length, kConfigSize);
        return Fails(failure, "Invalid Config File.", "Incorrect Version Or Illegal Filename.",
                     detail);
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
    if (config.bbsType < kBbsDorinfo || config.bbsType > kBbsDoor32)
        return Fails(failure, "BBS Type Not Supported!", "Run Setup Program");

    UpperCaseAscii(config.dictionaryPath);
    config.spellCheckerOn = std::strcmp(config.dictionaryPath, "NONE") == 0 ? 0 : 1;

    ApplyConfigClamps(&config);
    return 1;
}
