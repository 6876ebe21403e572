// The league's web pages, from the standings installed: the page for people
// and the JSON for programs, in the board's pages' look.
#include "league/league_pages.h"

#include <vector>

#include "league/history.h"
#include "league/standings.h"
#include "platform/clock.h"
#include "platform/web_text.h"

namespace {

// Renders the installed standings and the kept months before them as a web page and as JSON.
// WriteLeaguePages loads the past months once and hands the same data to LeagueHtml and
// LeagueJson, so both files tell the same story. Both pick their rows with FirstOf, which trusts
// the order of players in the packet and does not sort. A missing configuration or missing
// standings are ordinary states, each with its own output.
constexpr size_t kPlayersShown = 10;
// The months before the standings shown, newest first, that the pages list.
constexpr size_t kPastMonthsShown = 12;

std::string Number(int64_t value) {
    return std::to_string(value);
}

// A player may name a board number that the packet's board list lacks; the page then shows "?" and
// is still made.
std::string BoardName(const LeaguePacket& s, int number) {
    const LeagueBoard* board = StandingsBoard(s, number);
    return board ? board->name : "?";
}

// The players given, ranked as the league ranks them; the board column only
// where players of several boards stand together.
std::string PlayersHtml(const LeaguePacket& s, const std::vector<const LeaguePlayer*>& players,
                        bool boardColumn) {
    std::string html =
        "<table class=\"scores\">\n<thead><tr><th class=\"number\">Rank</th><th>Name</th>";
    // This header and the cell in the row loop hang on the same flag; changing one without the
    // other shifts the columns.
    if (boardColumn) html += "<th class=\"wide\">Board</th>";
    html +=
        "<th class=\"number\">Solved</th><th class=\"number\">Failed</th>"
        "<th class=\"number wide\">Champ</th><th class=\"number\">Points</th></tr></thead>\n"
        "<tbody>\n";
    for (const LeaguePlayer* p : players) {
        // The rank is the one stored with the player, also in a single board's table, which may
        // therefore begin at 4. The "first" class goes by that rank and not by the row's place.
        html += std::string("<tr") + (p->rank == 1 ? " class=\"first\"" : "") + ">" +
                HtmlCell("number c-lightgray", RankText(p->rank)) +
                HtmlCell("name c-lightmagenta", HtmlText(p->name));
        if (boardColumn)
            html += HtmlCell("name wide c-lightgreen", HtmlText(BoardName(s, p->board)));
        // Columns with "wide" in their class carry it in header and cell alike. A score of 0 is
        // yellow; only a negative one, such as -5, is light cyan.
        html +=
            HtmlCell("number c-lightblue", Number(p->solved)) +
            HtmlCell("number c-lightblue", Number(p->failed)) +
            HtmlCell("number wide c-lightblue", Number(p->champScores)) +
            HtmlCell(p->score < 0 ? "number c-lightcyan" : "number c-yellow", Number(p->score)) +
            "</tr>\n";
    }
    if (players.empty())
        html += "<tr><td colspan=\"7\" class=\"c-lightgray\">No one has played yet.</td></tr>\n";
    return html + "</tbody>\n</table>\n";
}

// Board 0 means the players of all boards. The pointers lead into s.players, so the packet must
// outlive the list and its players must not change meanwhile.
std::vector<const LeaguePlayer*> FirstOf(const LeaguePacket& s, int board) {
    std::vector<const LeaguePlayer*> players;
    for (const LeaguePlayer& p : s.players) {
        // The limit counts players taken, not players looked at, so a board whose best stand far
        // down the league still gets its ten.
        if (players.size() == kPlayersShown) break;
        if (board == 0 || p.board == board) players.push_back(&p);
    }
    return players;
}

std::string TotalsHtml(const LeaguePacket& s) {
    std::vector<std::string> rows;
    // Boards appear in the packet's own order, which is not changed here. Names pass through
    // HtmlText, as they are free text.
    for (const LeagueBoard& b : s.boards)
        rows.push_back(HtmlCell("name c-lightgreen", HtmlText(b.name)) +
                       HtmlCell("wide c-lightgray", AddressText(b.address)) +
                       HtmlCell("number c-lightblue", Number(b.players)) +
                       HtmlCell("number c-yellow", Number(b.total)));
    return HtmlTable(
        "The Boards", "totals",
        "<th>Board</th><th class=\"wide\">Address</th><th class=\"number\">Players</th>"
        "<th class=\"number\">Points</th>",
        rows);
}

// The kept months before the standings shown (a kept month of the same
// month is that month's final standings, which the page shows already).
std::vector<LeaguePacket> PastMonths(const LeaguePacket* shown) {
    // The result owns its packets, unlike the pointer lists of FirstOf.
    std::vector<LeaguePacket> past;
    for (const KeptMonth& kept : KeptMonths()) {
        // Only months that loaded take up a place: if one of thirteen earlier months cannot be
        // read, the other twelve are still listed.
        if (past.size() == kPastMonthsShown) break;
        // With no standings installed nothing is skipped, so the newest kept month is listed as
        // well.
        if (shown != nullptr && kept.year == shown->year && kept.month == shown->month) continue;
        LeaguePacket month;
        std::string error;
        // A month that cannot be loaded is left out without a word, and the pages are made from
        // the rest.
        if (LoadKeptMonth(kept, &month, &error)) past.push_back(std::move(month));
    }
    return past;
}

std::string PastMonthsHtml(const std::vector<LeaguePacket>& past) {
    // No heading and no empty table when there is nothing to list, so callers can add the result
    // unconditionally.
    if (past.empty()) return "";
    std::vector<std::string> rows;
    for (const LeaguePacket& m : past) {
        // Several boards may lead a month. All their names go in one cell, while the points are
        // taken from the first of them.
        std::vector<const LeagueBoard*> leading = LeadingBoards(m);
        // The best player is simply the first in the packet, which again rests on the players
        // being stored in ranked order. A month nobody played shows "-".
        const LeaguePlayer* best = m.players.empty() ? nullptr : &m.players[0];
        rows.push_back(
            HtmlCell("c-lightgray", MonthName(m.year, m.month)) +
            HtmlCell("name c-lightgreen", leading.empty() ? "-" : HtmlText(LeadingBoardNames(m))) +
            HtmlCell("number c-yellow", leading.empty() ? "-" : Number(leading[0]->total)) +
            HtmlCell("name wide c-lightmagenta", best ? HtmlText(best->name) : "-") +
            HtmlCell("number wide c-yellow", best ? Number(best->score) : "-"));
    }
    return HtmlTable("Past Months", "past",
                     "<th>Month</th><th>Winning Board</th><th class=\"number\">Points</th>"
                     "<th class=\"wide\">Best Player</th><th class=\"number wide\">Points</th>",
                     rows);
}

std::string LeagueHtml(const std::string& folder, const LeagueConfig* config, const LeaguePacket* s,
                       const std::vector<LeaguePacket>& past) {
    std::string body = "<h1>Gibbetron League Top Ten</h1>\n";
    // This test comes first, so a board in no league gets the short page even if standings were
    // passed in.
    if (config == nullptr) {
        body += "<p>This board is in no league.</p>\n";
        return WebPage(folder, "Gibbetron League", body);
    }
    // The league's name has to come from the configuration here, as there is no packet to take it
    // from. Past months are still shown.
    if (s == nullptr) {
        body += "<p class=\"c-lightcyan\">League " + HtmlText(config->league) +
                "</p>\n<p>No standings have come from the hub yet.</p>\n" + PastMonthsHtml(past);
        return WebPage(folder, "Gibbetron League " + config->league, body);
    }
    // The minus sign before the failure points is written by the page: failPoints of 2 reads "-2 a
    // failure".
    body += "<p class=\"c-lightcyan\">League " + HtmlText(s->league) + " - " +
            MonthName(s->year, s->month) + ", season " + Number(s->season) +
            "</p>\n<p class=\"c-lightgray\">Points: " + Number(s->solvePoints) + " a solve, -" +
            Number(s->failPoints) + " a failure, " + Number(s->champPoints) +
            " a champion's score</p>\n" + PlayersHtml(*s, FirstOf(*s, 0), true) + TotalsHtml(*s);
    // A board without players keeps its heading, and its table says that no one has played yet.
    for (const LeagueBoard& b : s->boards)
        body += "<h2 class=\"c-cyan\">" + HtmlText(b.name) + "</h2>\n" +
                PlayersHtml(*s, FirstOf(*s, b.number), false);
    body += PastMonthsHtml(past) + "<p><a href=\"index.html\">This board's own scores</a></p>\n";
    return WebPage(folder, "Gibbetron League " + s->league, body);
}

// JsonText brings its own quotes, so none are written around the name. The board is given by
// number, to be looked up in the "boards" list of the same standings.
std::string PlayerJson(const LeaguePlayer* p) {
    return "{\"rank\":" + Number(p->rank) + ",\"name\":" + JsonText(p->name) +
           ",\"board\":" + Number(p->board) + ",\"solved\":" + Number(p->solved) +
           ",\"failed\":" + Number(p->failed) + ",\"champScores\":" + Number(p->champScores) +
           ",\"points\":" + Number(p->score) + "}";
}

std::string PlayersJson(const std::vector<const LeaguePlayer*>& players, const char* indent) {
    std::string json = "[";
    // The comma goes before every element but the first, since JSON allows none after the last. An
    // empty list comes out as "[]".
    for (size_t i = 0; i < players.size(); i++)
        json += std::string(i ? "," : "") + "\n" + indent + PlayerJson(players[i]);
    return json + "]";
}

// A month's standings: the league's points, its first ten, every board with
// its totals and its first ten.
std::string StandingsJson(const LeaguePacket* s) {
    // The packet must not be null here; LeagueJson writes "null" itself in that case. Current and
    // past months share this form, so a program can read both with the same code.
    std::string json;
    // Month and address are put between quotes by hand, while league and board names go through
    // JsonText because they are free text.
    json += "{\"league\":" + JsonText(s->league) + ",\"season\":" + Number(s->season) +
            ",\"month\":\"" + MonthText(s->year, s->month) +
            "\",\"serial\":" + Number(static_cast<int64_t>(s->serial)) +
            ",\n \"points\":{\"solve\":" + Number(s->solvePoints) +
            ",\"fail\":" + Number(s->failPoints) + ",\"champion\":" + Number(s->champPoints) +
            "},\n \"top\":" + PlayersJson(FirstOf(*s, 0), "  ") + ",\n \"boards\":[";
    // Each board carries its own first ten, picked by its number, so a player among the league's
    // best appears both in the upper "top" and in the board's.
    for (size_t i = 0; i < s->boards.size(); i++) {
        const LeagueBoard& b = s->boards[i];
        json += std::string(i ? "," : "") + "\n  {\"number\":" + Number(b.number) +
                ",\"address\":\"" + AddressText(b.address) + "\",\"name\":" + JsonText(b.name) +
                ",\"players\":" + Number(b.players) + ",\"points\":" + Number(b.total) +
                ",\n   \"top\":" + PlayersJson(FirstOf(*s, b.number), "    ") + "}";
    }
    return json + "]}";
}

std::string LeagueJson(int32_t made, const LeagueConfig* config, const LeaguePacket* s,
                       const std::vector<LeaguePacket>& past) {
    // The time is given twice, as text and as seconds, from the one value `made`.
    std::string json = "{\"format\":\"gibbetron-league\",\"version\":" + Number(kWebJsonVersion) +
                       ",\n\"made\":\"" + UtcTimeText(made) + "\",\"madeSeconds\":" + Number(made) +
                       ",\n\"league\":";
    // "league" and "standings" become null separately: a member still waiting for its first
    // standings has a league name and null standings.
    json += config != nullptr ? JsonText(config->league) : "null";
    json += ",\n\"standings\":" + (s != nullptr ? StandingsJson(s) : std::string("null"));
    json += ",\n\"pastMonths\":[";
    for (size_t i = 0; i < past.size(); i++)
        json += std::string(i ? "," : "") + "\n" + StandingsJson(&past[i]);
    return json + "]\n}\n";
}

}  // namespace

std::string LeagueTopTenHtml(const LeaguePacket& standings) {
    return PlayersHtml(standings, FirstOf(standings, 0), true);
}

bool WriteLeaguePages(const std::string& folder, const LeagueConfig* config,
                      const LeaguePacket* standings, std::string* failure) {
    // Taken before the past months are loaded, so the stated time is never later than the data's
    // reading.
    int32_t made = NowSeconds();
    std::vector<LeaguePacket> past;
    // Without a league the history is not read at all, and both files get an empty list.
    if (config != nullptr) past = PastMonths(standings);
    bool page =
        WriteWebFile(folder, kLeaguePage, LeagueHtml(folder, config, standings, past), failure);
    // Both writes are done before the results are joined, so a page that cannot be written does
    // not keep the JSON from being tried.
    bool json =
        WriteWebFile(folder, kLeagueJson, LeagueJson(made, config, standings, past), failure);
    return page && json;
}
