// The configuration record: read, upgrade and validate (LoadConfig), then the
// BBS type, the dictionary and the clamps (CheckConfig).
#pragma once

void LoadConfig(const char* path);
void CheckConfig();
