// The league's top-ten bulletins, laid out as the board's own: a head, the
// ten best of every board with their board, then each board's totals.
#include "league/league_bulletins.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "league/league_files.h"
#include "league/standings.h"
#include "platform/files.h"

namespace {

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
    std::string out = text.substr(0, width - 1);
    out.resize(width, ' ');
    return out;
}

std::string Centred(const std::string& text) {
    size_t indent = text.size() < 78 ? (78 - text.size()) / 2 : 0;
    return std::string(indent, ' ') + text;
}

void WriteHead(Texts* out, const LeaguePacket& s) {
    const std::string title = "G I B B E T R O N   L E A G U E   T O P   T E N";
    const std::string month = s.league + " - " + MonthName(s.year, s.month);
    out->plain.append("\n")
        .append(Centred(title))
        .append("\n")
        .append(Centred(month))
        .append("\n\n");
    out->ansi += "\x1b[2J\n\x1b[31;1m" + Centred(title) + "\x1b[0m\n\x1b[36m" + Centred(month) +
                 "\x1b[0m\n\n";
    // 77 characters between the borders, over the rows' columns.
    const std::string head =
        " RANK  NAME                 BOARD                SOLVED FAILED CHAMP  POINTS ";
    std::string rule = "+" + std::string(77, '-') + "+\n";
    out->plain += rule + "I" + head + "I\n" + rule;
    out->ansi += "\x1b[34;1m\xC9" + std::string(77, '\xCD') + "\xBB\n\xBA\x1b[44;37m" + head +
                 "\x1b[34;40m\xBA\n\xC8" + std::string(77, '\xCD') + "\xBC\x1b[0m\n";
}

void WriteRow(Texts* out, const LeaguePacket& s, const LeaguePlayer& p) {
    const LeagueBoard* board = StandingsBoard(s, p.board);
    std::string rank = Field("  #" + std::to_string(p.rank), 8);
    std::string name = Field(p.name, 21);
    std::string boardName = Field(board ? board->name : "?", 21);
    std::string counts = Field(std::to_string(p.solved), 7) + Field(std::to_string(p.failed), 7) +
                         Field(std::to_string(p.champScores), 6);
    std::string points = std::to_string(p.score);
    out->plain += rank + name + boardName + counts + " " + points + "\n";
    out->ansi += rank + "\x1b[35;1m" + (p.rank == 1 ? "\x1b[5m" : "") + name + "\x1b[0m\x1b[32;1m" +
                 boardName + "\x1b[34m" + counts + " \x1b[33;1m" + points + "\x1b[0m\n";
}

void WriteTotals(Texts* out, const LeaguePacket& s) {
    out->Both("\n");
    const std::string head = "BOARD                                    PLAYERS   POINTS";
    out->plain += "     " + head + "\n";
    out->ansi += "     \x1b[36m" + head + "\x1b[0m\n";
    for (const LeagueBoard& b : s.boards) {
        std::string line =
            Field(b.name, 41) + Field(std::to_string(b.players), 10) + std::to_string(b.total);
        out->plain += "     " + line + "\n";
        out->ansi += "     \x1b[34;1m" + line + "\x1b[0m\n";
    }
}

std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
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

}  // namespace

bool WriteLeagueBulletins(const LeagueConfig& config, const LeaguePacket& standings) {
    bool plain = config.bulletin != "NONE", ansi = config.ansiBulletin != "NONE";
    if (!plain && !ansi) return true;
    Texts out;
    WriteHead(&out, standings);
    for (size_t i = 0; i < standings.players.size() && i < 10; i++)
        WriteRow(&out, standings, standings.players[i]);
    WriteTotals(&out, standings);
    bool ok = !plain || WriteBulletin(config.bulletin, CrLf(out.plain));
    return (!ansi || WriteBulletin(config.ansiBulletin, CrLf(out.ansi))) && ok;
}
