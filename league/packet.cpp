// Writing and checking the league's packets. The reader takes nothing on
// trust: every line has its place, every number its bounds, and the packet
// counts only when its line count and CRC-32 match what came. Reading and
// writing are linear in the packet's size: a board of 100,000 players, or a
// hostile one, costs the hub no more than the bytes it sent.
#include "league/packet.h"

#include <sys/random.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr uint64_t kLargestSerial = 1ULL << 53;
constexpr int64_t kLargestLetters = INT32_MAX;
constexpr uint32_t kLargestCount = UINT16_MAX;  // Gibb.USR's counters are 16 bits
static_assert(sizeof(LeaguePlayer) <= 64, "a player of the hundred thousand a packet holds");
constexpr int64_t kLargestScore = 1LL << 40;
constexpr int kLargestBoard = 9999;

// CRC-32 (the polynomial of zip and PNG): tables for eight bytes a step,
// and carry-less folding where the processor has it.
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

// A packet's lines before its line count, taken one at a time; `next` is
// the number of lines taken, as the errors name them.
struct LineReader {
    std::string_view text;  // the whole packet
    size_t end = 0;         // just past the last line before the line count
    size_t at = 0;          // where the next line starts
    size_t next = 0;
    std::string* error;

    bool More() const {
        return at < end;
    }
    // The next line without taking it (every line before `end` ends in LF).
    std::string_view Peek() const {
        size_t stop = text.find('\n', at);
        return text.substr(at, stop - at);
    }
    std::string_view Line() {
        std::string_view line = Peek();
        at += line.size() + 1;
        next++;
        return line;
    }
    bool StartsWith(std::string_view prefix) const {
        return text.size() - at >= prefix.size() &&
               std::memcmp(text.data() + at, prefix.data(), prefix.size()) == 0;
    }
    // The value of the next line when it starts with `key` and a blank.
    bool Take(const char* key, std::string_view* value) {
        size_t length = std::strlen(key);
        std::string_view line = More() ? Peek() : std::string_view();
        if (line.size() <= length || line.compare(0, length, key) != 0 || line[length] != ' ') {
            *error = std::string("expected '") + key + "' at line " + std::to_string(next + 1);
            return false;
        }
        *value = Line().substr(length + 1);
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

// The fields of a player's line, read in place: `*at` moves past what is
// taken. Every line before the line count ends in LF, so no scan runs past
// it. What passes is exactly what Split and Number pass.

// A word of at most 16 digits, at most `high`, and the blank after it.
inline bool TakeField(const char** at, uint64_t high, uint64_t* out) {
    const char* p = *at;
    uint64_t value = 0;
    for (unsigned digit; (digit = static_cast<unsigned char>(*p) - '0') <= 9; p++)
        value = value * 10 + digit;
    size_t length = static_cast<size_t>(p - *at);
    if (*p != ' ' || length == 0 || length > 16 || value > high) return false;
    *out = value;
    *at = p + 1;
    return true;
}

inline bool TakeSignedField(const char** at, int64_t bound, int64_t* out) {
    bool negative = **at == '-';
    const char* p = *at + (negative ? 1 : 0);
    uint64_t magnitude;
    if (!TakeField(&p, static_cast<uint64_t>(bound), &magnitude) || (negative && magnitude == 0))
        return false;
    *out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    *at = p;
    return true;
}

// The six counts of a player, each followed by a blank.
inline bool TakeCountFields(const char** at, LeaguePlayer* p) {
    uint64_t solved, failed, champ, run, right, wrong;
    if (!TakeField(at, kLargestCount, &solved) || !TakeField(at, kLargestCount, &failed) ||
        !TakeField(at, kLargestCount, &champ) || !TakeField(at, kLargestCount, &run) ||
        !TakeField(at, kLargestLetters, &right) || !TakeField(at, kLargestLetters, &wrong))
        return false;
    p->solved = static_cast<uint16_t>(solved);
    p->failed = static_cast<uint16_t>(failed);
    p->champScores = static_cast<uint16_t>(champ);
    p->bestRun = static_cast<uint16_t>(run);
    p->lettersRight = static_cast<int32_t>(right);
    p->lettersWrong = static_cast<int32_t>(wrong);
    return true;
}

// The rest of the line as a name, and past its LF: what ValidName takes,
// the head's check having refused every control byte already.
inline bool TakeNameField(const char** at, size_t longest, std::string_view* name) {
    const char* p = *at;
    bool bad = false;
    for (; *p != '\n'; p++) bad |= static_cast<unsigned char>(*p) == 255;
    size_t length = static_cast<size_t>(p - *at);
    *name = std::string_view(*at, length);
    *at = p + 1;
    return !bad && length != 0 && length <= longest && name->front() != ' ' && name->back() != ' ';
}

constexpr size_t kNoRepeat = ~size_t{0};

// The first of `players` whose name an earlier one has, or kNoRepeat.
size_t FirstRepeatedName(const std::vector<LeaguePlayer>& players) {
    std::vector<size_t> repeats = RepeatedNames(players, 1);
    return repeats.empty() ? kNoRepeat : repeats[0];
}

bool TakeBody(LineReader* in, LeaguePacket* p, size_t bodyLines) {
    const bool standings = p->kind == PacketKind::kStandings;
    std::string_view w[kMostWords];
    std::string_view rest, name;
    // Each board once; each player's name once.
    std::vector<bool> listed(kLargestBoard + 1, false);
    size_t expected = std::min(bodyLines, kMostPlayers);
    p->players.reserve(expected);
    // A scores packet's names are told apart once its lines are read: a
    // repeat is the first fault when it comes before the line that failed.
    const size_t firstLine = in->next + 1;
    auto fail = [&](const char* why) {
        size_t repeat = standings ? kNoRepeat : FirstRepeatedName(p->players);
        if (repeat == kNoRepeat) return in->Fail(why);
        in->next = firstLine + repeat;
        return in->Fail("player listed twice");
    };
    const char* const base = in->text.data();
    while (in->More()) {
        if (in->StartsWith("end\n")) {
            in->Line();
            return standings || FirstRepeatedName(p->players) == kNoRepeat ||
                   fail("player listed twice");
        }
        in->next++;
        if (p->players.size() >= kMostPlayers || p->boards.size() >= kMostPlayers)
            return fail("too many players");
        const char* at = base + in->at;
        if (!standings && in->StartsWith("player ")) {
            at += 7;
            LeaguePlayer& pl = p->players.emplace_back();
            if (!TakeCountFields(&at, &pl) || !TakeNameField(&at, 25, &name)) {
                p->players.pop_back();
                return fail("bad player");
            }
            pl.name = name;
        } else if (standings && in->StartsWith("rank ")) {
            at += 5;
            LeaguePlayer pl;
            uint64_t rank, board;
            if (!TakeField(&at, kMostPlayers, &rank) || rank == 0 ||
                !TakeSignedField(&at, kLargestScore, &pl.score) ||
                !TakeField(&at, kLargestBoard, &board) || !TakeCountFields(&at, &pl) ||
                !TakeNameField(&at, 25, &name))
                return in->Fail("bad ranked player");
            pl.rank = static_cast<int>(rank);
            pl.board = static_cast<int>(board);
            pl.name = name;
            if (!listed[pl.board]) return in->Fail("a player of an unlisted board");
            if (!p->players.empty() &&
                (pl.rank < p->players.back().rank || pl.score > p->players.back().score))
                return in->Fail("ranks out of order");
            p->players.push_back(std::move(pl));
        } else if (standings && in->StartsWith("node ")) {
            std::string_view line = in->Peek();
            at += line.size() + 1;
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
        } else {
            return fail("unknown line");
        }
        in->at = static_cast<size_t>(at - base);
    }
    return fail("no end");
}

// Whether [data, data + length) holds a control byte other than LF (or
// DEL), and its count of LFs: sixteen bytes a step.
bool NoControlBytes(const char* data, size_t length, size_t* lineEnds) {
    typedef uint8_t Bytes __attribute__((vector_size(16)));
    Bytes bad = {};
    size_t ends = 0, i = 0;
    while (length - i >= 16) {
        // Each lane counts up to 255 LFs before it is added up.
        Bytes counts = {};
        size_t stop = i + std::min<size_t>((length - i) / 16, 255) * 16;
        for (; i < stop; i += 16) {
            Bytes c;
            std::memcpy(&c, data + i, 16);
            Bytes lf = reinterpret_cast<Bytes>(c == '\n');
            bad |= (reinterpret_cast<Bytes>(c < 32) & ~lf) | reinterpret_cast<Bytes>(c == 127);
            counts -= lf;
        }
        for (int lane = 0; lane < 16; lane++) ends += counts[lane];
    }
    uint8_t any = 0;
    for (int lane = 0; lane < 16; lane++) any |= bad[lane];
    for (; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        ends += c == '\n';
        any |= (c < 32 && c != '\n') || c == 127;
    }
    *lineEnds = ends;
    return any == 0;
}

// Everything of a packet but its body: the head is `p`'s when true, and
// *bodyLines the count of lines after it.
bool TakeHead(std::string_view text, LeaguePacket* p, LineReader* in, size_t* bodyLines,
              std::string* error) {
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
    size_t lines = 0;
    if (!NoControlBytes(text.data(), countLine + 1, &lines)) {
        *error = "a control byte in a line";
        return false;
    }
    uint64_t count;
    if (!Number(countText.substr(6), kLargestPacket, &count) || count != lines) {
        *error = "line count does not match";
        return false;
    }
    in->text = text;
    in->end = countLine + 1;

    std::string_view value;
    std::string_view w[kMostWords];
    std::string_view first = in->Line();
    if (first.substr(0, sizeof kPacketMagic) != std::string(kPacketMagic) + " ") {
        *error = "not a league packet";
        return false;
    }
    uint64_t version = 0;
    if (!Number(first.substr(sizeof kPacketMagic), 9999, &version) || version == 0) {
        *error = "unknown version";
        return false;
    }
    p->version = static_cast<int>(version);
    if (p->version > kPacketVersion) {
        *error = "version " + std::to_string(version) + ", newer than this build reads (up to " +
                 std::to_string(kPacketVersion) + "): upgrade to read it";
        return false;
    }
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
    *bodyLines = lines - in->next;
    return true;
}

}  // namespace

namespace {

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

}  // namespace

namespace {

// The CRC's register over `length` bytes, eight bytes a step.
uint32_t CrcByTables(uint32_t crc, const uint8_t* at, size_t length) {
    for (; length >= 8; length -= 8, at += 8) {
        uint32_t low =
            crc ^ (static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                   static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
        crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^
              kCrc[4][low >> 24] ^ kCrc[3][at[4]] ^ kCrc[2][at[5]] ^ kCrc[1][at[6]] ^
              kCrc[0][at[7]];
    }
    for (; length > 0; length--, at++) crc = (crc >> 8) ^ kCrc[0][(crc ^ *at) & 0xFF];
    return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GB53_CRC_FOLDING 1
__attribute__((target("pclmul,sse4.1"))) inline __m128i Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// `x` carried 128 bits on by the constants `k`, and the next 16 bytes added.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next),
                         _mm_clmulepi64_si128(x, k, 0x00));
}

// The register over `length` bytes (at least 64, a multiple of 16) by
// carry-less multiplication: four lanes of 16 bytes folded 64 bytes a step,
// then into one, then reduced (Barrett) to 32 bits.
__attribute__((target("pclmul,sse4.1"))) uint32_t CrcByFolding(uint32_t crc, const uint8_t* at,
                                                               size_t length) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x1 = _mm_xor_si128(Load16(at), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load16(at + 16), x3 = Load16(at + 32), x4 = Load16(at + 48);
    at += 64;
    length -= 64;
    for (; length >= 64; at += 64, length -= 64) {
        x1 = Fold(x1, k1k2, Load16(at));
        x2 = Fold(x2, k1k2, Load16(at + 16));
        x3 = Fold(x3, k1k2, Load16(at + 32));
        x4 = Fold(x4, k1k2, Load16(at + 48));
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    for (; length >= 16; at += 16, length -= 16) x1 = Fold(x1, k3k4, Load16(at));
    // 128 bits to 64, then to 32.
    __m128i x2b = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
    __m128i high = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), high);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}
#endif

}  // namespace

