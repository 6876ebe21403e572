// The catalog of the puzzle slots: topic, champion, time limit and failures
// of every slot, ten to a page, read straight from the slot files.
#include "puzzles/catalog.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "puzzles/puzzle_slot.h"
#include "screens/main_menu.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"

namespace {

// A slot file as it stands when it is created by the catalog: the defaults
// without line 12, which reading the slot for a play adds.
constexpr char kNewSlotText[] =
    "<none>\r\n00/00/00 at 00:00:00\r\n<none>\r\nNo Body\r\n0\r\nGeneral\r\n\r\n0\r\n1\r\n8\r\n"
    "25\r\n";
constexpr int kChampionLine = 3;
constexpr int kTimesFailedLine = 4;
constexpr int kTopicLine = 5;
constexpr int kTimeAllowedLine = 7;

}  // namespace

bool ReadCatalogSlot(int n, CatalogSlot* slot) {
    char name[16];
    std::snprintf(name, sizeof name, "champ%d", n);
    LockSlotFile(n);
    int handle = FileOpen(name, kFileReadWriteCreate);
    long length = handle >= 0 ? FileLength(handle) : 0;
    if (length < 0) length = 0;
    slot->text = new (std::nothrow) char[(length > 0 ? length : sizeof kNewSlotText) + 1];
    if (slot->text == nullptr) {
        if (handle >= 0) FileClose(handle);
        UnlockSlotFile(n);
        return false;
    }
    if (length > 0) {
        long got = FileRead(handle, slot->text, length);
        length = got > 0 ? got : 0;
    }
    if (handle >= 0) FileClose(handle);
    if (length == 0) {
        length = sizeof kNewSlotText - 1;
        std::memcpy(slot->text, kNewSlotText, length);
        FileReplace(name, kNewSlotText, length);
    }
    UnlockSlotFile(n);

    char* end = slot->text + length;
    *end = '\0';
    char* lines[kCatalogLines];
    for (char*& line : lines) line = end;
    lines[0] = slot->text;
    int crs = 0;
    for (long i = 0; i < length && crs < kCatalogLines; ++i) {
        if (slot->text[i] != '\r') continue;
        slot->text[i] = '\0';
        ++crs;
        if (crs < kCatalogLines) lines[crs] = i + 2 <= length ? slot->text + i + 2 : end;
    }
    // As a play reads them: a damaged file's overlong line is shown cut.
    for (int i = 0; i < kCatalogLines; ++i) slot->lines[i] = SlotLineAsRead(i, lines[i]);
    return true;
}

namespace {

void PutRule() {
    char rule[79];
    bool ansi = door.displayMode == 1;
    int width = ansi || door.halfWidth == 40 ? 78 : 38;
    std::memset(rule, ansi ? '\xCD' : '-', width);
    rule[width] = '\0';
    PutText(rule, 1, ansi ? kBlue : kWhite, kBlack, ansi ? 1 : 0, 0, 1);
}

void DrawPageHead() {
    ClearScreen();
    NewLine();
    NewLine();
    PutRule();
    const char* heads =
        door.displayMode == 1 || door.halfWidth == 40
            ? "  #  Topic                      Current Champ             Time Limit  Failed  "
            : "#  Topic            Current Champ  ";
    PutText(heads, 1, kWhite, kBlue, 1, 0, 1);
    PutRule();
}

// A 40-column field: longer than 15 characters, it keeps its first 14.
void NarrowField(char* out, const char* text) {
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
    if (door.displayMode == 1) {
        int row = n % 10 == 0 ? 15 : 5 + n % 10;
        GotoXY(row, 4);
        std::snprintf(line, sizeof line, "%-3d", n);
        PutText(line, 0, kBrown, kBlack, 0, 0, 0);
        std::snprintf(line, sizeof line, "%-27s", topic);
        PutText(line, 0, kBrown, kBlack, 1, 0, 0);
        std::snprintf(line, sizeof line, "%-26s    ", champion);
        PutText(line, 0, kBrown, kBlack, 1, 0, 0);
        PutText(timeAllowed, 0, kWhite, kBlack, 1, 0, 0);
        GotoXY(row, 73);
        PutText(timesFailed, 0, kRed, kBlack, 0, 0, 0);
    } else if (door.halfWidth == 20) {
        char shortTopic[16];
        char shortChampion[16];
        NarrowField(shortTopic, topic);
        NarrowField(shortChampion, champion);
        std::snprintf(line, sizeof line, "%-3d%-15s  %-15s", n, shortTopic, shortChampion);
        PutText(line, 1, kWhite, kBlack, 0, 0, 1);
    } else {
        std::snprintf(line, sizeof line, "  %-3d%-27s%-26s    %-9s%-6s", n, topic, champion,
                      timeAllowed, timesFailed);
        PutText(line, 1, kKeep, kKeep, kKeep, kKeep, 1);
    }
}

void PutPrompt(const char* prompt, int ansiColumn) {
    bool ansi = door.displayMode == 1;
    if (ansi) {
        GotoXY(18, ansiColumn);
    } else {
        NewLine();
        NewLine();
    }
    PutText(prompt, ansi ? 0 : 1, kWhite, kBlack, 1, 0, 0);
}

}  // namespace

void ShowCatalog() {
    int count = door.config.puzzleCount;
    bool ended = false;
    for (int n = 1; n <= count && !ended; ++n) {
        if ((n - 1) % 10 == 0) DrawPageHead();
        CatalogSlot slot;
        if (ReadCatalogSlot(n, &slot)) {
            DrawRow(n, slot);
            delete[] slot.text;
        }
        if (n % 10 == 0 && n != count) {
            PutPrompt("-Press Any Key - (Q) to quit-", 26);
            int key = GetKey(1);
            ended = key == 'Q' || key == 'q' || key == 7;
        }
    }
    if (!ended) {
        PutPrompt("-Press Any Key-", 33);
        GetKey(1);
    }
    if (door.displayMode == 1) {
        DrawMainMenu();
    } else {
        ClearScreen();
        for (int i = 0; i < 6; ++i) NewLine();
    }
}
