// The board's web pages: what the top-ten bulletins show, read once and
// written as a page for people and as JSON for programs.
#include "players/web_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "league/league_pages.h"
#include "league/standings.h"
#include "log/activity_log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/web_text.h"
#include "players/player_file.h"
#include "players/ranking.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_slot.h"
#include "state/door_state.h"

namespace {

// Both the size of the ranking array in ReadTopTen and the limit given to TopRanking, so the two
// cannot drift apart.
constexpr int kTopRows = 10;

// One line of the top ten. The score is the one the ranking was ordered by, held beside the record
// because the pages print it as the points.
struct TopRow {
    unsigned rank;
    int32_t score;
    PlayerRecord record;
};

// A slot's values copied out of its file text. The fail count stays text: the HTML shows it as
// stored, the JSON turns it into a number.
struct SlotSummary {
    int number;
    std::string topic;
    std::string champion;
    std::string timesFailed;
    bool inPlay;
};

// Everything the pages show, read before either is made.
struct BoardScores {
    // Set once before the readers run, so that the page and the JSON carry the same moment.
    int32_t made = 0;
    int statsMonth = 0;
    std::vector<TopRow> rows;
    int32_t lastMonthHigh = 0;
    std::vector<std::string> holders;
    bool haveRecord = false;
    // These three are filled only when haveRecord is true, and the puzzle's text only when
    // recordSlot is 0.
    std::string recordFails;
    std::string recordBy;
    std::string recordPuzzle;  // "" while a slot still holds it
    int recordSlot = 0;
    std::vector<SlotSummary> slots;
};

// Stops at the width when there is no terminator, so a stored name that fills its whole field is
// still read within bounds.
std::string Field(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

// TopRanking does the choosing in one pass and puts the header into door.playerHeader, so the
// month, last month's high and the holders' names are taken after it. With no player file the
// fields keep their empty defaults and the pages are still made.
void ReadTopTen(BoardScores* s) {
    int handle = OpenRankingFile();
    if (handle < 0) return;
    RankEntry ranking[kTopRows];
    int32_t count = TopRanking(handle, ranking, kTopRows);
    s->statsMonth = door.playerHeader.statsMonth;
    s->lastMonthHigh = door.playerHeader.lastMonthHigh;
    unsigned rank = 1;
    for (int32_t i = 0; i < count; i++) {
        // Dense ranks: equal scores share one and the next lower score takes the following number,
        // so 90, 90, 70 gives 1, 1, 2. The step comes before the record is read, so a record that
        // cannot be read loses its row without shifting the ranks after it.
        if (i > 0 && ranking[i].score != ranking[i - 1].score) rank++;
        TopRow row{rank, ranking[i].score, {}};
        if (ReadPlayerRecordAt(handle, ranking[i].offset, &row.record)) s->rows.push_back(row);
    }
    // The holder names lie between the header and the first record.
    long end = door.playerHeader.recordsOffset;
    long length = FileLength(handle);
    // An offset past the end of the file is cut to the file's length, so the names are sought only
    // in bytes that exist.
    if (end > length) end = length;
    long names = 0;
    char* block = ReadHolderNames(handle, end, &names);
    // The names lie end to end, each kHolderNameSize bytes, and Field copies each one out before
    // the block is released. A null block gives no holders.
    for (long n = 0; block != nullptr && n < names; n++)
        s->holders.push_back(Field(block + n * kHolderNameSize, kHolderNameSize));
    delete[] block;
    FileClose(handle);
}

// The strings are copied into `s` before FreeFailRecord runs. Any result but 1 leaves haveRecord
// false, which the page shows as no section and the JSON as null.
void ReadRecord(BoardScores* s) {
    FailRecord record{};
    if (ReadFailRecord(&record) != 1) return;
    s->haveRecord = true;
    s->recordFails = record.failCount;
    s->recordBy = record.enteredBy;
    s->recordSlot = SlotOfRecordPuzzle(record);
    // The puzzle's text is kept only when no slot holds it any more. Otherwise the pages name the
    // slot number, and the text of a puzzle still there reaches neither file.
    if (s->recordSlot == 0) s->recordPuzzle = record.puzzle;
    FreeFailRecord(&record);
}

// Each slot's line as a play reads it, its default when the file lacks it;
// nothing is created or repaired.
std::string SlotLine(char** lines, int crs, int line) {
    // `line` counts from 0 and `crs` is how many lines were found: with 5 found, index 4 is read
    // and index 5 takes its default.
    if (lines == nullptr || line >= crs) return kSlotFields[line].byDefault;
    return SlotLineAsRead(line, lines[line]);
}

// Runs over slots 1 to puzzleCount and adds an entry for each, even when its text could not be
// had: `have` is then null and SlotLine gives the defaults.
void ReadSlots(BoardScores* s) {
    for (int n = 1; n <= door.config.puzzleCount; n++) {
        char* lines[kSlotLines] = {};
        int crs = 0;
        char* text = PeekSlotText(n, lines, &crs);
        char** have = text != nullptr ? lines : nullptr;
        // SlotLine returns strings of their own, so they outlive the text that `lines` points
        // into, which is deleted just below. A slot is in play only when its lock line is exactly
        // LOCK.
        s->slots.push_back({n, SlotLine(have, crs, kTopicLine), SlotLine(have, crs, kChampionLine),
                            SlotLine(have, crs, kTimesFailedLine),
                            SlotLine(have, crs, kLockLine) == std::string("LOCK")});
        delete[] text;
    }
}

// "2026-12-22"; "" for a record never saved by a call.
std::string LastOnDate(const PlayerRecord& r) {
    // One field that is not zero is enough to make it a date; only a record with all of them zero
    // counts as never.
    bool never = true;
    for (int16_t field : r.lastOn)
        if (field != 0) never = false;
    if (never) return "";
    char text[40];
    // The fields follow struct tm, with years from 1900 and months from 0: 126, 11 and 22 in
    // fields 5, 4 and 3 give 2026-12-22.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", r.lastOn[5] + 1900, r.lastOn[4] + 1,
                  r.lastOn[3]);
    return text;
}

// The percentage of solved puzzles, rounded down: 2 solved and 1 failed give 200 / 3 = 66. Zero
// solved returns before the division, which also covers a player with no plays at all, whose total
// would be 0.
unsigned Ratio(const PlayerRecord& r) {
    unsigned total = static_cast<unsigned>(r.solved) + r.failed;
    return r.solved == 0 ? 0 : r.solved * 100u / total;
}

std::string Number(long value) {
    return std::to_string(value);
}

// Names go through HtmlText because they are players' own text, while the ratio cell carries
// markup of its own. The cells must keep the order and number of the eight headings.
std::string TopTenHtml(const BoardScores& s) {
    std::string html =
        "<table class=\"scores\">\n<thead><tr><th class=\"number\">Rank</th><th>Name</th>"
        "<th class=\"wide\">Last On</th><th class=\"number\">Solved</th>"
        "<th class=\"number\">Failed</th><th class=\"number wide\">Champ</th>"
        "<th class=\"number wide\">Ratio</th><th class=\"number\">Points</th></tr></thead>\n"
        "<tbody>\n";
    for (const TopRow& row : s.rows) {
        const PlayerRecord& r = row.record;
        char ratio[16];
        // At least two digits: 5 shows as 05, 100 stays 100. The JSON gives the plain number
        // instead.
        std::snprintf(ratio, sizeof ratio, "%02u", Ratio(r));
        html +=
            std::string("<tr") + (row.rank == 1 ? " class=\"first\"" : "") + ">" +
            HtmlCell("number c-lightgray", RankText(row.rank)) +
            HtmlCell("name c-lightmagenta", HtmlText(Field(r.name, sizeof r.name))) +
            HtmlCell("wide c-lightgreen", LastOnDate(r).empty() ? "never" : LastOnDate(r)) +
            HtmlCell("number c-lightblue", Number(r.solved)) +
            HtmlCell("number c-lightblue", Number(r.failed)) +
            HtmlCell("number wide c-lightblue", Number(r.champScores)) +
            HtmlCell("number wide c-lightmagenta",
                     std::string(ratio) + "<span class=\"c-magenta\">%</span>") +
            HtmlCell(row.score < 0 ? "number c-lightcyan" : "number c-yellow", Number(row.score)) +
            "</tr>\n";
    }
    // Without rows one cell spans all eight columns; a change in the number of columns must change
    // the colspan too.
    if (s.rows.empty())
        html +=
            "<tr><td colspan=\"8\" class=\"c-lightgray\">No one has played this month.</td></tr>\n";
    return html + "</tbody>\n</table>\n";
}

// The heading and the list are written even when there are no holders; the list is then empty.
std::string HolderHtml(const BoardScores& s) {
    std::string html = "<h2 class=\"c-cyan\">Last Month's High (" + Number(s.lastMonthHigh) +
                       ") By:</h2>\n<ul class=\"holders\">\n";
    for (const std::string& name : s.holders)
        html += "<li class=\"c-lightblue\">" + HtmlText(name) + "</li>\n";
    return html + "</ul>\n";
}

std::string RecordHtml(const BoardScores& s) {
    if (!s.haveRecord) return "";
    // The slot's note is already written with its angle brackets escaped, so only the stored
    // puzzle text passes through HtmlText.
    std::string puzzle = s.recordSlot > 0
                             ? "&lt;It is currently puzzle #" + Number(s.recordSlot) + "&gt;"
                             : HtmlText(s.recordPuzzle);
    return "<h2 class=\"c-cyan\">Record Puzzle Was Failed " + HtmlText(s.recordFails) +
           " Times:</h2>\n<p class=\"record\">Entered By: " + HtmlText(s.recordBy) +
           "<br>\n<span class=\"c-lightblue\">" + puzzle + "</span></p>\n";
}

// Whether a slot is in play is left out of this table; only the JSON tells it.
std::string SlotsHtml(const BoardScores& s) {
    std::vector<std::string> rows;
    for (const SlotSummary& slot : s.slots)
        rows.push_back(HtmlCell("number c-lightgray", RankText(slot.number)) +
                       HtmlCell("name c-lightgreen", HtmlText(slot.topic)) +
                       HtmlCell("name c-lightmagenta", HtmlText(slot.champion)) +
                       HtmlCell("number wide c-lightblue", HtmlText(slot.timesFailed)));
    return HtmlTable("The Puzzles", "slots",
                     "<th class=\"number\">Puzzle</th><th>Topic</th><th>Champion</th>"
                     "<th class=\"number wide\">Failed</th>",
                     rows);
}

std::string BbsName() {
    return Field(door.config.bbsName, sizeof door.config.bbsName);
}

// Joins the sections in reading order from values already gathered in `s`. The league's part
// follows only when there are standings, with a link to the league's own page.
std::string BoardHtml(const std::string& folder, const BoardScores& s,
                      const LeaguePacket* standings) {
    char date[64];
    FormatLocalTime(date, sizeof date, "%A; %B %d, %Y at %I:%M %p", s.made);
    std::string body = "<h1>Gibbetron Man Top Ten</h1>\n<p class=\"c-lightmagenta\">" +
                       HtmlText(BbsName()) + "</p>\n<p class=\"c-red\">As of: " + date + "</p>\n" +
                       TopTenHtml(s) + HolderHtml(s) + RecordHtml(s) + SlotsHtml(s);
    if (standings != nullptr)
        body += "<h2 class=\"c-cyan\">League " + HtmlText(standings->league) + " - " +
                MonthName(standings->year, standings->month) + "</h2>\n" +
                LeagueTopTenHtml(*standings) + "<p><a href=\"" + kLeaguePage +
                "\">Every board of the league</a></p>\n";
    return WebPage(folder, BbsName() + " - Gibbetron Man Top Ten", body);
}

// A player never on has null for lastOn, where the page says "never", so a program need not tell a
// word from a date.
std::string PlayerJson(const TopRow& row) {
    const PlayerRecord& r = row.record;
    return "{\"rank\":" + Number(row.rank) + ",\"name\":" + JsonText(Field(r.name, sizeof r.name)) +
           ",\"lastOn\":" + (LastOnDate(r).empty() ? "null" : "\"" + LastOnDate(r) + "\"") +
           ",\"solved\":" + Number(r.solved) + ",\"failed\":" + Number(r.failed) +
           ",\"champScores\":" + Number(r.champScores) + ",\"ratio\":" + Number(Ratio(r)) +
           ",\"points\":" + Number(row.score) + "}";
}

// `each` must return finished JSON, since its result goes in as it is. The comma is put before
// every item but the first, so none trails; an empty list gives [] on one line.
template <typename T, typename Each>
std::string JsonList(const std::vector<T>& items, Each each) {
    std::string json = "[";
    for (size_t i = 0; i < items.size(); i++) json += (i ? ",\n  " : "\n  ") + each(items[i]);
    return json + (items.empty() ? "]" : "\n]");
}

std::string BoardJson(const BoardScores& s, const LeaguePacket* standings) {
    std::string json =
        "{\"format\":\"gibbetron-scores\",\"version\":" + Number(kWebJsonVersion) +
        ",\n\"made\":\"" + UtcTimeText(s.made) + "\",\"madeSeconds\":" + Number(s.made) +
        ",\n\"board\":" + JsonText(BbsName()) + ",\"month\":" + Number(s.statsMonth) +
        ",\n\"points\":{\"solve\":" + Number(door.config.solvePoints) +
        ",\"fail\":" + Number(door.config.failPoints) +
        ",\"champion\":" + Number(door.config.champPoints) + "},\n\"players\":";
    json += JsonList(s.rows, PlayerJson);
    json += ",\n\"lastMonthHigh\":{\"points\":" + Number(s.lastMonthHigh) +
            ",\"by\":" + JsonList(s.holders, JsonText) + "},\n\"mostFailed\":";
    // Either `puzzle` or `slot` is null, never both: a record held by slot 3 gives slot 3 and a
    // null puzzle. The fail count is stored as text, and atol makes it 0 when it does not start
    // with a number.
    if (s.haveRecord)
        json += "{\"fails\":" + Number(std::atol(s.recordFails.c_str())) +
                ",\"enteredBy\":" + JsonText(s.recordBy) +
                ",\"puzzle\":" + (s.recordSlot > 0 ? "null" : JsonText(s.recordPuzzle)) +
                ",\"slot\":" + (s.recordSlot > 0 ? Number(s.recordSlot) : "null") + "}";
    else
        json += "null";
    json += ",\n\"slots\":" + JsonList(s.slots, [](const SlotSummary& slot) {
                return "{\"number\":" + Number(slot.number) + ",\"topic\":" + JsonText(slot.topic) +
                       ",\"champion\":" + JsonText(slot.champion) +
                       ",\"timesFailed\":" + Number(std::atol(slot.timesFailed.c_str())) +
                       ",\"inPlay\":" + (slot.inPlay ? "true" : "false") + "}";
            });
    // Only the league's name, month and the name of its JSON file go in here; the standings
    // themselves are not repeated, unlike on the page.
    json += ",\n\"league\":";
    if (standings != nullptr)
        json += "{\"name\":" + JsonText(standings->league) + ",\"month\":\"" +
                MonthText(standings->year, standings->month) + "\",\"json\":\"" + kLeagueJson +
                "\"}";
    else
        json += "null";
    return json + "\n}\n";
}

}  // namespace

