// The league's top-ten bulletins, laid out as the board's own: a head, the
// ten best of every board with their board, then each board's totals.
#include "league/league_bulletins.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "league/history.h"
#include "league/league_files.h"
#include "league/league_pages.h"
#include "league/standings.h"
#include "platform/files.h"
#include "platform/web_text.h"

namespace {

// Builds the league's bulletins in two forms at once, plain text and text with ANSI colours, and
// writes those the configuration does not set to NONE. The writers of heads, rows and totals add
// the same content to both strings of a Texts, padding each column before colour codes go round
// it, so that the codes do not upset the widths. Lines end in a bare newline until CrLf converts
// the finished text just before WriteBulletin. One entry point makes the web pages and the top ten
// from the standings passed in; the other makes the winners' list from the kept months.
struct Texts {
    std::string plain;
    std::string ansi;
    void Both(const std::string& text) {
        plain += text;
        ansi += text;
    }
};

// The text cut to leave at least one blank, padded to `width`.
std::string Field(const std::string& text, size_t width) {
    // Width 8 keeps at most 7 characters, so "Gibbetron" becomes "Gibbetr" and one blank, and
    // neighbouring columns cannot run together.
    std::string out = text.substr(0, width - 1);
    out.resize(width, ' ');
    return out;
}

std::string Centred(const std::string& text) {
    // The size is tested before subtracting because the difference is unsigned and would wrap for
    // a longer text. A text of 20 characters gets 29 blanks; one of 78 or more gets none.
    size_t indent = text.size() < 78 ? (78 - text.size()) / 2 : 0;
    return std::string(indent, ' ') + text;
}

// The bulletin's title and subtitle, centred, then its column heads in a
// box of 77 characters.
void WriteBoxedHead(Texts* out, const std::string& title, const std::string& month,
                    const std::string& head) {
    out->plain.append("\n")
        .append(Centred(title))
        .append("\n")
        .append(Centred(month))
        .append("\n\n");
    out->ansi += "\x1b[2J\n\x1b[31;1m" + Centred(title) + "\x1b[0m\n\x1b[36m" + Centred(month) +
                 "\x1b[0m\n\n";
    // The rules are fixed at 77 characters and `head` is neither cut nor padded, so a caller must
    // pass exactly that many or the right border moves.
    std::string rule = "+" + std::string(77, '-') + "+\n";
    out->plain += rule + "I" + head + "I\n" + rule;
    out->ansi += "\x1b[34;1m\xC9" + std::string(77, '\xCD') + "\xBB\n\xBA\x1b[44;37m" + head +
                 "\x1b[34;40m\xBA\n\xC8" + std::string(77, '\xCD') + "\xBC\x1b[0m\n";
}

void WriteHead(Texts* out, const LeaguePacket& s) {
    // 77 characters between the borders, over the rows' columns.
    WriteBoxedHead(out, "G I B B E T R O N   L E A G U E   T O P   T E N",
                   s.league + " - " + MonthName(s.year, s.month),
                   " RANK  NAME                 BOARD                SOLVED FAILED CHAMP  POINTS ");
}

void WriteRow(Texts* out, const LeaguePacket& s, const LeaguePlayer& p) {
    // A player's board may not be among the packet's boards; the row then shows "?" for its name.
    const LeagueBoard* board = StandingsBoard(s, p.board);
    std::string rank = Field("  #" + std::to_string(p.rank), 8);
    std::string name = Field(p.name, 21);
    std::string boardName = Field(board ? board->name : "?", 21);
    std::string counts = Field(std::to_string(p.solved), 7) + Field(std::to_string(p.failed), 7) +
                         Field(std::to_string(p.champScores), 6);
    // The last column is neither padded nor cut. The fields before it take 8 + 21 + 21 + 20 = 70
    // characters, so the points start after one more blank.
    std::string points = std::to_string(p.score);
    out->plain += rank + name + boardName + counts + " " + points + "\n";
    // Blinking is for rank 1, which several tied players may share. The reset after the name ends
    // the blink, so the board and counts stand still.
    out->ansi += rank + "\x1b[35;1m" + (p.rank == 1 ? "\x1b[5m" : "") + name + "\x1b[0m\x1b[32;1m" +
                 boardName + "\x1b[34m" + counts + " \x1b[33;1m" + points + "\x1b[0m\n";
}

void WriteTotals(Texts* out, const LeaguePacket& s) {
    out->Both("\n");
    const std::string head = "BOARD                                    PLAYERS   POINTS";
    out->plain += "     " + head + "\n";
    out->ansi += "     \x1b[36m" + head + "\x1b[0m\n";
    for (const LeagueBoard& b : s.boards) {
        // The widths 41 and 10 have to match the places of PLAYERS and POINTS in the heading
        // above.
        std::string line =
            Field(b.name, 41) + Field(std::to_string(b.players), 10) + std::to_string(b.total);
        out->plain += "     " + line + "\n";
        out->ansi += "     \x1b[34;1m" + line + "\x1b[0m\n";
    }
}

std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Expects bare newlines: text that already had a carriage return before one would get a
        // second.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A bulletin that cannot be written is logged with the reason.
bool WriteBulletin(const std::string& path, const std::string& text) {
    if (FileReplace(path.c_str(), text.data(), text.size())) return true;
    LeagueLog(path + ": the league's bulletin cannot be written (" + std::strerror(errno) + ")");
    return false;
}

// One kept month's line: its champion board, that board's points and the
// first-ranked players (several on a tie).
void WriteWinnersRow(Texts* out, const LeaguePacket& s) {
    std::string first;
    for (const LeaguePlayer& p : s.players) {
        // Stopping at the first other rank relies on the players being in order of rank.
        if (p.rank != 1) break;
        first += (first.empty() ? "" : ", ") + p.name;
    }
    std::vector<const LeagueBoard*> leading = LeadingBoards(s);
    std::string points = leading.empty() ? "" : std::to_string(leading[0]->total);
    std::string month = Field("  " + MonthName(s.year, s.month), 18);
    std::string board = Field(leading.empty() ? "-" : LeadingBoardNames(s), 27);
    // The columns are 18 + 27 + 9 + 23 = 77 wide, as the head's box is, so the joined names of a
    // long tie are cut at 23 characters.
    out->plain += month + board + Field(points, 9) + first.substr(0, 23) + "\n";
    out->ansi += "\x1b[36m" + month + "\x1b[32;1m" + board + "\x1b[33;1m" + Field(points, 9) +
                 "\x1b[35;1m" + first.substr(0, 23) + "\x1b[0m\n";
}

}  // namespace

