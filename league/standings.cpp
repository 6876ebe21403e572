// Scoring and ranking the league's month; reading the installed standings.
#include "league/standings.h"

#include <algorithm>
#include <cstring>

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
    // Kept to 32 bytes, a key per player of every board: the board is told
    // by where its player lies (the key holds it when it fits).
    struct Entry {
        uint64_t order;      // the score, higher first (and the board, when they fit)
        uint64_t prefix[2];  // the name's first sixteen bytes, big-end first
        const LeaguePlayer* player;
    };
    struct Span {
        const LeaguePlayer* begin;
        const LeaguePlayer* end;
        int board;
    };
    std::vector<Span> spans;
    auto boardOf = [&spans](const LeaguePlayer* p) {
        for (const Span& s : spans)
            if (p >= s.begin && p < s.end) return s.board;
        return 0;
    };
    auto scoreOf = [&](const LeaguePlayer& p) {
        return static_cast<int64_t>(p.solved) * config.solvePoints -
               static_cast<int64_t>(p.failed) * config.failPoints +
               static_cast<int64_t>(p.champScores) * config.champPoints;
    };
    size_t all = 0;
    for (const BoardMonth& b : boards) all += b.packet.players.size();
    std::vector<Entry> entries;
    entries.reserve(all);
    // With the league's own points (at most 10000) a score of counts of 32
    // bits stays within 2^47: then score and board make one key, else the
    // key is the score alone.
    constexpr int64_t kPacked = int64_t{1} << 47;
    bool packed = true;
    for (int points : {config.solvePoints, config.failPoints, config.champPoints})
        packed = packed && points >= 0 && points < (1 << 14);
    for (const LeagueNode& node : config.nodes)
        packed = packed && node.number >= 0 && node.number < 0x10000;
    for (const LeagueNode& node : config.nodes) {
        LeagueBoard board;
        board.number = node.number;
        board.address = node.address;
        board.name = node.name;
        for (const BoardMonth& b : boards) {
            if (b.number != node.number) continue;
            const std::vector<LeaguePlayer>& players = b.packet.players;
            spans.push_back({players.data(), players.data() + players.size(), node.number});
            for (const LeaguePlayer& p : players) {
                int64_t score = scoreOf(p);
                uint64_t order = packed ? static_cast<uint64_t>(kPacked - score) << 16 |
                                              static_cast<uint64_t>(node.number)
                                        : ~(static_cast<uint64_t>(score) ^ (uint64_t{1} << 63));
                // Names hold no NUL: a prefix padded with zeros orders as the name does.
                unsigned char bytes[16] = {};
                std::memcpy(bytes, p.name.data(), std::min<size_t>(16, p.name.size()));
                uint64_t high = 0, low = 0;
                for (int i = 0; i < 8; i++) high = high << 8 | bytes[i];
                for (int i = 8; i < 16; i++) low = low << 8 | bytes[i];
                entries.push_back({order, {high, low}, &p});
                board.players++;
                board.total += score;
            }
        }
        out.boards.push_back(board);
    }
    // A packet holds at most kMostPlayers: the standings rank the best of
    // them; the boards' players and totals still count everyone.
    auto better = [&](const Entry& a, const Entry& b) {
        if (a.order != b.order) return a.order < b.order;
        if (!packed) {
            int boardA = boardOf(a.player), boardB = boardOf(b.player);
            if (boardA != boardB) return boardA < boardB;
        }
        if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0];
        if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1];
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
        // The players lie in the boards' order: fetched a few ahead.
        if (i + 8 < entries.size()) __builtin_prefetch(entries[i + 8].player);
        LeaguePlayer& p = out.players.emplace_back(*entries[i].player);
        p.board = packed ? static_cast<int>(entries[i].order & 0xFFFF) : boardOf(entries[i].player);
        p.score = scoreOf(p);
        if (i == 0 || p.score != out.players[i - 1].score) rank++;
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