uint32_t Crc32(const char* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    const auto* at = reinterpret_cast<const uint8_t*>(data);
#ifdef GB53_CRC_FOLDING
    static const bool folding =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    if (folding && length >= 64) {
        size_t whole = length & ~size_t{15};
        crc = CrcByFolding(crc, at, whole);
        at += whole;
        length -= whole;
    }
#endif
    return ~CrcByTables(crc, at, length);
}

bool ValidName(std::string_view name, size_t longest) {
    if (name.empty() || name.size() > longest || name.front() == ' ' || name.back() == ' ')
        return false;
    // Eight bytes a step: whether any is below 32, is 127 or is 255.
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto anyZero = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    uint64_t bad = 0;
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        uint64_t x;
        std::memcpy(&x, name.data() + i, 8);
        bad |= ((x - kOnes * 32) & ~x & kHighs) | anyZero(x ^ (kOnes * 127)) | anyZero(~x);
    }
    if (i < name.size() && name.size() >= 8) {
        // The last eight bytes, some of them seen already.
        uint64_t x;
        std::memcpy(&x, name.data() + name.size() - 8, 8);
        bad |= ((x - kOnes * 32) & ~x & kHighs) | anyZero(x ^ (kOnes * 127)) | anyZero(~x);
        i = name.size();
    }
    for (; i < name.size(); i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bad |= (c < 32) | (c == 127) | (c == 255);
    }
    return bad == 0;
}

