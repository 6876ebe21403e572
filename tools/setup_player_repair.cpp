// gb53setup players check|repair: what a damaged Gibb.USR still holds, and
// its repair (the damaged file kept aside, every whole record recovered).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "players/player_file.h"
#include "players/player_repair.h"
#include "tools/setup_commands.h"

namespace {

// Reports on the player file and repairs it, for the check and repair commands of "players".
// CheckPlayers loads the whole file into memory and only examines it, while RepairPlayers calls
// RepairPlayerFile between taking and releasing the player file's lock. Both get a PlayerFileCheck
// filled in and print its counts. PrintLost ends their last sentence without a full stop, so each
// caller adds its own.
void PrintLost(const PlayerFileCheck& check) {
    std::printf("%ld bytes lost", check.lostBytes);
    if (check.tornName[0] != '\0') std::printf(" (the record of '%s', cut short)", check.tornName);
}

}  // namespace

int CheckPlayers() {
    long length = 0;
    char* bytes = FileReadAll(kPlayerFile, &length);
    if (bytes == nullptr) {
        // A null result covers a missing file as well as an unreadable one. A missing file is
        // normal before the first call, so it returns 0.
        if (!FileExists(kPlayerFile)) {
            std::printf("No Gibb.USR here yet: the first call makes it.\n");
            return 0;
        }
        std::fprintf(stderr, "gb53setup: Gibb.USR cannot be read: %s\n", std::strerror(errno));
        return 1;
    }
    PlayerFileCheck check;
    CheckPlayerBytes(bytes, length, &check);
    delete[] bytes;
    if (!check.damaged) {
        std::printf("Gibb.USR is sound: %ld players, %ld holders.\n", check.records, check.holders);
        return 0;
    }
    std::printf("Gibb.USR is damaged: %s.\n%ld players and %ld holders can be recovered, ",
                check.fault, check.records, check.holders);
    PrintLost(check);
    std::printf(
        ".\nThe next call, or 'gb53setup players repair', keeps the damaged file aside\n"
        "and writes them into a new Gibb.USR.\n");
    // Damage returns 1, the same as an unreadable file, although the check itself worked.
    return 1;
}

int RepairPlayers() {
    if (!LockPlayerFile()) {
        std::fprintf(stderr, "gb53setup: Gibb.LCK cannot be locked: %s\n",
                     std::strerror(FileLockError()));
        return 1;
    }
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    PlayerFileCheck check;
    char keptAs[64];
    // tm_mon counts from 0, so January is passed as 1 and December as 12.
    int result = RepairPlayerFile(local.tm_mon + 1, &check, keptAs, sizeof keptAs);
    // Kept before the unlock, which may change errno.
    int error = errno;
    UnlockPlayerFile();
    if (result < 0) {
        std::fprintf(stderr, "gb53setup: Gibb.USR could not be repaired: %s\n",
                     std::strerror(error));
        return 1;
    }
    if (result == 0) {
        // A result of 0 covers both a sound file and no file at all, so the message has to look
        // again.
        std::printf(FileExists(kPlayerFile) ? "Gibb.USR is sound: nothing to repair.\n"
                                            : "No Gibb.USR here: nothing to repair.\n");
        return 0;
    }
    std::printf("Gibb.USR was damaged (%s): kept as %s.\n%ld players and %ld holders recovered, ",
                check.fault, keptAs, check.records, check.holders);
    PrintLost(check);
    std::printf(".\n");
    return 0;
}
