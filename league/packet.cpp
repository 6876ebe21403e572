// Writing and checking the league's packets. The reader takes nothing on
// trust: every line has its place, every number its bounds, and the packet
// counts only when its line count and CRC-32 match what came. Reading and
// writing are linear in the packet's size: a board of 100,000 players, or a
// hostile one, costs the hub no more than the bytes it sent.
#include "league/packet.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

constexpr uint64_t kLargestSerial = 1ULL << 53;
constexpr int64_t kLargestLetters = INT32_MAX;
constexpr uint32_t kLargestCount = UINT16_MAX;  // Gibb.USR's counters are 16 bits
constexpr int64_t kLargestScore = 1LL << 40;
constexpr int kLargestBoard = 9999;

// CRC-32 (the polynomial of zip and PNG), eight bytes a step.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        t[0][i] = crc;
    }
    for (uint32_t i = 0; i < 256; i++)
        for (size_t k = 1; k < 8; k++) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

// CRC-32 arithmetic over GF(2): `vector` times the 32x32 bit matrix `matrix`.
uint32_t Gf2Times(const uint32_t* matrix, uint32_t vector) {
    uint32_t sum = 0;
    for (; vector != 0; vector >>= 1, matrix++)
        if (vector & 1) sum ^= *matrix;
    return sum;
}

void Gf2Square(uint32_t* square, const uint32_t* matrix) {
    for (int n = 0; n < 32; n++) square[n] = Gf2Times(matrix, matrix[n]);
}

// The CRC of A followed by B from the CRCs of each and B's length, without
// reading B again: the standings' body is summed once for every addressee.
uint32_t CombineCrc32(uint32_t crcA, uint32_t crcB, size_t lengthB) {
    if (lengthB == 0) return crcA;
    uint32_t even[32], odd[32];
    odd[0] = 0xEDB88320u;  // one zero bit
    for (int n = 1; n < 32; n++) odd[n] = 1u << (n - 1);
    Gf2Square(even, odd);  // two zero bits
    Gf2Square(odd, even);  // four
    // Then eight zero bits (one byte), sixteen, ... as the length's bits ask.
    for (;;) {
        Gf2Square(even, odd);
        if (lengthB & 1) crcA = Gf2Times(even, crcA);
        if ((lengthB >>= 1) == 0) break;
        Gf2Square(odd, even);
        if (lengthB & 1) crcA = Gf2Times(odd, crcA);
        if ((lengthB >>= 1) == 0) break;
    }
    return crcA ^ crcB;
}

bool Number(std::string_view text, uint64_t high, uint64_t* out) {
    if (text.empty() || text.size() > 16) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > high) return false;
    *out = value;
    return true;
}

// A possibly negative number (scores, board totals).
bool SignedNumber(std::string_view text, int64_t bound, int64_t* out) {
    bool negative = !text.empty() && text[0] == '-';
    uint64_t magnitude;
    if (!Number(negative ? text.substr(1) : text, static_cast<uint64_t>(bound), &magnitude) ||
        (negative && magnitude == 0))
        return false;
    *out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

constexpr size_t kMostWords = 9;

// A line cut into its first `fields` words and the rest (a name, which may
// hold blanks). False when there are fewer words.
bool Split(std::string_view line, size_t fields, std::string_view* words, std::string_view* rest) {
    size_t at = 0;
    for (size_t i = 0; i < fields; i++) {
        size_t blank = line.find(' ', at);
        if (blank == std::string_view::npos) {
            if (i + 1 != fields || rest != nullptr) return false;
            blank = line.size();
        }
        words[i] = line.substr(at, blank - at);
        at = blank + 1;
    }
    if (rest != nullptr)
        *rest = at <= line.size() ? line.substr(at) : std::string_view();
    else if (at < line.size())
        return false;
    return true;
}

struct LineReader {
    const std::vector<std::string_view>& lines;
    size_t next = 0;
    std::string* error;

    // The value of the next line when it starts with `key` and a blank.
    bool Take(const char* key, std::string_view* value) {
        size_t length = std::strlen(key);
        std::string_view line = next < lines.size() ? lines[next] : std::string_view();
        if (line.size() <= length || line.compare(0, length, key) != 0 || line[length] != ' ') {
            *error = std::string("expected '") + key + "' at line " + std::to_string(next + 1);
            return false;
        }
        *value = line.substr(length + 1);
        next++;
        return true;
    }
    bool Take(const char* key, std::string* value) {
        std::string_view view;
        if (!Take(key, &view)) return false;
        value->assign(view);
        return true;
    }
    bool Fail(const std::string& why) {
        *error = why + " at line " + std::to_string(next);
        return false;
    }
};

// An address in its one written form.
bool TakeAddress(std::string_view text, FtnAddress* address) {
    std::string plain(text);
    return ParseAddress(plain, address) && AddressText(*address) == plain;
}

bool TakeCounts(const std::string_view* w, LeaguePlayer* p) {
    uint64_t solved, failed, champ, run, right, wrong;
    if (!Number(w[0], kLargestCount, &solved) || !Number(w[1], kLargestCount, &failed) ||
        !Number(w[2], kLargestCount, &champ) || !Number(w[3], kLargestCount, &run) ||
        !Number(w[4], kLargestLetters, &right) || !Number(w[5], kLargestLetters, &wrong))
        return false;
    p->solved = static_cast<uint32_t>(solved);
    p->failed = static_cast<uint32_t>(failed);
    p->champScores = static_cast<uint32_t>(champ);
    p->bestRun = static_cast<uint32_t>(run);
    p->lettersRight = static_cast<int64_t>(right);
    p->lettersWrong = static_cast<int64_t>(wrong);
    return true;
}

// Appends numbers and words to a packet's text without a string for each.
struct TextOut {
    std::string& out;
    TextOut& operator<<(std::string_view text) {
        out.append(text);
        return *this;
    }
    TextOut& operator<<(char c) {
        out.push_back(c);
        return *this;
    }
    template <typename Integer>
    TextOut& Number(Integer value) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, static_cast<size_t>(end - digits));
        return *this;
    }
};

