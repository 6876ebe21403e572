// Placeholders for command groups not built yet; each goes when its real
// definition lands.
#include <cstdio>

#include "tools/setup_commands.h"

static int NotYet(const char* group) {
    std::fprintf(stderr, "gb53setup: '%s' is not available yet\n", group);
    return 1;
}

int SetupSlot(int, char**) { return NotYet("slot"); }
int SetupPlayers(int, char**) { return NotYet("players"); }
