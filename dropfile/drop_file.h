// The caller's information from the BBS's drop file.
#pragma once

void LoadDropFile();