void PutCounts(TextOut& o, const LeaguePlayer& p) {
    o.Number(p.solved) << ' ';
    o.Number(p.failed) << ' ';
    o.Number(p.champScores) << ' ';
    o.Number(p.bestRun) << ' ';
    o.Number(p.lettersRight) << ' ';
    o.Number(p.lettersWrong);
}

bool TakeBody(LineReader* in, LeaguePacket* p) {
    const bool standings = p->kind == PacketKind::kStandings;
    std::string_view w[kMostWords];
    std::string_view rest;
    // Each board once; each player's name once (views into the text).
    std::vector<bool> listed(kLargestBoard + 1, false);
    std::unordered_set<std::string_view> names;
    size_t body = in->lines.size() - in->next;
    size_t expected = std::min(body, kMostPlayers);
    p->players.reserve(expected);
    if (!standings) names.reserve(expected);
    while (in->next < in->lines.size()) {
        std::string_view line = in->lines[in->next];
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
            if (!p->players.empty() || !Split(line.substr(5), 4, w, &rest) ||
                !Number(w[0], kLargestBoard, &number) || !TakeAddress(w[1], &b.address) ||
                !Number(w[2], kMostPlayers, &players) ||
                !SignedNumber(w[3], kLargestScore * static_cast<int64_t>(kMostPlayers), &b.total) ||
                !ValidName(rest, 40))
                return in->Fail("bad board");
            b.number = static_cast<int>(number);
            b.players = static_cast<int>(players);
            b.name = rest;
            if (listed[b.number]) return in->Fail("board listed twice");
            listed[b.number] = true;
            p->boards.push_back(b);
        } else if (standings && line.compare(0, 5, "rank ") == 0) {
            LeaguePlayer pl;
            uint64_t rank, board;
            if (!Split(line.substr(5), 9, w, &rest) || !Number(w[0], kMostPlayers, &rank) ||
                rank == 0 || !SignedNumber(w[1], kLargestScore, &pl.score) ||
                !Number(w[2], kLargestBoard, &board) || !TakeCounts(w + 3, &pl) ||
                !ValidName(rest, 25))
                return in->Fail("bad ranked player");
            pl.rank = static_cast<int>(rank);
            pl.board = static_cast<int>(board);
            pl.name = rest;
            if (!listed[pl.board]) return in->Fail("a player of an unlisted board");
            if (!p->players.empty() &&
                (pl.rank < p->players.back().rank || pl.score > p->players.back().score))
                return in->Fail("ranks out of order");
            p->players.push_back(std::move(pl));
        } else if (!standings && line.compare(0, 7, "player ") == 0) {
            LeaguePlayer pl;
            if (!Split(line.substr(7), 6, w, &rest) || !TakeCounts(w, &pl) || !ValidName(rest, 25))
                return in->Fail("bad player");
            if (!names.insert(rest).second) return in->Fail("player listed twice");
            pl.name = rest;
            p->players.push_back(std::move(pl));
        } else {
            return in->Fail("unknown line");
        }
    }
    return in->Fail("no end");
}

