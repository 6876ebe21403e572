// The personal statistics screen (ANSI card and the 40/80-column text lists)
// and RankText, the caller's dense rank among the month's active players.
#include "game/statistics.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "game/score_board.h"
#include "platform/files.h"
#include "players/player_file.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/output.h"
#include "term/save_failure.h"

namespace {

// Turns the caller's record into finished strings once, then places them in one of two screen
// layouts. ShowPersonalStats picks the layout and its date pattern, has GatherFigures fill a
// StatsFigures, and passes that to the drawing code, which does no arithmetic on the record. The
// shared state is door.callerRecord: RankText saves it before ranking, so ranking comes ahead of
// the reading of any other figure. The formatting functions draw nothing and write into buffers
// that their callers must make large enough.
const char* const kAbbrevDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kAbbrevMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A fixed-width text field of a record, stopped at its width if it lacks a NUL.
void CopyField(char* out, const char* field, size_t width) {
    // The scan stops at width, so a full field without a NUL is not read past its end. The output
    // needs width + 1 bytes for the NUL added below.
    size_t length = strnlen(field, width);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

// The card's frame, dark grey: 66 × "═" between its corners.
void DrawCardFrame() {
    char line[80 * 3 + 1];
    // Each call rebuilds the one shared line buffer, so a result holds only until the next call
    // and has to be drawn first.
    auto repeat = [&line](const char* start, const char* middle, int count, const char* end) {
        std::strcpy(line, start);
        for (int i = 0; i < count; ++i) std::strcat(line, middle);
        std::strcat(line, end);
        return line;
    };
    // The corners and 66 middle characters make 68, covering columns 7 to 74. The side rows start
    // at column 5 with two solid blocks, which puts their border on column 7 too, and the bottom
    // rows carry the blocks on as a shadow.
    PutTextAt(2, 7, repeat("\xC9", "\xCD", 66, "\xBB"), kBlack, kBlack, 1, 0);
    for (int row = 3; row <= 17; ++row) {
        PutTextAt(row, 5, "\xDB\xDB\xBA", kBlack, kBlack, 1, 0);
        PutTextAt(row, 74, "\xBA", kBlack, kBlack, 1, 0);
    }
    PutTextAt(18, 5, repeat("\xDB\xDB\xC8", "\xCD", 66, "\xBC"), kBlack, kBlack, 1, 0);
    PutTextAt(19, 5, repeat("", "\xDB", 68, ""), kBlack, kBlack, 1, 0);
}

const Look kLabel = Plain(kLightGray);
// The underscores mark where ShowAnsiStats puts the values, so a changed label needs its column
// changed there as well. The text before the name is 13 characters from column 8, hence the name's
// column 21.
const ScreenRow kCardLabels[] = {
    {4, 8, "  User Name: _____________________________  Score: _____________", kLabel},
    {6, 8, "  Last Call: _____________________________   Rank: _____________", kLabel},
    {8, 8, "  Puzzles Solved: _____   Failed: _____   Champion Scores: _____", kLabel},
    {10, 8, "  High Score For Month: __________  Most Solved In A Row: ______", kLabel},
    {12, 8, "  Best Puzzle: ___________________________________________", kLabel},
    {14, 8, "  Total Letters Guessed Right: __________      Wrong: __________", kLabel},
    {16, 8, "  Win/Loss Ratio: ____                   Right/Wrong Ratio: ____", kLabel},
};

// The figures of the caller's record as the screen shows them.
struct StatsFigures {
    char name[27];
    char bestPuzzle[46];
    char score[16];
    char lastCall[100];
    // RankText asks for at least 24 bytes.
    char rank[24];
    char solved[8];
    char failed[8];
    char champScores[8];
    char highScore[16];
    char mostInARow[8];
    char lettersRight[16];
    char lettersWrong[16];
    // Holds the 12 bytes FormatRatio asks for, with room for the percent sign appended after it.
    char winLoss[16];
    char rightWrong[16];
};

// Both layouts share these strings; only the pattern of the last call differs between them.
void GatherFigures(StatsFigures* f, const char* lastCallPattern) {
    // First: ranking writes the caller's record back, which brings in what
    // other nodes credited him meanwhile.
    RankText(f->rank);
    const PlayerRecord& r = door.callerRecord;
    CopyField(f->name, r.name, sizeof r.name);
    CopyField(f->bestPuzzle, r.bestPuzzle, sizeof r.bestPuzzle);
    std::snprintf(f->score, sizeof f->score, "%ld", static_cast<long>(PlayerScore(r)));
    FormatLastOn(f->lastCall, sizeof f->lastCall, lastCallPattern, r.lastOn);
    std::snprintf(f->solved, sizeof f->solved, "%u", r.solved);
    std::snprintf(f->failed, sizeof f->failed, "%u", r.failed);
    std::snprintf(f->champScores, sizeof f->champScores, "%u", r.champScores);
    std::snprintf(f->highScore, sizeof f->highScore, "%ld", static_cast<long>(r.highScore));
    std::snprintf(f->mostInARow, sizeof f->mostInARow, "%u", r.mostInARow);
    std::snprintf(f->lettersRight, sizeof f->lettersRight, "%ld",
                  static_cast<long>(r.lettersRight));
    std::snprintf(f->lettersWrong, sizeof f->lettersWrong, "%ld",
                  static_cast<long>(r.lettersWrong));
    // This is a share of both counts together, not one divided by the other: 30 solved and 10
    // failed give 30 * 100 / 40, shown as 75%.
    FormatRatio(f->winLoss, r.solved, r.failed);
    std::strcat(f->winLoss, "%");
    // A negative count of wrong letters can only come from a damaged record.
    FormatRatio(f->rightWrong, r.lettersRight, r.lettersWrong > 0 ? r.lettersWrong : 0);
    std::strcat(f->rightWrong, "%");
}

void ShowAnsiStats(const StatsFigures& f) {
    ClearScreen();
    DrawCardFrame();
    // Labels go down before the values because both use the same cells.
    DrawRows(kCardLabels);
    const struct {
        int row;
        int column;
        const char* value;
    } values[] = {
        {4, 21, f.name},        {4, 59, f.score},         {6, 21, f.lastCall},
        {6, 59, f.rank},        {8, 26, f.solved},        {8, 42, f.failed},
        {8, 67, f.champScores}, {10, 32, f.highScore},    {10, 66, f.mostInARow},
        {12, 23, f.bestPuzzle}, {14, 39, f.lettersRight}, {14, 62, f.lettersWrong},
        {16, 26, f.winLoss},    {16, 68, f.rightWrong},
    };
    for (const auto& v : values) PutTextAt(v.row, v.column, v.value, kRed, kBlack, 0, 0);
    PutTextAt(21, 34, "Press RETURN:", kGreen, kBlack, 0, 0);
}

// One label and its value on a line of their own.
void PutLabelled(const char* labelFormat, const char* indent, const char* value, uint8_t labelFg,
                 uint8_t valueFg) {
    char label[100];
    // The label format must hold exactly one %s, which takes the indent.
    std::snprintf(label, sizeof label, labelFormat, indent);
    PutText(label, kAtCursor, Bright(labelFg));
    PutText(value, kEndLine, Bright(valueFg));
}

void PutHeading(const char* text) {
    PutText(text, kCentredLine, Look{kLightGray, kBlue, 1, 0});
}

void ShowTextStats(const StatsFigures& f) {
    char indent[40];
    // A halfWidth of 40 gives 25 spaces. The buffer has room for 39 and the NUL, so halfWidth must
    // stay below 55.
    MakeSpaces(door.halfWidth - 15, indent);
    char line[100];

    ClearScreen();
    NewLine();
    NewLine();
    std::snprintf(line, sizeof line, "Name: %s", f.name);
    PutText(line, kCentredLine, Bright(kLightGray));
    PutText(f.lastCall, kCentredLine, Bright(kGreen));
    NewLine();
    PutHeading("Current Stats");
    NewLine();
    PutLabelled("%sPuzzles Solved:      ", indent, f.solved, kRed, kBlue);
    PutLabelled("%sPuzzles Failed:      ", indent, f.failed, kRed, kBlue);
    PutLabelled("%sChampion Scores:     ", indent, f.champScores, kRed, kBlue);
    PutLabelled("%sScore:               ", indent, f.score, kRed, kBlue);
    PutLabelled("%sRank: ", indent, f.rank, kRed, kBlue);
    NewLine();
    PutHeading("Your Past History");
    NewLine();
    char bestPuzzle[sizeof f.bestPuzzle];
    std::strcpy(bestPuzzle, f.bestPuzzle);
    // Cuts the copy, as the figures are const. With a halfWidth of 20, the indent of 5, the label
    // of 13 and these 21 characters end at column 39. A shorter text just has its own NUL written
    // again.
    if (!WideScreen()) bestPuzzle[strnlen(bestPuzzle, 21)] = '\0';
    PutLabelled("%sHigh Score:  ", indent, f.highScore, kBlue, kRed);
    PutLabelled("%sBest Puzzle: ", indent, bestPuzzle, kBlue, kRed);
    PutLabelled("%sMost Solved In A Row:   ", indent, f.mostInARow, kBlue, kRed);
    PutLabelled("%sLetters Guessed Right:  ", indent, f.lettersRight, kBlue, kRed);
    PutLabelled("%sLetters Guessed Wrong:  ", indent, f.lettersWrong, kBlue, kRed);
    NewLine();
    PutText("Press RETURN:", kCentred, Plain(kGreen));
}

}  // namespace

void FormatRankText(char* buffer, unsigned rank, bool tied) {
    const char* suffix = "th";
    if (rank % 10 == 1 && rank != 11) suffix = "st";
    if (rank % 10 == 2 && rank != 12) suffix = "nd";
    if (rank % 10 == 3 && rank != 13) suffix = "rd";
    // With a 32-bit rank the longest result is 5 + 10 + 2 characters and the NUL, 18 bytes.
    std::sprintf(buffer, "%s%u%s", tied ? "Tied " : "", rank, suffix);
}

void FormatRatio(char* buffer, int64_t part, int64_t other) {
    int64_t percent = 0;
    // The test also keeps 0 and 0 from dividing by zero. Division drops the fraction: 2 and 1 give
    // 200 / 3, so 66, while 1 and 19 give 5, printed as 05.
    if (part > 0 && part + other > 0) percent = part * 100 / (part + other);
    std::sprintf(buffer, "%02" PRId64, percent);
}

void FormatLastOn(char* buffer, size_t size, const char* pattern, const int16_t* lastOn) {
    // Names and AM/PM come from fixed tables (the door's texts are English
    // whatever the locale); out-of-range fields of a damaged record stay harmless.
    auto inRange = [](int value, int low, int high) { return value >= low && value <= high; };
    int wday = lastOn[6];
    int mon = lastOn[4];
    std::string expanded;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            // Both signs are kept because strftime reduces the pair to one later. Skipping them
            // together also stops the second from being read as the start of %a, %b or %p.
            expanded += "%%";
            ++p;
        } else if (p[0] == '%' && p[1] == 'p') {
            expanded += lastOn[2] < 12 ? "AM" : "PM";
            ++p;
        } else if (p[0] == '%' && p[1] == 'a') {
            expanded += inRange(wday, 0, 6) ? kAbbrevDays[wday] : "?";
            ++p;
        } else if (p[0] == '%' && p[1] == 'b') {
            expanded += inRange(mon, 0, 11) ? kAbbrevMonths[mon] : "?";
            ++p;
        } else {
            expanded += *p;
        }
    }
    // The nine values follow the order of the standard struct tm fields, so months count from 0
    // and years from 1900: a 4 in lastOn[4] is May.
    struct tm when {};
    when.tm_sec = lastOn[0];
    when.tm_min = lastOn[1];
    when.tm_hour = lastOn[2];
    when.tm_mday = lastOn[3];
    when.tm_mon = mon;
    when.tm_year = lastOn[5];
    when.tm_wday = wday;
    when.tm_yday = lastOn[7];
    when.tm_isdst = lastOn[8];
    // A return of 0 leaves the buffer's contents unspecified, so it is made an empty string.
    if (std::strftime(buffer, size, expanded.c_str(), &when) == 0 && size > 0) buffer[0] = '\0';
}

void RankText(char* buffer) {
    TellSaveLoss(WriteCallerRecord());
    // Stands as the answer if the ranking file cannot be opened.
    std::strcpy(buffer, "??");
    int handle = OpenRankingFile();
    if (handle < 0) return;
    bool tied = false;
    // The score is taken after the save, so it includes what the save brought in. In a dense rank
    // equal scores share a place and no place is skipped: with 90, 80, 80 and 70, an 80 is tied
    // second and the 70 is third.
    unsigned rank = DenseRankOf(handle, PlayerScore(door.callerRecord), &tied);
    FileClose(handle);
    FormatRankText(buffer, rank, tied);
}

void ShowPersonalStats() {
    bool ansi = AnsiMode();
    StatsFigures figures{};
    // The text layout prints the date without a label, so its pattern brings its own; the card
    // already has one. The mode is read once, which keeps pattern and layout matched.
    GatherFigures(&figures, ansi ? "%a; %b %d, %Y  %I:%M %p" : "Laston: %a; %b %d, %Y  %I:%M %p");
    if (ansi) {
        ShowAnsiStats(figures);
    } else {
        ShowTextStats(figures);
    }
    WaitForKeyOf("\r\a");  // RETURN, or the end of the sysop's chat
    ClearScreen();
}
