// The catalog of the puzzle slots: topic, champion, time limit and failures
// of every slot, ten to a page, read straight from the slot files.
#include "game/catalog_screen.h"

#include <cstdio>
#include <cstring>

#include "game/game_screen.h"
#include "puzzles/catalog.h"
#include "puzzles/puzzle_slot.h"
#include "puzzles/slot_fields.h"
#include "screens/main_menu.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"

namespace {

// The width is at most 78, so the rule and its NUL just fill the 79-byte buffer; a wider rule
// needs a larger one.
void PutRule() {
    char rule[79];
    bool ansi = AnsiMode();
    int width = ansi || WideScreen() ? 78 : 38;
    std::memset(rule, ansi ? '\xCD' : '-', width);
    rule[width] = '\0';
    PutText(rule, kCentredLine, ansi ? Bright(kBlue) : Plain(kLightGray));
}

void DrawPageHead() {
    ClearScreen();
    NewLine();
    NewLine();
    PutRule();
    const char* heads =
        AnsiMode() || WideScreen()
            ? "  #  Topic                      Current Champ             Time Limit  Failed  "
            : "#  Topic            Current Champ  ";
    PutText(heads, kCentredLine, Look{kLightGray, kBlue, 1, 0});
    PutRule();
}

// A 40-column field: longer than 15 characters, it keeps its first 14.
void NarrowField(char* out, const char* text) {
    // Exactly 15 characters stay whole, but 16 are cut to 14, which leaves a blank before the next
    // column. `out` must hold 16 bytes.
    size_t length = std::strlen(text);
    if (length > 15) length = 14;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

void DrawRow(int n, const CatalogSlot& slot) {
    const char* topic = slot.lines[kTopicLine];
    const char* champion = slot.lines[kChampionLine];
    const char* timesFailed = slot.lines[kTimesFailedLine];
    const char* timeAllowed = slot.lines[kTimeAllowedLine];
    if (std::strcmp(timeAllowed, "0") == 0) timeAllowed = "NONE";
    char line[512];
    if (AnsiMode()) {
        // Slots 1 to 9 of a page land on rows 6 to 14 and the tenth on row 15: slot 10 gives 15,
        // slot 11 gives 6 again.
        int row = n % 10 == 0 ? 15 : 5 + n % 10;
        GotoXY(row, 4);
        std::snprintf(line, sizeof line, "%-3d", n);
        PutText(line, kAtCursor, Plain(kBrown));
        std::snprintf(line, sizeof line, "%-27s", topic);
        PutText(line, kAtCursor, Bright(kBrown));
        std::snprintf(line, sizeof line, "%-26s    ", champion);
        PutText(line, kAtCursor, Bright(kBrown));
        PutText(timeAllowed, kAtCursor, Bright(kLightGray));
        // The time limit was written without padding, so the failures need their own cursor move
        // to line up.
        GotoXY(row, 73);
        PutText(timesFailed, kAtCursor, Plain(kRed));
    } else if (!WideScreen()) {
        char shortTopic[16];
        char shortChampion[16];
        NarrowField(shortTopic, topic);
        NarrowField(shortChampion, champion);
        // 3 + 15 + 2 + 15 makes 35 columns, the length of the narrow heading, so both centre
        // alike; change them together.
        std::snprintf(line, sizeof line, "%-3d%-15s  %-15s", n, shortTopic, shortChampion);
        PutText(line, kCentredLine, Plain(kLightGray));
    } else {
        std::snprintf(line, sizeof line, "  %-3d%-27s%-26s    %-9s%-6s", n, topic, champion,
                      timeAllowed, timesFailed);
        PutText(line, kCentredLine, Look{kKeep, kKeep, kKeep, kKeep});
    }
}

// `ansiColumn` centres the prompt by hand on 80 columns: 29 characters start at 26, 15 at 33. Row
// 18 lies below the last slot row, 15.
void PutPrompt(const char* prompt, int ansiColumn) {
    bool ansi = AnsiMode();
    if (ansi) {
        GotoXY(18, ansiColumn);
    } else {
        NewLine();
        NewLine();
    }
    PutText(prompt, ansi ? kAtCursor : kCentred, Bright(kLightGray));
}

}  // namespace

void ShowCatalog() {
    int count = door.config.puzzleCount;
    bool ended = false;
    for (int n = 1; n <= count && !ended; ++n) {
        if ((n - 1) % 10 == 0) DrawPageHead();
        CatalogSlot slot;
        int saveError = 0;
        bool read = ReadCatalogSlot(n, &slot, &saveError);
        TellSlotSaveFailure(n, &saveError);
        // An unreadable slot gets no row: a gap under ANSI, while in the other modes the next row
        // moves up.
        if (read) {
            DrawRow(n, slot);
            // The text is released here for each slot read, and only after DrawRow has used its
            // lines.
            delete[] slot.text;
        }
        // A full last page skips this prompt, since the closing one follows: 20 slots pause here
        // after 10 only.
        if (n % 10 == 0 && n != count) {
            PutPrompt("-Press Any Key - (Q) to quit-", 26);
            int key = GetKey(kWaitForKey);
            ended = key == 'Q' || key == 'q' || key == kChatEnded;
        }
    }
    // Quitting skips this second wait; with no slots at all, this prompt is all that appears.
    if (!ended) {
        PutPrompt("-Press Any Key-", 33);
        GetKey(kWaitForKey);
    }
    if (AnsiMode()) {
        DrawMainMenu();
    } else {
        ClearScreen();
        for (int i = 0; i < 6; ++i) NewLine();
    }
}