// Everything of a packet but its body: the head is `p`'s when true.
bool TakeHead(std::string_view text, LeaguePacket* p, std::vector<std::string_view>* lines,
              LineReader* in, std::string* error) {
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
    size_t crcLine = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string_view::npos;
    size_t countLine = crcLine == std::string_view::npos || crcLine == 0
                           ? std::string_view::npos
                           : text.rfind('\n', crcLine - 1);
    if (crcLine == std::string_view::npos || countLine == std::string_view::npos ||
        countLine >= crcLine) {
        *error = "cut short (no line count and CRC)";
        return false;
    }
    std::string_view crcText = text.substr(crcLine + 1, text.size() - crcLine - 2);
    std::string_view countText = text.substr(countLine + 1, crcLine - countLine - 1);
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
    for (size_t i = 0; i <= countLine; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 32 && c != '\n') || c == 127) {
            *error = "a control byte in a line";
            return false;
        }
    }
    size_t start = 0;
    while (start <= countLine) {
        size_t end = text.find('\n', start);
        lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    uint64_t count;
    if (!Number(countText.substr(6), kLargestPacket, &count) || count != lines->size()) {
        *error = "line count does not match";
        return false;
    }

    std::string_view value;
    std::string_view w[kMostWords];
    const std::vector<std::string_view>& all = *lines;
    if (all[0].substr(0, sizeof kPacketMagic) != std::string(kPacketMagic) + " ") {
        *error = "not a league packet";
        return false;
    }
    uint64_t version = 0;
    if (!Number(all[0].substr(sizeof kPacketMagic), 9999, &version) || version == 0) {
        *error = "unknown version";
        return false;
    }
    p->version = static_cast<int>(version);
    if (p->version > kPacketVersion) {
        *error = "version " + std::to_string(version) + ", newer than this build reads (up to " +
                 std::to_string(kPacketVersion) + "): upgrade to read it";
        return false;
    }
    in->next = 1;
    if (!in->Take("kind", &value)) return false;
    if (value == "scores")
        p->kind = PacketKind::kScores;
    else if (value == "standings")
        p->kind = PacketKind::kStandings;
    else
        return in->Fail("unknown kind");
    uint64_t n;
    if (!in->Take("league", &p->league)) return false;
    if (p->league.empty() || p->league.size() > 16) return in->Fail("bad league tag");
    if (!in->Take("season", &value) || !Number(value, 99999, &n)) return in->Fail("bad season");
    p->season = static_cast<int>(n);
    if (!in->Take("from", &value) || !TakeAddress(value, &p->from)) return in->Fail("bad sender");
    if (!in->Take("to", &value) || !TakeAddress(value, &p->to)) return in->Fail("bad addressee");
    if (!in->Take("board", &p->board) || !ValidName(p->board, 40))
        return in->Fail("bad board name");
    uint64_t year, month;
    if (!in->Take("month", &value) || value.size() != 7 || value[4] != '-' ||
        !Number(value.substr(0, 4), 9999, &year) || !Number(value.substr(5), 12, &month) ||
        year < 1980 || month < 1)
        return in->Fail("bad month");
    p->year = static_cast<int>(year);
    p->month = static_cast<int>(month);
    if (!in->Take("serial", &value) || !Number(value, kLargestSerial, &p->serial) || p->serial == 0)
        return in->Fail("bad serial");
    if (p->kind == PacketKind::kStandings) {
        uint64_t s, f, c;
        if (!in->Take("points", &value) || !Split(value, 3, w, nullptr) ||
            !Number(w[0], 10000, &s) || !Number(w[1], 10000, &f) || !Number(w[2], 10000, &c))
            return in->Fail("bad points");
        p->solvePoints = static_cast<int>(s);
        p->failPoints = static_cast<int>(f);
        p->champPoints = static_cast<int>(c);
    }
    return true;
}

}  // namespace

