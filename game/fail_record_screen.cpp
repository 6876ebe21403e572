// The most-failed puzzle's screen: the record, its champion, its failures
// and since when.
#include "game/fail_record_screen.h"

#include <cstdio>

#include "puzzles/fail_record.h"
#include "screens/main_menu.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/output.h"
#include "term/save_failure.h"

namespace {

constexpr char kRule[] = "---------------------------------------";  // 39

}  // namespace

void ShowFailRecord() {
    FailRecord record;
    int saveError = 0;
    int read = ReadFailRecord(&record, &saveError);
    if (saveError != 0) ReportSaveFailure("The most-failed puzzle", kRecordFile, saveError);
    if (!read) return;
    const Look heading = Bright(kBrown);
    const Look value = Bright(kBlue);
    const Look rule = Plain(kLightGray);
    // A puzzle still standing in a slot is not given away.
    char standing[48], attempted[100], since[100];
    int n = SlotOfRecordPuzzle(record);
    if (n > 0) std::snprintf(standing, sizeof standing, "<It is currently puzzle #%u>", n);
    std::snprintf(attempted, sizeof attempted, "It was attempted %s times.", record.failCount);
    std::snprintf(since, sizeof since, "Since: %s.", record.since);
    // row, column, text, look, text modes: line ends before and after, the
    // modes shown in
    const ScreenRow rows[] = {
        {0, 0, kRule, rule, 3, 1, false, kTextOnly},
        {10, 27, "The puzzle failed most was:", heading},
        {11, 28, n > 0 ? standing : record.puzzle, value},
        {12, 27, "Entered by:", heading, 1},
        {13, 28, record.enteredBy, value},
        {15, 28, attempted, Bright(kRed), 1},
        {17, 28, since, Bright(kMagenta)},
        {0, 0, kRule, rule, 0, 2, false, kTextOnly},
        {19, 35, "Press RETURN:", rule, 0, 0},
    };
    const ScreenField menuFields[] = {{14, 28, 37}, {19, 28, 25}};
    const ScreenField fields[] = {{10, 27, 27}, {11, 28, 43}, {12, 27, 11}, {13, 28, 25},
                                  {15, 28, 34}, {17, 28, 28}, {19, 35, 15}};
    BlankFields(menuFields);
    if (!AnsiMode()) ClearScreen();
    DrawRows(rows);
    FreeFailRecord(&record);
    WaitForReturnAtMenu();
    BlankFields(fields);
}
