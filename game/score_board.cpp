// The score board (high page, then the month's active players ten to a page)
// and LoadRanking, the sorted scores of the active records of Gibb.USR.
#include "game/score_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "game/statistics.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/wait.h"
#include "players/player_file.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/node_status.h"
#include "term/output.h"
#include "term/save_failure.h"

namespace {

// The list's first row on an ANSI screen, under the heads.
constexpr int kFirstListRow = 9;

const char kPagePrompt[] = "-Press Any Key - (Q) to quit-";
const char kClosePrompt[] = "-Press Any Key-";

bool IsQuitKey(int key) {
    return key == 'q' || key == 'Q';
}

// A stored name that fills all kHolderNameSize bytes has no terminator, so the copy is bounded and
// adds its own. The target needs kHolderNameSize + 1 bytes.
void CopyName(char* out, const char* name) {
    size_t length = strnlen(name, kHolderNameSize);
    std::memcpy(out, name, length);
    out[length] = '\0';
}

// Last month's high score and its holders; gives the key that ends the page.
int ShowHighPage(int handle) {
    ClearScreen();
    NewLine();
    DrawScoreBoardBanner();
    NewLine();
    NewLine();
    char line[100];
    std::snprintf(line, sizeof line, "Last Month's High (%ld) By:\n",
                  static_cast<long>(door.playerHeader.lastMonthHigh));
    PutText(line, kCentredLine, Bright(kCyan));
    NewLine();
    NewLine();
    // The names are read no further than the start of the player records, or the end of the file
    // if that comes first.
    long end = std::min<long>(door.playerHeader.recordsOffset, FileLength(handle));
    long holders = 0;
    char* names = ReadHolderNames(handle, end, &holders);
    for (long i = 0; i < holders; ++i) {
        char name[kHolderNameSize + 1];
        // The names lie end to end in one array without separators, so name i starts at i *
        // kHolderNameSize.
        CopyName(name, &names[i * kHolderNameSize]);
        PutText(name, kCentredLine, Plain(kCyan));
    }
    delete[] names;
    NewLine();
    NewLine();
    PutText(kClosePrompt, kCentred, Bright(kLightGray));
    // Drops keys typed ahead, so that the page waits for a key pressed after it is shown. Q is
    // accepted here too: ShowScoreBoardPages tests the returned key.
    FlushInput();
    return GetKey(kWaitForKey);
}

void DrawListHead() {
    DrawScoreBoardHead(
        "H I G H   S C O R E S",
        " RANK   NAME                 LAST ON   SOLVED FAILED CHAMP  RATIO  POINTS     ",
        "RANK NAME          DATE  #SOLVED  PTS ");
}

// A row's figures as text.
struct RowTexts {
    char rank[16];
    char name[kHolderNameSize + 1];
    char lastOn[64];
    char solved[8];
    char failed[8];
    char champScores[8];
    char ratio[16];
    char points[16];
};

// Fills in all the texts for both row widths; the callers differ in the rank and date formats they
// pass and in the fields they then print. rankFormat must take exactly one unsigned value.
void FormatRow(RowTexts* t, const char* rankFormat, const char* dateFormat, unsigned rank,
               int32_t score, const PlayerRecord& record) {
    std::snprintf(t->rank, sizeof t->rank, rankFormat, rank);
    CopyName(t->name, record.name);
    FormatLastOn(t->lastOn, sizeof t->lastOn, dateFormat, record.lastOn);
    std::snprintf(t->solved, sizeof t->solved, "%u", record.solved);
    std::snprintf(t->failed, sizeof t->failed, "%u", record.failed);
    std::snprintf(t->champScores, sizeof t->champScores, "%u", record.champScores);
    char digits[16];
    FormatRatio(digits, record.solved, record.failed);
    // Right-aligned in three places so that the percent signs line up: "75" becomes " 75" and
    // "100" fills the field.
    std::snprintf(t->ratio, sizeof t->ratio, "%3s", digits);
    std::snprintf(t->points, sizeof t->points, "%ld", static_cast<long>(score));
}

// A row on 80 columns; padding takes the colours of its part.
void DrawWideRow(unsigned rank, int32_t score, const PlayerRecord& record, bool own) {
    RowTexts t;
    FormatRow(&t, "  #%u", " %m-%d-%Y", rank, score, record);
    // Goes by rank and not by row, so every player tied for first place blinks, in both name and
    // points.
    uint8_t blink = rank == 1 ? 1 : 0;
    const FieldText row[] = {
        {t.rank, -1, 7, {kLightGray, kBlack, 0, 0}},
        {" ", -1, 0, kCurrentLook},
        {t.name, 20, 20, {own ? kLightGray : kMagenta, own ? kBlue : kBlack, 1, blink}},
        {t.lastOn, -1, 11, {kGreen, kBlack, 1, 0}},
        {"  ", -1, 0, kCurrentLook},
        {t.solved, 7, 7, {kBlue, kBlack, 1, 0}},
        {t.failed, 7, 7, {kBlue, kBlack, 1, 0}},
        {t.champScores, 6, 6, kCurrentLook},
        {t.ratio, -1, 3, {kMagenta, kBlack, 1, 0}},
        {"% ", -1, 2, {kMagenta, kBlack, 0, 0}},
        {"  ", -1, 0, kCurrentLook},
        {t.points, -1, AnsiMode() ? 8 : 0, {score < 0 ? kCyan : kBrown, kBlack, 1, blink}},
    };
    PutFields(row);
    NewLine();
}

// A row on 40 columns, all in colour 7.
void DrawNarrowRow(unsigned rank, int32_t score, const PlayerRecord& record) {
    RowTexts t;
    // The date has no year here, and the row leaves out the failed, champion and ratio figures
    // that FormatRow also fills in.
    FormatRow(&t, " %u", "%m-%d ", rank, score, record);
    const FieldText row[] = {
        {t.rank, -1, 5, {kLightGray, kBlack, 0, 0}},  {" ", -1, 0, kCurrentLook},
        {t.name, 13, 14, {kLightGray, kBlack, 0, 0}}, {t.lastOn, -1, 6, {kLightGray, kBlack, 1, 0}},
        {t.solved, 7, 7, {kLightGray, kBlack, 0, 0}}, {t.points, -1, 0, {kLightGray, kBlack, 0, 0}},
    };
    PutFields(row);
    NewLine();
}

void ShowClosingPrompt(int32_t shown) {
    if (AnsiMode()) {
        // Later ANSI pages are written over the one before, so a short last page must wipe the old
        // rows below it. With 23 shown, rows 3 to 9 of the page are blanked, seven lines. Up to 9
        // shown there was no earlier page, and a multiple of 10 fills the page.
        if (shown > 9 && shown % 10 != 0) {
            char blanks[80];
            MakeSpaces(79, blanks);
            for (int32_t row = shown % 10; row < 10; ++row) {
                PutText(blanks, kEndLine, Look{kKeep, kKeep, kKeep, kKeep});
            }
        }
        // Wipes the page prompt, which is 29 characters long and wider than the closing prompt
        // that takes its place on row 20.
        if (shown > 9) {
            char blanks[30];
            NewLine();
            PutText(MakeSpaces(29, blanks), kCentredLine, Look{kKeep, kKeep, kKeep, kKeep});
        }
        GotoXY(20, 33);
        PutText(kClosePrompt, kAtCursor, Bright(kLightGray));
    } else {
        NewLine();
        PutText(kClosePrompt, kCentred, Bright(kLightGray));
    }
    FlushInput();
    GetKey(kWaitForKey);
}

// The list of the ranking, ten rows to a page; false when the caller quit.
// A record that cannot be read any more (the file changed under another
// node) is left out of the list.
bool ShowRankingPages(int handle, RankEntry* ranking, int32_t count, int32_t* shown) {
    bool ansi = AnsiMode();
    unsigned rank = 1;
    int32_t ordered = 0;  // the ranking is put in order a page at a time
    for (int32_t i = 0; i < count; ++i) {
        // Puts the next ten entries in order just before they are needed: up to 10 at i = 0, up to
        // 20 at i = 10. A caller who quits early saves the work for the rest.
        if (i == ordered) ordered = OrderRankingPrefix(ranking, count, ordered, i + 10);
        // Equal scores share a rank and the next score takes the following number: 50, 50, 40 rank
        // 1, 1, 2. This stands before the read, so an entry that cannot be read still counts
        // towards the ranks after it.
        if (i > 0 && ranking[i].score != ranking[i - 1].score) ++rank;
        PlayerRecord record;
        if (!ReadPlayerRecordAt(handle, ranking[i].offset, &record)) continue;
        // Pages are counted by rows shown and not by i, so a skipped record leaves no gap. A plain
        // screen gets a new head for each page; an ANSI screen keeps the first one and goes back
        // to the first list row.
        if (*shown == 0 || (*shown % 10 == 0 && !ansi)) {
            DrawListHead();
        } else if (*shown % 10 == 0) {
            GotoXY(kFirstListRow, 1);
        }
        if (WideScreen()) {
            bool own = std::strncmp(record.name, door.callerRecord.name, kHolderNameSize) == 0;
            DrawWideRow(rank, ranking[i].score, record, own);
        } else {
            DrawNarrowRow(rank, ranking[i].score, record);
        }
        ++*shown;
        // No page prompt follows the last entry, as ShowClosingPrompt takes over there.
        if (i + 1 < count && *shown % 10 == 0) {
            NewLine();
            PutText(kPagePrompt, kCentred, Bright(kLightGray));
            FlushInput();
            if (IsQuitKey(GetKey(kWaitForKey))) return false;
        }
    }
    return true;
}

}  // namespace

