// gb53setup config's side of the settings file beside the configuration
// (config/later_settings.h): each name=value the record has no field for.
#pragma once
#include <string>
#include <vector>

// The name before '=' is a later setting's.
bool IsLaterSetting(const char* setting);
// Checks every name=value against the table (message on stderr, 1 on a bad
// one), then writes them into the file beside `configPath`, keeping its other
// lines (comments, a newer build's settings) as they are. 0 when done.
int CheckLaterSettings(const std::vector<const char*>& settings);
int WriteLaterSettings(const char* configPath, const std::vector<const char*>& settings);
// The settings' meanings and values, and the file's lines this build does not
// know; 1 when the file cannot be read.
int ShowLaterSettings(const char* configPath);
// config create from=<file>: the settings file of the other configuration,
// when it has one.
int CopyLaterSettings(const char* fromConfig, const char* toConfig);
