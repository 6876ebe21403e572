// Writing and checking the league's packets. The reader takes nothing on
// trust: every line has its place, every number its bounds, and the packet
// counts only when its line count and CRC-32 match what came.
#include "league/packet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kLargestSerial = 1ULL << 53;
constexpr int64_t kLargestLetters = INT32_MAX;
constexpr uint32_t kLargestCount = UINT16_MAX;  // Gibb.USR's counters are 16 bits
constexpr int64_t kLargestScore = 1LL << 40;

bool Number(const std::string& text, uint64_t high, uint64_t* out) {
    if (text.empty() || text.size() > 16 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > high) return false;
    *out = value;
    return true;
}

// A possibly negative number (scores, board totals).
bool SignedNumber(const std::string& text, int64_t bound, int64_t* out) {
    bool negative = !text.empty() && text[0] == '-';
    uint64_t magnitude;
    if (!Number(negative ? text.substr(1) : text, static_cast<uint64_t>(bound), &magnitude) ||
        (negative && magnitude == 0))
        return false;
    *out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// A line cut into its first `fields` words and the rest (a name, which may
// hold blanks). False when there are fewer words.
bool Split(const std::string& line, size_t fields, std::vector<std::string>* words,
           std::string* rest) {
    words->clear();
    size_t at = 0;
    for (size_t i = 0; i < fields; i++) {
        size_t blank = line.find(' ', at);
        if (blank == std::string::npos) {
            if (i + 1 != fields || rest != nullptr) return false;
            blank = line.size();
        }
        words->push_back(line.substr(at, blank - at));
        at = blank + 1;
    }
    if (rest != nullptr)
        *rest = at <= line.size() ? line.substr(at) : "";
    else if (at < line.size())
        return false;
    return true;
}

struct LineReader {
    const std::vector<std::string>& lines;
    size_t next = 0;
    std::string* error;

    // The value of the next line when it starts with `key` and a blank.
    bool Take(const char* key, std::string* value) {
        std::string prefix = std::string(key) + " ";
        if (next >= lines.size() || lines[next].compare(0, prefix.size(), prefix) != 0) {
            *error = std::string("expected '") + key + "' at line " + std::to_string(next + 1);
            return false;
        }
        *value = lines[next++].substr(prefix.size());
        return true;
    }
    bool Fail(const std::string& why) {
        *error = why + " at line " + std::to_string(next);
        return false;
    }
};

// An address in its one written form.
bool TakeAddress(const std::string& text, FtnAddress* address) {
    return ParseAddress(text, address) && AddressText(*address) == text;
}

bool TakeCounts(const std::vector<std::string>& w, size_t at, LeaguePlayer* p) {
    uint64_t solved, failed, champ, run, right, wrong;
    if (!Number(w[at], kLargestCount, &solved) || !Number(w[at + 1], kLargestCount, &failed) ||
        !Number(w[at + 2], kLargestCount, &champ) || !Number(w[at + 3], kLargestCount, &run) ||
        !Number(w[at + 4], kLargestLetters, &right) || !Number(w[at + 5], kLargestLetters, &wrong))
        return false;
    p->solved = static_cast<uint32_t>(solved);
    p->failed = static_cast<uint32_t>(failed);
    p->champScores = static_cast<uint32_t>(champ);
    p->bestRun = static_cast<uint32_t>(run);
    p->lettersRight = static_cast<int64_t>(right);
    p->lettersWrong = static_cast<int64_t>(wrong);
    return true;
}

std::string Counts(const LeaguePlayer& p) {
    return std::to_string(p.solved) + " " + std::to_string(p.failed) + " " +
           std::to_string(p.champScores) + " " + std::to_string(p.bestRun) + " " +
           std::to_string(p.lettersRight) + " " + std::to_string(p.lettersWrong);
}

bool TakeBody(LineReader* in, LeaguePacket* p) {
    const bool standings = p->kind == PacketKind::kStandings;
    std::vector<std::string> w;
    std::string rest;
    while (in->next < in->lines.size()) {
        const std::string& line = in->lines[in->next];
        if (line == "end") {
            in->next++;
            return true;
        }
        in->next++;
        if (p->players.size() >= kMostPlayers || p->boards.size() >= kMostPlayers)
            return in->Fail("too many players");
        if (standings && line.compare(0, 5, "node ") == 0) {
            LeagueBoard b;
            uint64_t number, players;
            if (!p->players.empty() || !Split(line.substr(5), 4, &w, &rest) ||
                !Number(w[0], 9999, &number) || !TakeAddress(w[1], &b.address) ||
                !Number(w[2], kMostPlayers, &players) ||
                !SignedNumber(w[3], kLargestScore * static_cast<int64_t>(kMostPlayers), &b.total) ||
                !ValidName(rest, 40))
                return in->Fail("bad board");
            b.number = static_cast<int>(number);
            b.players = static_cast<int>(players);
            b.name = rest;
            for (const LeagueBoard& other : p->boards)
                if (other.number == b.number) return in->Fail("board listed twice");
            p->boards.push_back(b);
        } else if (standings && line.compare(0, 5, "rank ") == 0) {
            LeaguePlayer pl;
            uint64_t rank, board;
            if (!Split(line.substr(5), 9, &w, &rest) || !Number(w[0], kMostPlayers, &rank) ||
                rank == 0 || !SignedNumber(w[1], kLargestScore, &pl.score) ||
                !Number(w[2], 9999, &board) || !TakeCounts(w, 3, &pl) || !ValidName(rest, 25))
                return in->Fail("bad ranked player");
            pl.rank = static_cast<int>(rank);
            pl.board = static_cast<int>(board);
            pl.name = rest;
            bool known = false;
            for (const LeagueBoard& b : p->boards) known = known || b.number == pl.board;
            if (!known) return in->Fail("a player of an unlisted board");
            if (!p->players.empty() &&
                (pl.rank < p->players.back().rank || pl.score > p->players.back().score))
                return in->Fail("ranks out of order");
            p->players.push_back(pl);
        } else if (!standings && line.compare(0, 7, "player ") == 0) {
            LeaguePlayer pl;
            if (!Split(line.substr(7), 6, &w, &rest) || !TakeCounts(w, 0, &pl) ||
                !ValidName(rest, 25))
                return in->Fail("bad player");
            pl.name = rest;
            for (const LeaguePlayer& other : p->players)
                if (other.name == pl.name) return in->Fail("player listed twice");
            p->players.push_back(pl);
        } else {
            return in->Fail("unknown line");
        }
    }
    return in->Fail("no end");
}

}  // namespace

