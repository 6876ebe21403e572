// The day's plays of a slot as the game tells them: the used-up screen.
#include "game/turns_used_up.h"

#include <cstdio>

#include "puzzles/daily_limit.h"
#include "screens/main_menu.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/output.h"
#include "term/save_failure.h"

namespace {

void ShowTurnsUsedUp(int n) {
    char second[48];
    std::snprintf(second, sizeof second, "puzzle #%d -*- Play again tomorrow.", n);
    const Look bright = Bright(kCyan);
    // row, column, text, look, text modes: line ends before and after
    const ScreenRow rows[] = {
        {11, 30, "You have used up all of your turns in", bright, 4, 2},
        {13, 30, second, bright, 0, 3},
        {18, 40, "Press RETURN:", Plain(kGreen), 0, 0},
    };
    const ScreenField fields[] = {{11, 30, 37}, {13, 30, 35}, {18, 40, 13}};
    if (!AnsiMode()) ClearScreen();
    DrawRows(rows);
    WaitForReturnAtMenu();
    BlankFields(fields);
}

}  // namespace

int CheckDailyLimit(int n, int playsPerDay) {
    // The screen waits for a key, so it comes after byte 1 is given back.
    int saveError = 0;
    int result = DailyLimitResult(n, playsPerDay, &saveError);
    if (saveError != 0) ReportSaveFailure("Today's plays", kTodayFile, saveError);
    if (result == kDailyNoMemory) return kDailyUsedUp;
    if (result == kDailyUsedUp) ShowTurnsUsedUp(n);
    return result;
}