void DrawScoreBoardBanner() {
    if (WideScreen()) {
        PutText("Gibbetron Man * v5.3!", kCentredLine, Bright(kRed));
        PutText("The Multi-Node Hangman Door", kCentredLine, Plain(kRed));
    } else {
        PutText("Gibbetron Man", kCentredLine, Plain(kLightGray));
        PutText("* v5.3! *", kCentredLine, Plain(kLightGray));
        PutText("The Multi-Node Hangman Door", kCentredLine, Plain(kLightGray));
    }
}

void DrawScoreBoardHead(const char* title, const char* wideHead, const char* narrowHead,
                        const char* subtitle) {
    ClearScreen();
    NewLine();
    DrawScoreBoardBanner();
    NewLine();
    PutText(title, kCentredLine, BrightBlinking(kRed));
    if (subtitle != nullptr) PutText(subtitle, kCentredLine, Bright(kCyan));
    if (WideScreen()) {
        // One blank, 78 rule characters and the terminator make 80 bytes, so the text itself stops
        // at column 79.
        char rule[1 + 78 * 1 + 1];
        bool ansi = AnsiMode();
        rule[0] = ' ';
        std::memset(rule + 1, ansi ? '\xCD' : '-', 78);
        rule[79] = '\0';
        uint8_t fg = ansi ? kBlue : kLightGray;
        uint8_t bold = ansi ? 1 : 0;
        PutText(rule, kEndLine, Look{fg, kBlack, bold, 0});
        // Printed apart from the head and in the look already set, so that the head's blue bar
        // starts in column 2, level with the rules.
        PutText(" ", kAtCursor, Look{kKeep, kKeep, kKeep, kKeep});
        PutText(wideHead, kEndLine, Look{kLightGray, kBlue, 1, 0});
        PutText(rule, kEndLine, Look{fg, kBlack, bold, 0});
    } else {
        char rule[39];
        std::memset(rule, '-', 38);
        rule[38] = '\0';
        PutText(rule, kCentredLine, Plain(kLightGray));
        PutText(narrowHead, kCentredLine, Plain(kLightGray));
        PutText(rule, kCentredLine, Plain(kLightGray));
    }
}