// All reading is done before the first file is written, so both show the same figures.
bool WriteBoardPages(const std::string& folder, const LeaguePacket* standings,
                     std::string* failure) {
    BoardScores s;
    s.made = NowSeconds();
    ReadTopTen(&s);
    ReadRecord(&s);
    ReadSlots(&s);
    bool page = WriteWebFile(folder, kBoardPage, BoardHtml(folder, s, standings), failure);
    bool json = WriteWebFile(folder, kBoardJson, BoardJson(s, standings), failure);
    // Joined only after both calls, so that a page that fails does not keep the JSON from being
    // written.
    return page && json;
}

// The results of the two writers are not looked at; the one failure text they share decides
// whether anything is logged.
void WriteWebPages(const LeagueConfig* config, const LeaguePacket* standings) {
    if (!WebFolderWanted(door.later.webFolder)) return;
    std::string folder = door.later.webFolder;
    std::string failure;
    WriteBoardPages(folder, standings, &failure);
    // The league's pages went into this folder with its bulletins already.
    bool written = config != nullptr && standings != nullptr && config->webFolder == folder;
    // The folders are compared as exact text. The league's pages are written here when the folders
    // differ, or when config or standings is null.
    if (!written) WriteLeaguePages(folder, config, standings, &failure);
    if (failure.empty()) return;
    char line[kLogLineSize];
    // At most 70 characters of the reason are taken, which bounds the line at 3 tabs, 22
    // characters of text, the 70 and the newline: 96 in all.
    std::snprintf(line, sizeof line, "\t\t\tWeb page not written: %.70s\n", failure.c_str());
    LogWrite(line);
}
