// The league standings pages from league/standings (installed by the
// import), with the caller found by his name on this board.
#include "players/league_board.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "league/league_config.h"
#include "league/standings.h"
#include "players/score_board.h"
#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/node_status.h"
#include "term/output.h"

namespace {

// Loads the league setup and the standings, draws the players in pages of ten in the order the
// standings hold them, and ends with the caller's place. The entry function puts up a wait notice
// and sets the node's activity around the paging loop, which formats one row per player in a wide
// or a narrow layout. Paging and closing both wait for a key, and quitting at a page prompt skips
// the closing line.
const char kTitle[] = "L E A G U E   S T A N D I N G S";
const char kWideHead[] =
    " RANK  NAME                 BOARD                SOLVED FAILED CHAMP POINTS   ";
const char kNarrowHead[] = "RANK NAME         BOARD      PTS      ";
const char kPagePrompt[] = "-Press Any Key - (Q) to quit-";
const char kClosePrompt[] = "-Press Any Key-";

// Holds the number texts while the row is drawn, since the fields only point at them. The longest
// rank, " >#-2147483648", is 14 characters and fits with its terminator.
struct Row {
    char rank[16];
    char solved[8];
    char failed[8];
    char champScores[8];
    char points[24];
};

void DrawRow(const LeaguePacket& s, const LeaguePlayer& p, bool own) {
    Row t;
    std::snprintf(t.rank, sizeof t.rank, own ? " >#%d" : "  #%d", p.rank);
    std::snprintf(t.solved, sizeof t.solved, "%u", p.solved);
    std::snprintf(t.failed, sizeof t.failed, "%u", p.failed);
    std::snprintf(t.champScores, sizeof t.champScores, "%u", p.champScores);
    std::snprintf(t.points, sizeof t.points, "%lld", static_cast<long long>(p.score));
    const LeagueBoard* board = StandingsBoard(s, p.board);
    const char* boardName = board != nullptr ? board->name.c_str() : "?";
    // Goes by the stored rank, not the row's position, so players tied at rank 1 would all blink.
    // The narrow layout leaves it out.
    uint8_t blink = p.rank == 1 ? 1 : 0;
    Look name = {own ? kLightGray : kMagenta, own ? kBlue : kBlack, 1, blink};
    if (door.halfWidth == 40) {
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

void WaitForClose(const std::string& place) {
    NewLine();
    PutText(place.c_str(), 1, kCyan, kBlack, 1, 0, 1);
    PutText(kClosePrompt, 1, kLightGray, kBlack, 1, 0, 0);
    // Drops keys typed ahead, which would otherwise close the screen before it is read.
    FlushInput();
    GetKey(kWaitForKey);
}

void ShowPages() {
    LeagueConfig config;
    LeaguePacket s;
    std::string error;
    if (!LoadLeagueConfig(&config, &error) || !LoadStandings(&s, &error)) {
        DrawScoreBoardHead(kTitle, kWideHead, kNarrowHead);
        NewLine();
        WaitForClose("No League Standings Yet.");
        return;
    }
    std::string subtitle = s.league + " - " + MonthName(s.year, s.month);
    int myBoard = StandingsBoardOf(s, config.address);
    // Stops at 25 characters even if the field holds no terminator.
    std::string me(door.callerRecord.name, strnlen(door.callerRecord.name, 25));
    const LeaguePlayer* mine = nullptr;
    // The board must match too: a player of the same name on another board is not the caller.
    for (const LeaguePlayer& p : s.players)
        if (p.board == myBoard && p.name == me) mine = &p;
    size_t shown = 0;
    for (const LeaguePlayer& p : s.players) {
        // With 10 players there is one page and no prompt here; an 11th brings the prompt, then a
        // new heading.
        if (shown % 10 == 0) {
            if (shown > 0) {
                NewLine();
                PutText(kPagePrompt, 1, kLightGray, kBlack, 1, 0, 0);
                FlushInput();
                int key = GetKey(kWaitForKey);
                if (key == 'q' || key == 'Q') return;
            }
            DrawScoreBoardHead(kTitle, kWideHead, kNarrowHead, subtitle.c_str());
        }
        // Compares addresses, so at most one row is marked.
        DrawRow(s, p, &p == mine);
        shown++;
    }
    // With no players the loop never drew a heading.
    if (shown == 0) DrawScoreBoardHead(kTitle, kWideHead, kNarrowHead, subtitle.c_str());
    std::string place = mine != nullptr ? "You Are #" + std::to_string(mine->rank) + " Of " +
                                              std::to_string(s.players.size()) + " In The League."
                                        : std::string("You Are Not In The League's Standings.");
    WaitForClose(place);
}

}  // namespace

void ShowLeagueStandings() {
    uint8_t was = SetActivity(kAtScoreBoard);
    ClearScreen();
    NewLine();
    PutText("Please Wait", 1, kRed, kBlack, 1, 1, 0);
    ShowPages();
    // Reached however the pages end, as their early returns leave only the inner function.
    SetActivity(was);
}
