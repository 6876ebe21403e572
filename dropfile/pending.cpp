// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "dropfile/drop_file.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void LoadDropFile() { }
