// gb53setup: the sysop's tool for the door's files. The first argument names
// a command group; the group parses the rest.
#include <cstdio>
#include <cstring>

#include "tools/setup_commands.h"

struct CommandGroup {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

static const CommandGroup kGroups[] = {
    {"config", SetupConfig, "config create|show|set <file> ..."},
    {"slot", SetupSlot, "slot show|set|unlock <n> ..."},
    {"players", SetupPlayers, "players list"},
    {"dictionary", SetupDictionary, "dictionary build <output> <word list>..."},
    {"nodes", SetupNodes, "nodes"},
    {"watch", SetupWatch, "watch <pid|node>"},
};

static int Usage() {
    std::fprintf(stderr, "usage:\n");
    for (const CommandGroup& group : kGroups) std::fprintf(stderr, "  gb53setup %s\n", group.usage);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    for (const CommandGroup& group : kGroups)
        if (std::strcmp(argv[1], group.name) == 0) return group.run(argc - 2, argv + 2);
    return Usage();
}
