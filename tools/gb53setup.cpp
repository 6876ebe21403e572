// gb53setup: the sysop's tool for the door's files. The first argument names
// a command group, the second its command; the group parses the rest.
#include <cstdio>
#include <cstring>

#include "main/version.h"
#include "state/door_state.h"
#include "tools/setup_commands.h"

struct SetupCommand {
    const char* group;
    const char* command;  // nullptr: the group takes no command word
    const char* arguments;
    int (*run)(int argc, char** argv);  // given the arguments after the group
};

// Every command the tool accepts; the usage, --help and the manual page's
// check are made from this list.
static const SetupCommand kCommands[] = {
    {"config", "create", "<file> [from=<file>] [field=value...]", SetupConfig},
    {"config", "show", "<file>", SetupConfig},
    {"config", "set", "<file> field=value...", SetupConfig},
    {"slot", "show", "<n>", SetupSlot},
    {"slot", "set", "<n> field=value...", SetupSlot},
    {"slot", "unlock", "<n>", SetupSlot},
    {"slot", "seed", "[--replace] [<n>...]", SetupSlot},
    {"players", "list", "[--wide] [--config <file>]", SetupPlayers},
    {"players", "check", "", SetupPlayers},
    {"players", "repair", "", SetupPlayers},
    {"dictionary", "build", "<output> <word list>...", SetupDictionary},
    {"nodes", nullptr, "[--wide]", SetupNodes},
    {"watch", nullptr, "<pid|node>", SetupWatch},
    {"league", "join", "field=value...", SetupLeague},
    {"league", "export", "", SetupLeague},
    {"league", "merge", "", SetupLeague},
    {"league", "import", "", SetupLeague},
    {"league", "show", "[YYYY-MM]", SetupLeague},
    {"league", "check", "", SetupLeague},
    {"league", "status", "", SetupLeague},
    {"web", nullptr, "<file>", SetupWeb},
};

static void ListCommands(FILE* to) {
    for (const SetupCommand& entry : kCommands)
        std::fprintf(to, "  gb53setup %s%s%s%s%s\n", entry.group, entry.command ? " " : "",
                     entry.command ? entry.command : "", *entry.arguments ? " " : "",
                     entry.arguments);
}

static int Usage() {
    std::fprintf(stderr, "usage:\n");
    ListCommands(stderr);
    std::fprintf(stderr, "  gb53setup --help\n  gb53setup --version\n");
    return 1;
}

static int Help() {
    std::printf("usage:\n");
    ListCommands(stdout);
    std::printf("  gb53setup --version\n");
    std::printf(
        "Run in the door's working directory: the commands that write refuse a folder\n"
        "with no configuration in it, unless --door-folder comes before the command.\n"
        "'gb53setup config show <file>' and\n"
        "'gb53setup slot show <n>' list the fields with their meanings.\n"
        "See gb53setup(8) for every field with its range and default; gb53(6) for the door.\n");
    return 0;
}

int main(int argc, char** argv) {
    // The tool keeps no activity log: the door's code it shares (a repair of
    // Gibb.USR, say) must find the log closed, not descriptor 0.
    door.logHandle = -1;
    door.captureHandle = -1;
    door.logSyncHandle = -1;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Help();
    if (AskedForVersion(argc, argv)) {
        PrintVersion(stdout, "gb53setup");
        return 0;
    }
    // The sysop says this folder is the door's, with no configuration in it yet.
    if (argc >= 2 && std::strcmp(argv[1], "--door-folder") == 0) {
        toldDoorFolder = true;
        argv[1] = argv[0];
        argc--;
        argv++;
    }
    if (argc < 2) return Usage();
    const SetupCommand* group = nullptr;
    for (const SetupCommand& entry : kCommands) {
        if (std::strcmp(argv[1], entry.group) != 0) continue;
        if (entry.command == nullptr || (argc > 2 && std::strcmp(argv[2], entry.command) == 0))
            return entry.run(argc - 2, argv + 2);
        group = &entry;
    }
    // A known group with a command it does not have: the group's own usage.
    if (group != nullptr) return group->run(0, argv + 2);
    return Usage();
}
