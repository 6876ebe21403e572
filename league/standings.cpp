// Scoring and ranking the league's month; reading the installed standings.
#include "league/standings.h"

#include <algorithm>

#include "league/league_files.h"

LeaguePacket BuildStandings(const LeagueConfig& config, int year, int month,
                            const std::vector<BoardMonth>& boards) {
    LeaguePacket out;
    out.kind = PacketKind::kStandings;
    out.league = config.league;
    out.season = config.season;
    out.from = config.hub;
    out.board = config.board;
    out.year = year;
    out.month = month;
    out.solvePoints = config.solvePoints;
    out.failPoints = config.failPoints;
    out.champPoints = config.champPoints;
    size_t all = 0;
    for (const BoardMonth& b : boards) all += b.packet.players.size();
    out.players.reserve(all);
    for (const LeagueNode& node : config.nodes) {
        LeagueBoard board;
        board.number = node.number;
        board.address = node.address;
        board.name = node.name;
        for (const BoardMonth& b : boards) {
            if (b.number != node.number) continue;
            for (LeaguePlayer p : b.packet.players) {
                p.board = node.number;
                p.score = static_cast<int64_t>(p.solved) * config.solvePoints -
                          static_cast<int64_t>(p.failed) * config.failPoints +
                          static_cast<int64_t>(p.champScores) * config.champPoints;
                board.players++;
                board.total += p.score;
                out.players.push_back(p);
            }
        }
        out.boards.push_back(board);
    }
    // A packet holds at most kMostPlayers: the standings rank the best of
    // them; the boards' players and totals still count everyone.
    auto better = [](const LeaguePlayer& a, const LeaguePlayer& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.board != b.board) return a.board < b.board;
        return a.name < b.name;
    };
    if (out.players.size() > kMostPlayers) {
        std::nth_element(out.players.begin(), out.players.begin() + kMostPlayers, out.players.end(),
                         better);
        out.players.resize(kMostPlayers);
    }
    std::sort(out.players.begin(), out.players.end(), better);
    int rank = 0;
    for (size_t i = 0; i < out.players.size(); i++) {
        if (i == 0 || out.players[i].score != out.players[i - 1].score) rank++;
        out.players[i].rank = rank;
    }
    return out;
}

bool LoadStandings(LeaguePacket* standings, std::string* error) {
    if (!ReadPacketFile(LeaguePath("standings"), standings, error)) return false;
    if (standings->kind != PacketKind::kStandings) {
        *error = "not standings";
        return false;
    }
    return true;
}

bool NewerStandings(const LeaguePacket& a, const LeaguePacket& b) {
    int monthA = a.year * 12 + a.month, monthB = b.year * 12 + b.month;
    return monthA != monthB ? monthA > monthB : a.serial > b.serial;
}

const LeagueBoard* StandingsBoard(const LeaguePacket& standings, int number) {
    for (const LeagueBoard& board : standings.boards)
        if (board.number == number) return &board;
    return nullptr;
}

int StandingsBoardOf(const LeaguePacket& standings, const FtnAddress& address) {
    for (const LeagueBoard& board : standings.boards)
        if (board.address == address) return board.number;
    return 0;
}

std::vector<const LeagueBoard*> LeadingBoards(const LeaguePacket& standings) {
    std::vector<const LeagueBoard*> leading;
    for (const LeagueBoard& board : standings.boards) {
        if (board.players == 0) continue;
        if (!leading.empty() && board.total > leading[0]->total) leading.clear();
        if (leading.empty() || board.total == leading[0]->total) leading.push_back(&board);
    }
    return leading;
}

std::string LeadingBoardNames(const LeaguePacket& standings) {
    std::string names;
    for (const LeagueBoard* board : LeadingBoards(standings))
        names += (names.empty() ? "" : " & ") + board->name;
    return names;
}

std::string MonthName(int year, int month) {
    static const char* const kNames[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    return std::string(kNames[(month - 1) % 12]) + " " + std::to_string(year);
}