// Gives the seven characters ParsePacket asks for, such as "2025-03".
std::string MonthText(int year, int month) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    return text;
}

namespace {

// Digits written by hand, two at a time, into a buffer with room for them.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* PutNumber(char* at, uint64_t value) {
    // Counts are mostly short: their length by comparisons first.
    size_t length = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
    for (uint64_t rest = value / 100000; rest > 0; rest /= 10) length++;
    char* p = at + length;
    while (value >= 100) {
        const char* pair = kDigitPairs + (value % 100) * 2;
        value /= 100;
        *--p = pair[1];
        *--p = pair[0];
    }
    if (value >= 10) {
        *--p = kDigitPairs[value * 2 + 1];
        *--p = kDigitPairs[value * 2];
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return at + length;
}

char* PutSigned(char* at, int64_t value) {
    if (value >= 0) return PutNumber(at, static_cast<uint64_t>(value));
    *at++ = '-';
    return PutNumber(at, 0 - static_cast<uint64_t>(value));
}

char* PutText(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* PutCounts(char* at, const LeaguePlayer& p) {
    at = PutNumber(at, p.solved);
    *at++ = ' ';
    at = PutNumber(at, p.failed);
    *at++ = ' ';
    at = PutNumber(at, p.champScores);
    *at++ = ' ';
    at = PutNumber(at, p.bestRun);
    *at++ = ' ';
    at = PutSigned(at, p.lettersRight);
    *at++ = ' ';
    return PutSigned(at, p.lettersWrong);
}

// The most a player's line takes besides its name: "rank ", nine numbers of
// at most 20 digits and a sign, their blanks, the LF.
constexpr size_t kPlayerLineMost = 5 + 9 * 22 + 1;

// The players' lines appended to `out`, each written by hand into a line
// of its own first: the text is grown as it is written, never filled ahead.
void PutPlayers(const LeaguePacket& p, std::string* out) {
    const bool standings = p.kind == PacketKind::kStandings;
    out->reserve(out->size() + p.players.size() * (standings ? 56 : 40));
    constexpr size_t kLongestName = 64;
    char line[kPlayerLineMost + kLongestName];
    for (const LeaguePlayer& pl : p.players) {
        char* at = line;
        if (standings) {
            at = PutText(at, "rank ");
            at = PutSigned(at, pl.rank);
            *at++ = ' ';
            at = PutSigned(at, pl.score);
            *at++ = ' ';
            at = PutSigned(at, pl.board);
            *at++ = ' ';
        } else {
            at = PutText(at, "player ");
        }
        at = PutCounts(at, pl);
        *at++ = ' ';
        if (pl.name.size() <= kLongestName) {
            at = PutText(at, pl.name);
            *at++ = '\n';
            out->append(line, static_cast<size_t>(at - line));
        } else {
            out->append(line, static_cast<size_t>(at - line)).append(pl.name).push_back('\n');
        }
    }
}

// A packet's text up to the line "to ...".
void PutHead(const LeaguePacket& p, std::string* head) {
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
}

// From the line after "to ..." to the last before the players, appended to
// `rest`; the lines it holds.
size_t PutRestHead(const LeaguePacket& p, std::string* rest) {
    const bool standings = p.kind == PacketKind::kStandings;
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
        lines += p.boards.size();
    }
    return lines;
}

// The lines after the players, `lines` those before and theirs together.
void PutRestTail(size_t lines, std::string* rest) {
    TextOut o{*rest};
    o << "end\n";
    lines++;
    o << "lines ";
    o.Number(lines) << '\n';
}

// From the line after "to ..." to the line count, appended to `rest`.
void PutRest(const LeaguePacket& p, std::string* rest) {
    size_t lines = PutRestHead(p, rest);
    PutPlayers(p, rest);
    PutRestTail(lines + p.players.size(), rest);
}

std::string ToLine(const FtnAddress& to) {
    return "to " + AddressText(to) + "\n";
}

std::string CrcLine(uint32_t crc) {
    char line[32];
    std::snprintf(line, sizeof line, "crc32 %08x\n", crc);
    return line;
}

}  // namespace

