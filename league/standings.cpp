// Scoring and ranking the league's month; reading the installed standings.
#include "league/standings.h"

#include <algorithm>
#include <cstring>

#include "league/league_files.h"
#include "players/score.h"

LeaguePacket BuildStandings(const LeagueConfig& config, int year, int month,
                            const std::vector<BoardMonth>& boards) {
    LeaguePacket out = NewPacket(config, PacketKind::kStandings, config.hub, FtnAddress{});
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
        return MonthScore(p.solved, p.failed, p.champScores, config.solvePoints, config.failPoints,
                          config.champPoints);
    };
    // With the league's own points (at most 10000) a score of counts of 32
    // bits stays within 2^47: then score and board make one key, else the
    // key is the score alone.
    constexpr int64_t kPacked = int64_t{1} << 47;
    bool packed = true;
    for (int points : {config.solvePoints, config.failPoints, config.champPoints})
        packed = packed && points >= 0 && points < (1 << 14);
    for (const LeagueNode& node : config.nodes)
        packed = packed && node.number >= 0 && node.number < 0x10000;
    auto orderOf = [&](int64_t score, int number) {
        return packed ? static_cast<uint64_t>(kPacked - score) << 16 | static_cast<uint64_t>(number)
                      : ~(static_cast<uint64_t>(score) ^ (uint64_t{1} << 63));
    };
    // Every player counts in its board's total; the keys alone pick the
    // order at which the best kMostPlayers (a packet's limit) end.
    size_t all = 0;
    for (const BoardMonth& b : boards) all += b.packet.players.size();
    std::vector<uint64_t> orders;
    orders.reserve(all);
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
                orders.push_back(orderOf(score, node.number));
                board.players++;
                board.total += score;
            }
        }
        out.boards.push_back(board);
    }
    uint64_t last = ~uint64_t{0};
    size_t taken = orders.size();
    if (orders.size() > kMostPlayers) {
        auto nth = orders.begin() + (kMostPlayers - 1);
        std::nth_element(orders.begin(), nth, orders.end());
        last = *nth;
        taken = kMostPlayers + static_cast<size_t>(std::count(nth + 1, orders.end(), last));
    }
    // Those up to it (all that tie with the last too) are sorted in full.
    std::vector<Entry> entries;
    entries.reserve(taken);
    orders = {};
    for (const Span& span : spans) {
        for (const LeaguePlayer* p = span.begin; p != span.end; p++) {
            uint64_t order = orderOf(scoreOf(*p), span.board);
            if (order > last) continue;
            // Names hold no NUL: a prefix padded with zeros orders as the name does.
            unsigned char bytes[16] = {};
            std::memcpy(bytes, p->name.data(), std::min<size_t>(16, p->name.size()));
            uint64_t high = 0, low = 0;
            for (int i = 0; i < 8; i++) high = high << 8 | bytes[i];
            for (int i = 8; i < 16; i++) low = low << 8 | bytes[i];
            entries.push_back({order, {high, low}, p});
        }
    }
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
    std::sort(entries.begin(), entries.end(), better);
    if (entries.size() > kMostPlayers) entries.resize(kMostPlayers);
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
    // *standings is already filled here, so a false return does not mean it was left alone.
    if (standings->kind != PacketKind::kStandings) {
        *error = "not standings";
        return false;
    }
    return true;
}

bool NewerStandings(const LeaguePacket& a, const LeaguePacket& b) {
    // December 2026 gives 24324 and January 2027 gives 24325, so months compare across years.
    int monthA = a.year * 12 + a.month, monthB = b.year * 12 + b.month;
    return monthA != monthB ? monthA > monthB : a.serial > b.serial;
}

// The pointer is into standings.boards and lasts only while that vector is unchanged.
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
    // Months count from 1: 12 picks index 11, December.
    return std::string(kNames[(month - 1) % 12]) + " " + std::to_string(year);
}
