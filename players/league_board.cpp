// The league standings pages from league/standings (installed by the
// import), with the caller found by his name on this board.
#include "players/league_board.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "league/history.h"
#include "league/league_config.h"
#include "league/standings.h"
#include "players/score_board.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/node_status.h"
#include "term/output.h"

namespace {

// Draws the league standings ten players to a page, then tells the caller his place and offers the
// past months when some are kept. The public entry marks the node's activity and hands over to the
// page loop, which loads the configuration and the standings afresh, finds the caller's own entry,
// and draws one row per player. Both the normal end and the "no standings" end go through the same
// closing step, which alone leads on to the past months. Q at a page prompt leaves at once and
// skips that step. Each row has a wide and a narrow layout, chosen by the screen width.
const char kTitle[] = "L E A G U E   S T A N D I N G S";
const char kWideHead[] =
    " RANK  NAME                 BOARD                SOLVED FAILED CHAMP POINTS   ";
const char kNarrowHead[] = "RANK NAME         BOARD      PTS      ";
const char kPagePrompt[] = "-Press Any Key - (Q) to quit-";
const char kClosePrompt[] = "-Press Any Key-";
const char kPastPrompt[] = "-Press Any Key - (P)ast Months-";
const char kPastTitle[] = "P A S T   M O N T H S";
const char kPastWideHead[] =
    "MONTH          CHAMPION BOARD      TOP THREE                                  ";
const char kPastNarrowHead[] = "MONTH   BOARD       FIRST             ";

// Text buffers for one row's numbers. snprintf cuts what does not fit, so a count shows seven
// characters at most, while points has room for any 64-bit value with its sign.
struct Row {
    char rank[16];
    char solved[8];
    char failed[8];
    char champScores[8];
    char points[24];
};

// `own` marks the caller's row: ">" before the rank in both layouts, a blue background on rank and
// name in the wide one, and a bright name in the narrow one.
void DrawRow(const LeaguePacket& s, const LeaguePlayer& p, bool own) {
    Row t;
    std::snprintf(t.rank, sizeof t.rank, own ? " >#%d" : "  #%d", p.rank);
    std::snprintf(t.solved, sizeof t.solved, "%u", p.solved);
    std::snprintf(t.failed, sizeof t.failed, "%u", p.failed);
    std::snprintf(t.champScores, sizeof t.champScores, "%u", p.champScores);
    std::snprintf(t.points, sizeof t.points, "%lld", static_cast<long long>(p.score));
    // The board lookup may give null, so the name falls back to "?" before anything reads it.
    const LeagueBoard* board = StandingsBoard(s, p.board);
    const char* boardName = board != nullptr ? board->name.c_str() : "?";
    // Only rank 1 blinks, and only in the wide layout. Players who share rank 1 all blink.
    uint8_t blink = p.rank == 1 ? 1 : 0;
    Look name = {own ? kLightGray : kMagenta, own ? kBlue : kBlack, 1, blink};
    if (WideScreen()) {
        const FieldText row[] = {
            {t.rank, -1, 7, {kLightGray, own ? kBlue : kBlack, uint8_t{own}, 0}},
            {" ", -1, 0, {kLightGray, kBlack, 0, 0}},
            {p.name.c_str(), 20, 21, name},
            {boardName, 20, 21, {kGreen, kBlack, 1, 0}},
            {t.solved, 7, 7, {kBlue, kBlack, 1, 0}},
            {t.failed, 7, 7, {kBlue, kBlack, 1, 0}},
            {t.champScores, 6, 6, kCurrentLook},
            {t.points, -1, 0, {p.score < 0 ? kCyan : kBrown, kBlack, 1, blink}},
        };
        PutFields(row);
    } else {
        const FieldText row[] = {
            {t.rank, -1, 6, {kLightGray, kBlack, 0, 0}},
            {p.name.c_str(), 12, 13, {kLightGray, kBlack, uint8_t{own}, 0}},
            {boardName, 10, 11, {kLightGray, kBlack, 0, 0}},
            {t.points, -1, 0, {kLightGray, kBlack, 0, 0}},
        };
        PutFields(row);
    }
    NewLine();
}

// One kept month: its champion board (several on a tie) and its first three
// players with their ranks.
void DrawPastMonth(const LeaguePacket& s) {
    std::string month = WideScreen() ? MonthName(s.year, s.month) : MonthText(s.year, s.month);
    std::string board = LeadingBoardNames(s);
    // With no leading board the column shows "-" instead of a blank.
    if (board.empty()) board.push_back('-');
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // a literal added to a temporary string.
    std::string top[3];
    // The rank comes from the player's entry, not from the loop index, so a tie can show as "#1",
    // "#1", "#3". With fewer than three players the remaining strings stay empty.
    for (size_t i = 0; i < 3 && i < s.players.size(); i++) {
        top[i].push_back('#');
        top[i] += std::to_string(s.players[i].rank);
        top[i].push_back(' ');
        top[i] += s.players[i].name;
    }
    if (WideScreen()) {
        const FieldText row[] = {
            {" ", -1, 0, {kLightGray, kBlack, 0, 0}},
            {month.c_str(), 14, 15, {kCyan, kBlack, 1, 0}},
            {board.c_str(), 19, 20, {kGreen, kBlack, 1, 0}},
            {top[0].c_str(), 13, 14, {kMagenta, kBlack, 1, 0}},
            {top[1].c_str(), 13, 14, {kMagenta, kBlack, 1, 0}},
            {top[2].c_str(), 13, 0, {kMagenta, kBlack, 1, 0}},
        };
        PutFields(row);
    } else {
        const FieldText row[] = {
            {" ", -1, 0, {kLightGray, kBlack, 0, 0}},
            {month.c_str(), -1, 8, {kLightGray, kBlack, 0, 0}},
            {board.c_str(), 11, 12, {kLightGray, kBlack, 0, 0}},
            {top[0].c_str(), 18, 0, {kLightGray, kBlack, 0, 0}},
        };
        PutFields(row);
    }
    NewLine();
}

// The place line and the closing prompt; gives the key pressed. `past`: the
// prompt offers the past months.
int WaitForClose(const std::string& place, bool past) {
    NewLine();
    PutText(place.c_str(), kCentredLine, Bright(kCyan));
    PutText(past ? kPastPrompt : kClosePrompt, kCentred, Bright(kLightGray));
    // Keys typed ahead are dropped first, so that they cannot close the screen before the place
    // line is read.
    FlushInput();
    return GetKey(kWaitForKey);
}

// The kept months, newest first, ten to a page.
void ShowPastMonths(const std::vector<KeptMonth>& months) {
    size_t shown = 0;
    for (const KeptMonth& kept : months) {
        LeaguePacket s;
        std::string error;
        // A month that does not load is skipped before it is counted, so it takes up no row and
        // starts no page.
        if (!LoadKeptMonth(kept, &s, &error)) continue;
        // The prompt comes before the eleventh, twenty-first and so on month that loads, never
        // after the last: exactly ten months go straight to the closing prompt.
        if (shown % 10 == 0) {
            if (shown > 0) {
                NewLine();
                PutText(kPagePrompt, kCentred, Bright(kLightGray));
                FlushInput();
                int key = GetKey(kWaitForKey);
                if (key == 'q' || key == 'Q') return;
            }
            // The season is that of the first month on the page, even if later rows on it belong
            // to another season.
            std::string subtitle = s.league + " - Season " + std::to_string(kept.season);
            DrawScoreBoardHead(kPastTitle, kPastWideHead, kPastNarrowHead, subtitle.c_str());
        }
        DrawPastMonth(s);
        shown++;
    }
    // When no month loaded, the loop drew no heading, so it is drawn here above the closing
    // prompt.
    if (shown == 0) DrawScoreBoardHead(kPastTitle, kPastWideHead, kPastNarrowHead);
    NewLine();
    PutText(kClosePrompt, kCentred, Bright(kLightGray));
    FlushInput();
    GetKey(kWaitForKey);
}

// The closing prompt, and the past months when the caller asks for them.
void CloseOrShowPast(const std::string& place) {
    // The list is read before the prompt, so P is offered only when there is something to show.
    // Without kept months, P closes the screen like any other key.
    std::vector<KeptMonth> months = KeptMonths();
    int key = WaitForClose(place, !months.empty());
    if (!months.empty() && (key == 'p' || key == 'P')) ShowPastMonths(months);
}

void ShowPages() {
    LeagueConfig config;
    LeaguePacket s;
    std::string error;
    // The checks run in this order because the season comparison needs both files loaded.
    // Standings of a season other than the configured one count as none.
    if (!LoadLeagueConfig(&config, &error) || !LoadStandings(&s, &error) ||
        s.season != config.season) {
        DrawScoreBoardHead(kTitle, kWideHead, kNarrowHead);
        NewLine();
        CloseOrShowPast("No League Standings Yet.");
        return;
    }
    std::string subtitle = s.league + " - " + MonthName(s.year, s.month);
    int myBoard = StandingsBoardOf(s, config.address);
    // At most 25 bytes are taken, so a name field without a terminator is not read past that
    // point.
    std::string me(door.callerRecord.name, strnlen(door.callerRecord.name, 25));
    const LeaguePlayer* mine = nullptr;
    // Both board and name must match, since a player on another board may have the same name.
    // `mine` points into s.players, which must not change while it is in use.
    for (const LeaguePlayer& p : s.players)
        if (p.board == myBoard && p.name == me) mine = &p;
    size_t shown = 0;
    for (const LeaguePlayer& p : s.players) {
        if (shown % 10 == 0) {
            if (shown > 0) {
                NewLine();
                PutText(kPagePrompt, kCentred, Bright(kLightGray));
                FlushInput();
                int key = GetKey(kWaitForKey);
                if (key == 'q' || key == 'Q') return;
            }
            DrawScoreBoardHead(kTitle, kWideHead, kNarrowHead, subtitle.c_str());
        }
        // The caller's row is known by its address, so this loop must go over the players by
        // reference; a copy would never equal `mine`.
        DrawRow(s, p, &p == mine);
        shown++;
    }
    if (shown == 0) DrawScoreBoardHead(kTitle, kWideHead, kNarrowHead, subtitle.c_str());
    // The total is the number of players listed, so rank 3 among 57 gives "You Are #3 Of 57 In The
    // League."
    std::string place = mine != nullptr ? "You Are #" + std::to_string(mine->rank) + " Of " +
                                              std::to_string(s.players.size()) + " In The League."
                                        : std::string("You Are Not In The League's Standings.");
    CloseOrShowPast(place);
}

}  // namespace

void ShowLeagueStandings() {
    // The earlier activity is kept and put back after the pages return, which covers the early
    // exits by Q as well.
    uint8_t was = SetActivity(kAtScoreBoard);
    ClearScreen();
    NewLine();
    PutText("Please Wait", kCentred, BrightBlinking(kRed));
    ShowPages();
    SetActivity(was);
}
