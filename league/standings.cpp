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
    // Each player as a small key to sort by (higher score, then lower
    // board, then name); the players themselves are copied once, ranked.
    struct Entry {
        int64_t score;
        uint64_t prefix;  // the name's first eight bytes, big-end first
        const LeaguePlayer* player;
        int board;
    };
    size_t all = 0;
    for (const BoardMonth& b : boards) all += b.packet.players.size();
    std::vector<Entry> entries;
    entries.reserve(all);
    for (const LeagueNode& node : config.nodes) {
        LeagueBoard board;
        board.number = node.number;
        board.address = node.address;
        board.name = node.name;
        for (const BoardMonth& b : boards) {
            if (b.number != node.number) continue;
            for (const LeaguePlayer& p : b.packet.players) {
                int64_t score = static_cast<int64_t>(p.solved) * config.solvePoints -
                                static_cast<int64_t>(p.failed) * config.failPoints +
                                static_cast<int64_t>(p.champScores) * config.champPoints;
                uint64_t prefix = 0;
                for (size_t i = 0; i < 8; i++)
                    prefix = prefix << 8 |
                             (i < p.name.size() ? static_cast<unsigned char>(p.name[i]) : 0u);
                entries.push_back({score, prefix, &p, node.number});
                board.players++;
                board.total += score;
            }
        }
        out.boards.push_back(board);
    }
    // A packet holds at most kMostPlayers: the standings rank the best of
    // them; the boards' players and totals still count everyone. Names hold
    // no NUL, so a prefix padded with zeros orders as the name does.
    auto better = [](const Entry& a, const Entry& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.board != b.board) return a.board < b.board;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return a.player->name < b.player->name;
    };
    if (entries.size() > kMostPlayers) {
        std::nth_element(entries.begin(), entries.begin() + kMostPlayers, entries.end(), better);
        entries.resize(kMostPlayers);
    }
    std::sort(entries.begin(), entries.end(), better);
    out.players.reserve(entries.size());
    int rank = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        if (i == 0 || entries[i].score != entries[i - 1].score) rank++;
        LeaguePlayer& p = out.players.emplace_back(*entries[i].player);
        p.board = entries[i].board;
        p.score = entries[i].score;
        p.rank = rank;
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

std::string MonthName(int year, int month) {
    static const char* const kNames[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    return std::string(kNames[(month - 1) % 12]) + " " + std::to_string(year);
}