uint32_t Crc32(const char* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++) {
        crc ^= static_cast<uint8_t>(data[i]);
        for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool ValidName(const std::string& name, size_t longest) {
    if (name.empty() || name.size() > longest || name.front() == ' ' || name.back() == ' ')
        return false;
    for (unsigned char c : name)
        if (c < 32 || c == 127 || c == 255) return false;
    return true;
}

std::string MonthText(int year, int month) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    return text;
}

std::string PacketText(const LeaguePacket& p) {
    const bool standings = p.kind == PacketKind::kStandings;
    const int version = p.version < 1 || p.version > kPacketVersion ? kPacketVersion : p.version;
    std::string out = std::string(kPacketMagic) + " " + std::to_string(version) + "\n";
    out += std::string("kind ") + (standings ? "standings" : "scores") + "\n";
    out += "league " + p.league + "\n";
    out += "season " + std::to_string(p.season) + "\n";
    out += "from " + AddressText(p.from) + "\n";
    out += "to " + AddressText(p.to) + "\n";
    out += "board " + p.board + "\n";
    out += "month " + MonthText(p.year, p.month) + "\n";
    out += "serial " + std::to_string(p.serial) + "\n";
    if (standings) {
        out += "points " + std::to_string(p.solvePoints) + " " + std::to_string(p.failPoints) +
               " " + std::to_string(p.champPoints) + "\n";
        for (const LeagueBoard& b : p.boards)
            out += "node " + std::to_string(b.number) + " " + AddressText(b.address) + " " +
                   std::to_string(b.players) + " " + std::to_string(b.total) + " " + b.name + "\n";
        for (const LeaguePlayer& pl : p.players)
            out += "rank " + std::to_string(pl.rank) + " " + std::to_string(pl.score) + " " +
                   std::to_string(pl.board) + " " + Counts(pl) + " " + pl.name + "\n";
    } else {
        for (const LeaguePlayer& pl : p.players)
            out += "player " + Counts(pl) + " " + pl.name + "\n";
    }
    out += "end\n";
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    out += "lines " + std::to_string(lines) + "\n";
    char crc[32];
    std::snprintf(crc, sizeof crc, "crc32 %08x\n", Crc32(out.data(), out.size()));
    return out + crc;
}

