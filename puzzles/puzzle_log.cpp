// The log of the puzzles replaced, appended to by every node.
#include "puzzles/puzzle_log.h"

#include <cstdio>
#include <cstring>

#include "log/activity_log.h"
#include "platform/files.h"
#include "state/door_state.h"

void AppendToPuzzleLog(const char* oldPuzzle, const char* oldChampion, long oldTimesFailed) {
    // Only the exact capitals "NONE" as the path turn the log off.
    if (std::strcmp(door.config.puzzleLogPath, "NONE") == 0) return;
    char line[200];
    // The widths pad but never cut: a 10-letter puzzle gets 33 blanks before its closing quote,
    // which keeps the columns aligned.
    std::snprintf(line, sizeof line, "\"%-43s\" - %-25s - %ld\n", oldPuzzle, oldChampion,
                  oldTimesFailed);
    // The heading is passed on every call but meant for a new log; a failure is logged, not
    // returned.
    if (!FileAppendShared(door.config.puzzleLogPath, kLockPuzzleLog,
                          " Puzzles Entered                                 By Whom          "
                          "Times Failed\n"
                          "-----------------------------------------------------------------"
                          "-------------\n",
                          line))
        LogAppendFailure(door.config.puzzleLogPath);
}