uint32_t Crc32(const char* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    const auto* at = reinterpret_cast<const uint8_t*>(data);
    for (; length >= 8; length -= 8, at += 8) {
        uint32_t low =
            crc ^ (static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                   static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
        crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^
              kCrc[4][low >> 24] ^ kCrc[3][at[4]] ^ kCrc[2][at[5]] ^ kCrc[1][at[6]] ^
              kCrc[0][at[7]];
    }
    for (; length > 0; length--, at++) crc = (crc >> 8) ^ kCrc[0][(crc ^ *at) & 0xFF];
    return ~crc;
}

bool ValidName(std::string_view name, size_t longest) {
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

namespace {

// A packet's text up to the line "to ..." and from the line after it to its
// line count: the parts all its addressees share.
void SharedParts(const LeaguePacket& p, std::string* head, std::string* rest) {
    const bool standings = p.kind == PacketKind::kStandings;
    const int version = p.version < 1 || p.version > kPacketVersion ? kPacketVersion : p.version;
    TextOut h{*head};
    h << kPacketMagic << ' ';
    h.Number(version) << '\n';
    h << "kind " << (standings ? "standings" : "scores") << '\n';
    h << "league " << p.league << '\n';
    h << "season ";
    h.Number(p.season) << '\n';
    h << "from " << AddressText(p.from) << '\n';
    // About the longest line of each kind, so that the text is grown once.
    rest->reserve(512 + p.boards.size() * 96 + p.players.size() * (standings ? 88 : 72));
    TextOut o{*rest};
    o << "board " << p.board << '\n';
    o << "month " << MonthText(p.year, p.month) << '\n';
    o << "serial ";
    o.Number(p.serial) << '\n';
    size_t lines = 9;
    if (standings) {
        o << "points ";
        o.Number(p.solvePoints) << ' ';
        o.Number(p.failPoints) << ' ';
        o.Number(p.champPoints) << '\n';
        lines++;
        for (const LeagueBoard& b : p.boards) {
            o << "node ";
            o.Number(b.number) << ' ' << AddressText(b.address) << ' ';
            o.Number(b.players) << ' ';
            o.Number(b.total) << ' ' << b.name << '\n';
        }
        for (const LeaguePlayer& pl : p.players) {
            o << "rank ";
            o.Number(pl.rank) << ' ';
            o.Number(pl.score) << ' ';
            o.Number(pl.board) << ' ';
            PutCounts(o, pl);
            o << ' ' << pl.name << '\n';
        }
        lines += p.boards.size() + p.players.size();
    } else {
        for (const LeaguePlayer& pl : p.players) {
            o << "player ";
            PutCounts(o, pl);
            o << ' ' << pl.name << '\n';
        }
        lines += p.players.size();
    }
    o << "end\n";
    lines++;
    o << "lines ";
    o.Number(lines) << '\n';
}

// head + "to <address>" + rest + the CRC line, the CRC combined from the parts'.
std::string Joined(const std::string& head, uint32_t headCrc, const FtnAddress& to,
                   const std::string& rest, uint32_t restCrc) {
    std::string toLine = "to " + AddressText(to) + "\n";
    uint32_t crc =
        CombineCrc32(CombineCrc32(headCrc, Crc32(toLine.data(), toLine.size()), toLine.size()),
                     restCrc, rest.size());
    char crcLine[32];
    std::snprintf(crcLine, sizeof crcLine, "crc32 %08x\n", crc);
    std::string out;
    out.reserve(head.size() + toLine.size() + rest.size() + 16);
    out.append(head).append(toLine).append(rest).append(crcLine);
    return out;
}

}  // namespace

std::string PacketText(const LeaguePacket& p) {
    return PacketTexts(p, {p.to})[0];
}

std::vector<std::string> PacketTexts(const LeaguePacket& p, const std::vector<FtnAddress>& to) {
    std::string head, rest;
    SharedParts(p, &head, &rest);
    uint32_t headCrc = Crc32(head.data(), head.size());
    uint32_t restCrc = Crc32(rest.data(), rest.size());
    std::vector<std::string> texts;
    texts.reserve(to.size());
    for (const FtnAddress& address : to)
        texts.push_back(Joined(head, headCrc, address, rest, restCrc));
    return texts;
}

bool ParsePacketHead(std::string_view text, LeaguePacket* p, std::string* error) {
    std::vector<std::string_view> lines;
    LineReader in{lines, 0, error};
    return TakeHead(text, p, &lines, &in, error);
}

bool ParsePacket(std::string_view text, LeaguePacket* p, std::string* error,
                 const PacketHeadCheck& check) {
    std::vector<std::string_view> lines;
    LineReader in{lines, 0, error};
    if (!TakeHead(text, p, &lines, &in, error)) return false;
    if (check && !check(*p, error)) return false;
    if (!TakeBody(&in, p)) return false;
    if (in.next != lines.size()) return in.Fail("lines after the end");
    return true;
}

bool PacketIsNewer(const LeaguePacket& packet) {
    return packet.version > kPacketVersion;
}
