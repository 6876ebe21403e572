// The configuration record: read, upgrade and validate (ReadConfig), then the
// BBS type and the clamps (CheckConfigRecord); main/start_up reports what
// they refuse and checks the dictionary.
#pragma once
#include <cstddef>

#include "config/config_fields.h"
#include "state/start_failure.h"
#include "state/types.h"

// Format version 5.3, in the header's digit (doc/formats.md). A newer build
// reads 5.0 to 5.3: 5.0 (438 bytes) is grown in place, 5.1 and 5.2 get their
// digit changed. The record stays 5.3 and 542 bytes in every later build, so an
// older build reads what a newer one writes: settings added later go into the
// file beside it (config/later_settings.h), never into the record.
constexpr size_t kConfigSize = sizeof(DoorConfig);  // versions 5.1 to 5.3
constexpr size_t kConfig50Size = 438;               // version 5.0
// The current header, "...5.3!" CR LF ^Z and its NUL (26 bytes).
extern const char kConfigHeader[26];

// The readers: 1, or 0 with the failure to report (its message may be a
// buffer of the reader's, valid until the next read).
int ReadConfig(const char* path, StartFailure* failure);
// Also sets spellCheckerOn: 1 when the record names a dictionary.
int CheckConfigRecord(StartFailure* failure);
// ReadConfig has read a whole record: its paths (the log's) can be used.
bool ConfigLoaded();