std::string PacketText(const LeaguePacket& p) {
    std::string text;
    PutHead(p, &text);
    text += ToLine(p.to);
    PutRest(p, &text);
    text += CrcLine(Crc32(text.data(), text.size()));
    return text;
}

std::vector<OutgoingText> PacketTexts(const LeaguePacket& p, const std::vector<FtnAddress>& to) {
    auto head = std::make_shared<std::string>();
    auto rest = std::make_shared<std::string>();
    PutHead(p, head.get());
    PutRest(p, rest.get());
    uint32_t headCrc = Crc32(head->data(), head->size());
    uint32_t restCrc = Crc32(rest->data(), rest->size());
    std::vector<OutgoingText> texts;
    texts.reserve(to.size());
    for (const FtnAddress& address : to) {
        // The CRC combined from the parts': the body is summed once.
        std::string toLine = ToLine(address);
        uint32_t crc =
            CombineCrc32(CombineCrc32(headCrc, Crc32(toLine.data(), toLine.size()), toLine.size()),
                         restCrc, rest->size());
        texts.push_back({head, rest, std::move(toLine), CrcLine(crc)});
    }
    return texts;
}

char* PutScoresPlayer(char* at, const LeaguePlayer& counts, std::string_view name) {
    at = PutText(at, "player ");
    at = PutCounts(at, counts);
    *at++ = ' ';
    at = PutText(at, name);
    *at++ = '\n';
    return at;
}

