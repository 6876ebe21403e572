// gb53setup dictionary build: a dictionary file for the spell checker made
// from plain word lists.
#include <cstdio>
#include <cstring>

#include "puzzles/dictionary_builder.h"
#include "tools/setup_commands.h"

// Accepts only "build", an output path and at least one word list, so argc must be 3 or more.
// BuildDictionary does the work, and its status is turned here into a message and an exit code of
// 0 or 1.
int SetupDictionary(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[0], "build") != 0) {
        std::fprintf(stderr, "usage: gb53setup dictionary build <output> <word list>...\n");
        return 1;
    }
    DictionaryBuild build = BuildDictionary(argv[1], argc - 2, argv + 2);
    switch (build.status) {
        case kBuildDone:
            std::printf("%s: %zu words, %zu bytes\n", argv[1], build.words, build.bytes);
            return 0;
        case kBuildUnreadableList:
            // badList counts from the first word list, which is argv[2]: a badList of 1 names
            // argv[3].
            std::fprintf(stderr, "gb53setup: cannot read word list '%s'\n",
                         argv[2 + build.badList]);
            return 1;
        case kBuildTooLarge:
            std::fprintf(stderr, "gb53setup: the word lists are too large for a dictionary\n");
            return 1;
        default:
            std::fprintf(stderr, "gb53setup: cannot write dictionary '%s'\n", argv[1]);
            return 1;
    }
}
