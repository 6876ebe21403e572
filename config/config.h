// The configuration record: read, upgrade and validate (LoadConfig), then the
// BBS type, the dictionary and the clamps (CheckConfig).
#pragma once
#include <cstddef>

#include "state/types.h"
#include "term/fatal_error.h"

constexpr size_t kConfigSize = 542;    // versions 5.1 to 5.3
constexpr size_t kConfig50Size = 438;  // version 5.0
// The current header, "...5.3!" CR LF ^Z and its NUL (26 bytes).
extern const char kConfigHeader[26];

// The readers: 1, or 0 with the failure to report (its message may be a
// buffer of the reader's, valid until the next read). LoadConfig and CheckConfig report it with
// FatalError and end the program with exit status 1.
int ReadConfig(const char* path, StartFailure* failure);
int CheckConfigRecord(StartFailure* failure);
void LoadConfig(const char* path);
// LoadConfig has read a whole record: its paths (the log's) can be used.
bool ConfigLoaded();
void CheckConfig();

// The defaults and clamps of the numbers, applied by CheckConfig.
void ApplyConfigClamps(DoorConfig* config);
// Fills the fields a 5.0 record lacks (offsets 438 to 541).
void FillConfig50Additions(DoorConfig* config);