ScoresText ScoresAround(const LeaguePacket& p, std::string_view players, size_t count) {
    ScoresText text;
    PutHead(p, &text.before);
    text.before += ToLine(p.to);
    size_t lines = PutRestHead(p, &text.before);
    PutRestTail(lines + count, &text.after);
    uint32_t crc = CombineCrc32(Crc32(text.before.data(), text.before.size()),
                                Crc32(players.data(), players.size()), players.size());
    crc = CombineCrc32(crc, Crc32(text.after.data(), text.after.size()), text.after.size());
    text.after += CrcLine(crc);
    return text;
}

std::string WholeText(const OutgoingText& text) {
    return *text.head + text.to + *text.rest + text.crc;
}

bool ParsePacketHead(std::string_view text, LeaguePacket* p, std::string* error) {
    LineReader in{};
    in.error = error;
    size_t bodyLines = 0;
    return TakeHead(text, p, &in, &bodyLines, error);
}

bool ParsePacket(std::string_view text, LeaguePacket* p, std::string* error,
                 const PacketHeadCheck& check) {
    LineReader in{};
    in.error = error;
    size_t bodyLines = 0;
    if (!TakeHead(text, p, &in, &bodyLines, error)) return false;
    if (check && !check(*p, error)) return false;
    if (!TakeBody(&in, p, bodyLines)) return false;
    if (in.More()) return in.Fail("lines after the end");
    return true;
}

