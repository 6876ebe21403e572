// The release and the stored formats' versions, as --version prints them.
#include "main/version.h"

#include <cstring>

#include "config/later_settings.h"
#include "league/history.h"
#include "league/packet.h"
#include "platform/web_text.h"

#ifndef GB53_RELEASE
#error "the build sets GB53_RELEASE (project VERSION in CMakeLists.txt)"
#endif
// Answers --version: one function recognises the request, the other prints the release, a string
// literal the build must define, and a table of format versions, partly from shared constants and
// partly fixed text.
const char kReleaseVersion[] = GB53_RELEASE;

bool AskedForVersion(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it exists; a further argument makes
    // argc 3 and the answer false.
    return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

void PrintVersion(FILE* to, const char* program) {
    std::fprintf(to, "%s (Gibbetron) %s\n", program, kReleaseVersion);
    std::fprintf(to, "Formats written (and read), see doc/formats.md:\n");
    // Literal numbers: a new record format needs this text edited by hand.
    std::fprintf(to,
                 "  configuration record  5.3 (reads 5.0 to 5.3; 5.0 to 5.2 upgraded in place)\n");
    // One constant fills both places, so raising it to 3, say, also claims that 1 to 3 are all
    // read.
    std::fprintf(to, "  later settings file   %d (reads 1 to %d)\n", kLaterSettingsVersion,
                 kLaterSettingsVersion);
    std::fprintf(to, "  Gibb.USR              5.3 (reads 5.0 to 5.3; older upgraded in place)\n");
    std::fprintf(to, "  champN, record, today.usr, league.cfg  1 (reads 1)\n");
    std::fprintf(to, "  league packets        %d (reads 1 to %d; newer kept aside)\n",
                 kPacketVersion, kPacketVersion);
    std::fprintf(to, "  league history        %d (reads 1 to %d; a later one left alone)\n",
                 kHistoryVersion, kHistoryVersion);
    std::fprintf(to, "  scores.json, league.json  %d (written only)\n", kWebJsonVersion);
}