bool ParsePacket(const std::string& text, LeaguePacket* p, std::string* error) {
    *p = LeaguePacket{};
    if (static_cast<long>(text.size()) > kLargestPacket) {
        *error = "larger than a packet may be";
        return false;
    }
    if (text.empty() || text.back() != '\n') {
        *error = "cut short (no line end at its end)";
        return false;
    }
    // The last two lines: the count of lines before them and the CRC of
    // everything before the CRC's own line.
    size_t crcLine = text.rfind('\n', text.size() - 2);
    size_t countLine =
        crcLine == std::string::npos ? std::string::npos : text.rfind('\n', crcLine - 1);
    if (crcLine == std::string::npos || countLine == std::string::npos || countLine >= crcLine) {
        *error = "cut short (no line count and CRC)";
        return false;
    }
    std::string crcText = text.substr(crcLine + 1, text.size() - crcLine - 2);
    std::string countText = text.substr(countLine + 1, crcLine - countLine - 1);
    char expected[32];
    std::snprintf(expected, sizeof expected, "crc32 %08x", Crc32(text.data(), crcLine + 1));
    if (countText.compare(0, 6, "lines ") != 0 || crcText.compare(0, 6, "crc32 ") != 0) {
        *error = "cut short (no line count and CRC)";
        return false;
    }
    if (crcText != expected) {
        *error = "bad CRC";
        return false;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= countLine) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    uint64_t count;
    if (!Number(countText.substr(6), kLargestPacket, &count) || count != lines.size()) {
        *error = "line count does not match";
        return false;
    }
    for (const std::string& line : lines)
        for (unsigned char c : line)
            if (c < 32 || c == 127) {
                *error = "a control byte in a line";
                return false;
            }

    LineReader in{lines, 0, error};
    std::string value;
    std::vector<std::string> w;
    if (lines[0].compare(0, sizeof kPacketMagic, std::string(kPacketMagic) + " ") != 0) {
        *error = "not a league packet";
        return false;
    }
    uint64_t version = 0;
    if (!Number(lines[0].substr(sizeof kPacketMagic), 9999, &version) || version == 0) {
        *error = "unknown version";
        return false;
    }
    p->version = static_cast<int>(version);
    if (p->version > kPacketVersion) {
        *error = "version " + std::to_string(version) + ", newer than this build reads (up to " +
                 std::to_string(kPacketVersion) + "): upgrade to read it";
        return false;
    }
    in.next = 1;
    if (!in.Take("kind", &value)) return false;
    if (value == "scores")
        p->kind = PacketKind::kScores;
    else if (value == "standings")
        p->kind = PacketKind::kStandings;
    else
        return in.Fail("unknown kind");
    uint64_t n;
    if (!in.Take("league", &p->league)) return false;
    if (p->league.empty() || p->league.size() > 16) return in.Fail("bad league tag");
    if (!in.Take("season", &value) || !Number(value, 99999, &n)) return in.Fail("bad season");
    p->season = static_cast<int>(n);
    if (!in.Take("from", &value) || !TakeAddress(value, &p->from)) return in.Fail("bad sender");
    if (!in.Take("to", &value) || !TakeAddress(value, &p->to)) return in.Fail("bad addressee");
    if (!in.Take("board", &p->board) || !ValidName(p->board, 40)) return in.Fail("bad board name");
    uint64_t year, month;
    if (!in.Take("month", &value) || value.size() != 7 || value[4] != '-' ||
        !Number(value.substr(0, 4), 9999, &year) || !Number(value.substr(5), 12, &month) ||
        year < 1980 || month < 1)
        return in.Fail("bad month");
    p->year = static_cast<int>(year);
    p->month = static_cast<int>(month);
    if (!in.Take("serial", &value) || !Number(value, kLargestSerial, &p->serial) || p->serial == 0)
        return in.Fail("bad serial");
    if (p->kind == PacketKind::kStandings) {
        uint64_t s, f, c;
        if (!in.Take("points", &value) || !Split(value, 3, &w, nullptr) ||
            !Number(w[0], 10000, &s) || !Number(w[1], 10000, &f) || !Number(w[2], 10000, &c))
            return in.Fail("bad points");
        p->solvePoints = static_cast<int>(s);
        p->failPoints = static_cast<int>(f);
        p->champPoints = static_cast<int>(c);
    }
    if (!TakeBody(&in, p)) return false;
    if (in.next != lines.size()) return in.Fail("lines after the end");
    return true;
}

bool PacketIsNewer(const LeaguePacket& packet) {
    return packet.version > kPacketVersion;
}