bool PacketIsNewer(const LeaguePacket& packet) {
    return packet.version > kPacketVersion;
}

LeaguePacket NewPacket(const LeagueConfig& config, PacketKind kind, const FtnAddress& from,
                       const FtnAddress& to) {
    LeaguePacket packet;
    packet.kind = kind;
    packet.league = config.league;
    packet.season = config.season;
    packet.from = from;
    packet.to = to;
    packet.board = config.board;
    return packet;
}

namespace {

uint64_t MixBits(uint64_t x) {
    x *= 0x9E3779B97F4A7C15ull;
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    return x ^ (x >> 29);
}

}  // namespace

std::vector<size_t> RepeatedNames(const std::vector<LeaguePlayer>& players, size_t most) {
    // The names are hashed first and their slots fetched a few ahead, so
    // that the table's cache misses overlap.
    PlayerNames names;
    names.Start(players.size());
    std::vector<uint64_t> hashes(players.size());
    for (size_t i = 0; i < players.size(); i++) hashes[i] = names.Hash(players[i].name);
    constexpr size_t kAhead = 16;
    std::vector<size_t> repeats;
    for (size_t i = 0; i < players.size() && repeats.size() < most; i++) {
        if (i + kAhead < players.size())
            __builtin_prefetch(&names.slots[hashes[i + kAhead] & names.mask]);
        if (!names.InsertHashed(hashes[i], players[i].name, players, static_cast<uint32_t>(i)))
            repeats.push_back(i);
    }
    return repeats;
}

uint64_t PlayerNames::Hash(std::string_view name) const {
    uint64_t h = MixBits(key ^ name.size());
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        h = MixBits(h ^ word);
    }
    uint64_t word = 0;
    if (i < name.size() && name.size() >= 8) {
        // The last eight bytes: the length is in the hash already.
        std::memcpy(&word, name.data() + name.size() - 8, 8);
        return MixBits(h ^ word);
    }
    for (size_t k = 0; i + k < name.size(); k++)
        word |= static_cast<uint64_t>(static_cast<unsigned char>(name[i + k])) << (8 * k);
    return MixBits(h ^ word);
}

void PlayerNames::Start(size_t most) {
    size_t size = 16;
    while (size < most * 2) size *= 2;
    slots.assign(size, 0);
    mask = size - 1;
    indexBits = 1;
    while (indexBits < 32 && (uint64_t{1} << indexBits) <= most) indexBits++;
    static const uint64_t runKey = [] {
        uint64_t k = 0;
        if (getrandom(&k, sizeof k, GRND_NONBLOCK) != sizeof k)
            k = static_cast<uint64_t>(time(nullptr)) ^ reinterpret_cast<uintptr_t>(&k);
        return k;
    }();
    key = runKey;
}

bool PlayerNames::Insert(std::string_view name, const std::vector<LeaguePlayer>& players,
                         uint32_t index) {
    return InsertHashed(Hash(name), name, players, index);
}

bool PlayerNames::InsertHashed(uint64_t hash, std::string_view name,
                               const std::vector<LeaguePlayer>& players, uint32_t index) {
    return InsertWith(
        hash, name, [&](uint32_t i) { return std::string_view(players[i].name); }, index);
}
