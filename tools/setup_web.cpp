// gb53setup web: the web score pages written now, as the door writes them
// after a call (for a sysop who has just set webFolder, or a timed event).
#include <cstdio>
#include <string>

#include "config/config.h"
#include "config/later_settings.h"
#include "league/league_config.h"
#include "league/league_pages.h"
#include "league/standings.h"
#include "platform/web_text.h"
#include "players/web_pages.h"
#include "state/door_state.h"
#include "tools/setup_commands.h"

namespace {

// Returns 1 so that a caller can report the failure and end the command in one return statement.
// The hint may be null, and an empty string then stands in, since printing a null through %s is
// undefined.
int Refused(const char* path, const StartFailure& failure) {
    std::fprintf(stderr, "gb53setup: %s: %s %s\n", path, failure.message,
                 failure.hint ? failure.hint : "");
    return 1;
}

}  // namespace

int SetupWeb(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: gb53setup web <file>\n");
        return 1;
    }
    const char* path = argv[0];
    StartFailure failure{};
    // CheckConfigRecord runs only once ReadConfig has succeeded, and whichever of them fails, its
    // message is in the same failure record.
    if (!ReadConfig(path, &failure) || !CheckConfigRecord(&failure)) return Refused(path, failure);
    if (!ReadLaterSettings(path, &failure)) return Refused(path, failure);
    if (!WebFolderWanted(door.later.webFolder)) {
        std::fprintf(stderr,
                     "gb53setup: %s: webFolder is NONE, so no pages are written (gb53setup "
                     "config set %s webFolder=<folder>)\n",
                     path, path);
        return 1;
    }
    std::string folder = door.later.webFolder;
    LeagueConfig config;
    LeaguePacket standings;
    std::string error;
    bool inLeague = LeagueConfigured();
    // Outside a league this load is skipped. Inside one, a failed load ends the command before any
    // page is written.
    if (inLeague && !LoadLeagueConfig(&config, &error)) {
        std::fprintf(stderr, "gb53setup: %s\n", error.c_str());
        return 1;
    }
    // Unlike the config, standings that don't load are not fatal: the error text goes unprinted
    // and both writers get a null pointer instead.
    bool haveStandings = inLeague && LoadStandings(&standings, &error);
    std::string failed;
    // Both writers run before either result is tested, so a board failure doesn't hold back the
    // league pages, and an exit code of 1 can still leave some pages written.
    bool board = WriteBoardPages(folder, haveStandings ? &standings : nullptr, &failed);
    bool league = WriteLeaguePages(folder, inLeague ? &config : nullptr,
                                   haveStandings ? &standings : nullptr, &failed);
    if (!board || !league) {
        std::fprintf(stderr, "gb53setup: not written: %s\n", failed.c_str());
        return 1;
    }
    std::printf("%s/: %s, %s, %s, %s written\n", folder.c_str(), kBoardPage, kBoardJson,
                kLeaguePage, kLeagueJson);
    return 0;
}