std::string WinnersBulletinPath(const std::string& bulletin) {
    if (bulletin == "NONE") return bulletin;
    std::filesystem::path path(bulletin);
    // The suffix goes before the extension: bulletins/league.ans gives
    // bulletins/league-winners.ans.
    std::string name = path.stem().string() + "-winners" + path.extension().string();
    return (path.parent_path() / name).string();
}

void WriteWinnersBulletins(const LeagueConfig& config) {
    bool plain = config.bulletin != "NONE", ansi = config.ansiBulletin != "NONE";
    std::vector<KeptMonth> months = KeptMonths();
    // With no kept month nothing is written, and a winners' bulletin already there stays as it is.
    if ((!plain && !ansi) || months.empty()) return;
    Texts out;
    WriteBoxedHead(&out, "G I B B E T R O N   L E A G U E   W I N N E R S",
                   config.league + " - Past Months",
                   Field(" MONTH", 18) + Field("CHAMPION BOARD", 27) + Field("POINTS", 9) +
                       Field("FIRST", 23));
    // Starting from the newest season means its months get no heading. For months of seasons 3, 3
    // and 2, only "Season 2" appears, before the third row.
    int season = months[0].season;
    for (const KeptMonth& kept : months) {
        LeaguePacket s;
        std::string error;
        // A month that cannot be loaded is left out before the season is compared, so a season
        // with no readable month gets no heading either.
        if (!LoadKeptMonth(kept, &s, &error)) continue;
        if (kept.season != season) {
            std::string heading = "Season ";
            heading += std::to_string(kept.season);
            std::string line(1, '\n');
            line += Centred(heading);
            line.push_back('\n');
            out.Both(line);
            season = kept.season;
        }
        WriteWinnersRow(&out, s);
    }
    if (plain) WriteBulletin(WinnersBulletinPath(config.bulletin), CrLf(out.plain));
    if (ansi) WriteBulletin(WinnersBulletinPath(config.ansiBulletin), CrLf(out.ansi));
}

bool WriteLeagueBulletins(const LeagueConfig& config, const LeaguePacket& standings) {
    // Remembered rather than returned at once, so that a failure of the web pages does not hold
    // back the bulletins.
    bool pages = true;
    std::string failure;
    if (WebFolderWanted(config.webFolder.c_str()) &&
        !WriteLeaguePages(config.webFolder, &config, &standings, &failure)) {
        LeagueLog("web page not written: " + failure);
        pages = false;
    }
    bool plain = config.bulletin != "NONE", ansi = config.ansiBulletin != "NONE";
    if (!plain && !ansi) return pages;
    Texts out;
    WriteHead(&out, standings);
    // The first ten by position: the packet's order decides, and a tie at tenth place is not
    // extended.
    for (size_t i = 0; i < standings.players.size() && i < 10; i++)
        WriteRow(&out, standings, standings.players[i]);
    WriteTotals(&out, standings);
    // The write stands before `&& pages`, and likewise before `&& ok` below, so each bulletin
    // wanted is tried even when something earlier failed.
    bool ok = (!plain || WriteBulletin(config.bulletin, CrLf(out.plain))) && pages;
    return (!ansi || WriteBulletin(config.ansiBulletin, CrLf(out.ansi))) && ok;
}