namespace {

void ShowScoreBoardPages() {
    ClearScreen();
    NewLine();
    PutText("Please Wait", kCentred, BrightBlinking(kRed));
    // The key's echo and the message go out before the ranking pass, which
    // takes a while on a large player file or a slow disk.
    RunWaitHook();
    ConsoleRefresh();
    // Written before OpenRanking reads the player file, so that the ranking can take in the
    // caller's latest figures.
    TellSaveLoss(WriteCallerRecord());
    int handle;
    int32_t count;
    RankEntry* ranking = OpenRanking(&handle, &count);
    // Nothing is closed or freed on this path. Past it, the handle and the array belong to this
    // function, and every way through reaches the FileClose and delete[] at the end.
    if (ranking == nullptr) return;
    bool quit = IsQuitKey(ShowHighPage(handle));
    int32_t shown = 0;
    // The number of rows shown is handed on to ShowClosingPrompt, which needs it to wipe what an
    // earlier page left. A quit on either kind of page skips that prompt.
    if (!quit) quit = !ShowRankingPages(handle, ranking, count, &shown);
    if (!quit) ShowClosingPrompt(shown);
    FileClose(handle);
    delete[] ranking;
}

}  // namespace

void ShowScoreBoard() {
    // The pages run in a function of their own so that its early return, too, comes back here and
    // the former activity is restored.
    uint8_t was = SetActivity(kAtScoreBoard);
    ShowScoreBoardPages();
    SetActivity(was);
}
