// The league's files without a mailer: packets checked whole, the hub's merge
// and the member's import refusing hostile and broken packets, the busy file
// of a BSO attach, and the month kept by the monthly reset for the export.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "league/bso_attach.h"
#include "league/export.h"
#include "league/history.h"
#include "league/import.h"
#include "league/league_bulletins.h"
#include "league/league_check.h"
#include "league/league_files.h"
#include "league/merge.h"
#include "league/month_snapshot.h"
#include "league/packet.h"
#include "league/standings.h"
#include "platform/clock.h"
#include "players/player_file.h"
#include "store_fixture.h"

namespace fs = std::filesystem;
using store_test::ReadBytes;
using store_test::WriteBytes;

namespace {

// A calendar month as packets and player files write it: the full year and a month from 1 to 12.
struct Today {
    int year;
    int month;
};

// Takes the month from time() and not from NowSeconds(), which HubClock moves. Tests that set
// HubClock therefore give their packets a date through ScoresOf. localtime_r counts years from
// 1900 and months from 0, so 126 and 0 come out as January 2026.
Today Now() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1};
}

// Uses EXPECT because an ASSERT can't stand in a function that returns a value. After a bad
// address the test is marked failed but runs on with whatever ParseAddress left behind.
FtnAddress Address(const char* text) {
    FtnAddress address;
    EXPECT_TRUE(ParseAddress(text, &address)) << text;
    return address;
}

// A scores packet that the Hub fixture counts as it stands: its league, season 1, the hub's
// address 99:1/1 and the month running now. What the caller picks is the sender, the serial and
// the players. A test of a refusal starts from this and spoils one field, so that the refusal has
// a single cause.
LeaguePacket Scores(const char* from, uint64_t serial, std::vector<LeaguePlayer> players,
                    int season = 1) {
    LeaguePacket p;
    p.kind = PacketKind::kScores;
    p.league = "GBL";
    p.season = season;
    p.from = Address(from);
    p.to = Address("99:1/1");
    p.board = "Board";
    p.year = Now().year;
    p.month = Now().month;
    p.serial = serial;
    p.players = std::move(players);
    return p;
}

// The best run and the letter counts are the same for each player built here, and the score
// expectations rest on the three counts passed in. The round trip test looks for the 9 wrong
// letters by value, so changing it here means changing it there.
LeaguePlayer Player(const char* name, uint32_t solved, uint32_t failed, uint32_t champ) {
    LeaguePlayer p;
    p.name = name;
    p.solved = solved;
    p.failed = failed;
    p.champScores = champ;
    p.bestRun = 2;
    p.lettersRight = 40;
    p.lettersWrong = 9;
    return p;
}

// A packet's text with `edit` applied before its line count and CRC, which
// are then made again to match: only the edit is wrong.
std::string Resealed(const LeaguePacket& packet, const std::function<void(std::string*)>& edit) {
    std::string text = PacketText(packet);
    // Cuts the text at its last "lines ", which takes off the count and the CRC line after it. The
    // search runs from the end so that the same word earlier in the text could not shorten the
    // body.
    std::string body = text.substr(0, text.rfind("lines "));
    edit(&body);
    size_t lines = 0;
    for (char c : body) lines += c == '\n';
    body += "lines " + std::to_string(lines) + "\n";
    char crc[32];
    // The CRC runs over the body with its new "lines" line but without the CRC line itself.
    // Computing it before the count was appended would make the packet fail on its checksum, and
    // the edit under test would never be reached.
    std::snprintf(crc, sizeof crc, "crc32 %08x\n", Crc32(body.data(), body.size()));
    return body + crc;
}

// Changes the first match only, so `from` must be unique or come first in the text. The ASSERT
// leaves this function, not its caller: when nothing matches, the text stays as it was and the
// test goes on with a recorded failure.
void Replace(std::string* text, const std::string& from, const std::string& to) {
    size_t at = text->find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text->replace(at, from.size(), to);
}

// Lists the files below a folder, however deep, sorted so that tests can compare by position. A
// folder that doesn't exist sets `error` and yields an empty list, so `Names(x).empty()` holds
// both for an empty folder and for one never made.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (!entry.is_directory()) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LeaguePacket, WhatIsWrittenReadsBackAndNoShorterPartEverPasses) {
    // The sender has a point number (.7), so the comparison of `from` below covers that part of an
    // address as well.
    LeaguePacket p = Scores("99:1/2.7", 1234567, {Player("ALICE SMITH", 5, 1, 3)});
    p.players.push_back(
        Player("\x8E"
               "RGER",
               0, 65535, 0));  // code page 437 is kept
    std::string text = PacketText(p);
    LeaguePacket back;
    std::string error;
    ASSERT_TRUE(ParsePacket(text, &back, &error)) << error;
    EXPECT_EQ(back.from, p.from);
    EXPECT_EQ(back.serial, 1234567u);
    ASSERT_EQ(back.players.size(), 2u);
    EXPECT_EQ(back.players[0].name, "ALICE SMITH");
    EXPECT_EQ(back.players[0].champScores, 3u);
    EXPECT_EQ(back.players[0].lettersWrong, 9);
    EXPECT_EQ(back.players[1].failed, 65535u);
    // Cuts the text at each length from 0 up to one byte short of whole. The last of these lacks
    // just the final newline and must still fail, so a transfer broken off at the very end can't
    // pass as complete.
    for (size_t length = 0; length < text.size(); length++)
        EXPECT_FALSE(ParsePacket(text.substr(0, length), &back, &error)) << length;
    // One byte after the CRC line is refused too: a packet ends exactly where its text ends.
    EXPECT_FALSE(ParsePacket(text + "\n", &back, &error));
}

// The packets' CRC-32, against the polynomial bit by bit: every length
// about the fast path's blocks, at every alignment.
TEST(LeaguePacket, TheCrcIsThatOfZipForEveryLengthAndAlignment) {
    // The slow reference for Crc32, in the reflected form that takes the lowest bit first. `0u -
    // (crc & 1u)` is all ones when the bit shifted out is 1 and zero otherwise, so the polynomial
    // is applied without a branch: a crc of 1 becomes 0xEDB88320 after one step, a crc of 2
    // becomes 1.
    auto bitByBit = [](const char* data, size_t length) {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 0; i < length; i++) {
            crc ^= static_cast<unsigned char>(data[i]);
            for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // The well-known check value of CRC-32 for these nine digits. It ties Crc32 to the standard,
    // so that an error shared with the reference above could not go unseen.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    std::string bytes(70000, '\0');
    uint32_t seed = 12345;
    // A generator with a fixed seed, so a failure repeats with the same bytes. The byte is taken
    // from the top of the state because the low bits of such a generator repeat after a few steps.
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    // Sixteen start offsets shift the data through the alignments, and the lengths from 0 to 299
    // leave tails of different sizes. The empty input is among them.
    for (size_t offset = 0; offset < 16; offset++) {
        for (size_t length = 0; length < 300; length++)
            ASSERT_EQ(Crc32(bytes.data() + offset, length), bitByBit(bytes.data() + offset, length))
                << offset << " " << length;
        // The long run goes from the offset to the end of the buffer, 70000 bytes at offset 0 and
        // 69985 at offset 15, so it never reads past the end.
        size_t most = bytes.size() - offset;
        EXPECT_EQ(Crc32(bytes.data() + offset, most), bitByBit(bytes.data() + offset, most));
    }
}

// Names are checked and hashed eight bytes a step: every byte at every
// place of every length decides as the rule does, and names that differ in
// one byte anywhere are never taken for repeats.
TEST(LeaguePacket, NamesAreJudgedAndToldApartByEveryByte) {
    // Runs to 26, one above the limit of 25 passed to ValidName, so the longest name allowed and
    // the first one too long are both tried, with each byte value at each place.
    for (size_t length = 1; length <= 26; length++)
        for (size_t place = 0; place < length; place++)
            for (int byte = 0; byte < 256; byte++) {
                std::string name(length, 'A');
                name[place] = static_cast<char>(byte);
                // The rule written out plainly: control bytes, 127 and 255 are refused, and a
                // space is refused at either end but not inside. In a name of length 1 the place
                // is both first and last, so a lone space fails. Bytes from 128 to 254 pass, which
                // keeps accented letters of code page 437.
                bool ok = length <= 25 && byte >= 32 && byte != 127 && byte != 255 &&
                          !(byte == ' ' && (place == 0 || place == length - 1));
                ASSERT_EQ(ValidName(name, 25), ok) << length << " " << place << " " << byte;
            }
    std::vector<LeaguePlayer> players;
    for (size_t length = 1; length <= 25; length++)
        for (size_t place = 0; place < length; place++)
            for (char c : {'A', 'B'}) {
                // Both names start as all 'A's. The pass with 'A' writes the letter already there
                // and so adds one more copy of the plain name; the pass with 'B' makes a name that
                // occurs once in the list.
                players.push_back(Player(std::string(length, 'A').c_str(), 0, 0, 0));
                players.back().name[place] = c;
            }
    // Each name of all 'A's is there once for each of its places.
    size_t repeats = RepeatedNames(players).size();
    // A length of n has n copies of the plain name, and the first copy is not a repeat, which
    // leaves n - 1. Summed over lengths 1 to 25 that is 0 + 1 + ... + 24 = 300 repeats among 650
    // players.
    size_t expected = 0;
    for (size_t length = 1; length <= 25; length++) expected += length - 1;
    EXPECT_EQ(repeats, expected);
}

// With 10 points for a solve, 3 off for a failure and 7 for a champion score, BEA's 1 solve and 8
// champion scores make 10 + 56 = 66 and beat ANN's 50. A player with nothing to his name is still
// ranked, at 0.
TEST(LeaguePacket, StandingsRankByTheLeaguesPointsAndShareRanksOnEqualScores) {
    LeagueConfig config;
    config.league = "GBL";
    config.board = "Hub";
    config.hub = Address("99:1/1");
    config.solvePoints = 10;
    config.failPoints = 3;
    config.champPoints = 7;
    config.nodes = {{2, Address("99:1/2"), "b2", "Two"}, {3, Address("99:1/3"), "b3", "Three"}};
    std::vector<BoardMonth> boards = {
        {2, Scores("99:1/2", 1, {Player("ANN", 5, 0, 0), Player("CY", 1, 0, 0)})},
        {3, Scores("99:1/3", 1, {Player("BEA", 1, 0, 8), Player("DI", 0, 0, 0)})}};
    // ED and FAY are appended after DI, who has 0 points, so the list handed in is not in order of
    // score and the right order below has to come from sorting.
    boards[1].packet.players.push_back(Player("ED", 4, 0, 0));   // 40: between
    boards[1].packet.players.push_back(Player("FAY", 2, 0, 0));  // 20 below
    LeaguePacket s = BuildStandings(config, 2026, 12, boards);
    std::vector<std::string> order;
    for (const LeaguePlayer& p : s.players)
        order.push_back(std::to_string(p.rank) + " " + p.name + " " + std::to_string(p.score));
    EXPECT_EQ(order, (std::vector<std::string>{"1 BEA 66", "2 ANN 50", "3 ED 40", "4 FAY 20",
                                               "5 CY 10", "6 DI 0"}));
    // BEA drops to 10 + 35 = 45 while ANN and DI both reach 60. The two share rank 1 and BEA gets
    // rank 2, not 3: a shared rank doesn't skip the numbers after it.
    boards[1].packet.players[0].champScores = 5;  // 45 ... no tie yet
    boards[0].packet.players[0].solved = 6;       // ANN 60
    boards[1].packet.players[1].solved = 6;       // DI 60: shares #1
    s = BuildStandings(config, 2026, 12, boards);
    EXPECT_EQ(s.players[0].rank, 1);
    EXPECT_EQ(s.players[1].rank, 1);
    EXPECT_EQ(s.players[2].rank, 2);
    ASSERT_EQ(s.boards.size(), 2u);
    EXPECT_EQ(s.boards[0].players, 2);
    // ANN's 60 and CY's 10. Board 3 now totals 165 and still comes second, so the rows of boards
    // are not sorted by total.
    EXPECT_EQ(s.boards[0].total, 60 + 10);
    // BuildStandings is given no serial and no receiver; whoever sends the standings fills these
    // in for each copy. The read back shows that standings with shared ranks pass the parser's own
    // checks.
    s.serial = 9;
    s.to = Address("99:1/2");
    LeaguePacket back;
    std::string error;
    EXPECT_TRUE(ParsePacket(PacketText(s), &back, &error)) << error;
}

// Equal scores go by board number, then name, and each row keeps its board,
// whether or not the board's number fits in the sort key beside the score.
TEST(LeaguePacket, StandingsTieOnScoreGoByBoardThenNameForAnyBoardNumber) {
    // 70000 needs more than 16 bits while 2 fits easily. The same rows are expected from both
    // passes, so a sort that cut the board number short would fail on the second.
    for (int first : {2, 70000}) {
        SCOPED_TRACE(first);
        LeagueConfig config;
        config.league = "GBL";
        config.hub = Address("99:1/1");
        // The higher board number is listed first, both here and in `boards`, so neither input
        // order can give the expected result by luck.
        config.nodes = {{first + 1, Address("99:1/3"), "b3", "Three"},
                        {first, Address("99:1/2"), "b2", "Two"}};
        std::vector<BoardMonth> boards = {
            {first + 1,
             Scores("99:1/3", 1,
                    {Player("ZED", 3, 0, 0), Player("AL", 3, 0, 0), Player("TOP", 9, 0, 0)})},
            {first, Scores("99:1/2", 1,
                           {Player("YOLANDA LONGER NAME B", 3, 0, 0),
                            Player("YOLANDA LONGER NAME A", 3, 0, 0)})}};
        LeaguePacket s = BuildStandings(config, 2026, 12, boards);
        std::vector<std::string> rows;
        // The board is written relative to `first`, which lets one list of expected rows serve
        // both passes. The two long names are the same for 20 characters and differ in the 21st,
        // so comparing just the start of a name can't order them. AL comes after both of them
        // because the board decides before the name.
        for (const LeaguePlayer& p : s.players)
            rows.push_back(std::to_string(p.rank) + " " + p.name + " " +
                           std::to_string(p.board - first));
        EXPECT_EQ(rows,
                  (std::vector<std::string>{"1 TOP 1", "2 YOLANDA LONGER NAME A 0",
                                            "2 YOLANDA LONGER NAME B 0", "2 AL 1", "2 ZED 1"}));
    }
}

// More players than a packet holds: the best kMostPlayers are ranked, the
// cut falling inside a run of equal scores (board, then name, decide), and
// every player still counts in its board's total.
TEST(LeaguePacket, StandingsKeepTheBestAPacketHoldsAndCountEveryone) {
    LeagueConfig config;
    config.league = "GBL";
    config.hub = Address("99:1/1");
    config.nodes = {{3, Address("99:1/3"), "b3", "Three"}, {2, Address("99:1/2"), "b2", "Two"}};
    // Board 2 has 50000 players at 20 points and 10000 at 10; board 3 has 60000 at 10. That makes
    // 120000 players. The expectations need kMostPlayers to lie above 60000 and below 120000, so
    // that the cut falls among board 3's players.
    const int high = 50000, low = 60000;
    auto name = [](int i) {
        char text[16];
        // Six digits with leading zeros make the order of the names as text the same as the order
        // of their numbers: P000009 comes before P000010.
        std::snprintf(text, sizeof text, "P%06d", i);
        return std::string(text);
    };
    std::vector<LeaguePlayer> two, three;
    for (int i = 0; i < high; i++) two.push_back(Player(name(i).c_str(), 2, 0, 0));
    for (int i = 0; i < 10000; i++) two.push_back(Player(name(high + i).c_str(), 1, 0, 0));
    // Board 3 is filled from its last name to its first, so finding name(0) at the head of its
    // rows proves that equal scores were sorted by name.
    for (int i = low - 1; i >= 0; i--) three.push_back(Player(name(i).c_str(), 1, 0, 0));
    LeaguePacket s = BuildStandings(
        config, 2026, 12, {{2, Scores("99:1/2", 1, two)}, {3, Scores("99:1/3", 1, three)}});
    ASSERT_EQ(s.players.size(), kMostPlayers);
    EXPECT_EQ(s.players[high - 1].rank, 1);
    EXPECT_EQ(s.players[high].board, 2);
    EXPECT_EQ(s.players[high].rank, 2);
    // What is left for board 3 once board 2's 60000 rows are in. If the limit were 65000, this
    // would be 5000 and the last row kept would be P004999, which is what the check on the last
    // row computes.
    const size_t fromThree = kMostPlayers - high - 10000;
    EXPECT_EQ(s.players[high + 10000].board, 3);
    EXPECT_EQ(s.players[high + 10000].name, name(0));
    EXPECT_EQ(s.players.back().name, name(static_cast<int>(fromThree) - 1));
    EXPECT_EQ(s.players.back().board, 3);
    ASSERT_EQ(s.boards.size(), 2u);
    // The rows of boards follow the node list, where board 3 stands first. Both boards have 60000
    // players, so the totals tell them apart: 600000 for board 3 and 1100000 for board 2. Players
    // cut from the ranking are still in these sums.
    EXPECT_EQ(s.boards[0].players, low);
    EXPECT_EQ(s.boards[0].total, low * 10);
    EXPECT_EQ(s.boards[1].players, high + 10000);
    EXPECT_EQ(s.boards[1].total, high * 20 + 10000 * 10);
}

TEST(LeagueConfigFile, WrittenTextReadsBackAndBadSettingsAreRefusedWithTheirLine) {
    fixtures::TempDir dir;
    const std::string hub =
        "league = GBL\naddress = 99:1/1\nhub = 99:1/1@league\nboard = The Hub\n"
        "outbound = /o\ninsecure = /in/insecure\npoints = 10 3 7\nnode = 2 99:1/2 /in/2 Two\n";
    WriteBytes("league.cfg", hub);
    LeagueConfig config;
    std::string error;
    ASSERT_TRUE(LoadLeagueConfig(&config, &error)) << error;
    EXPECT_TRUE(IsHub(config));
    EXPECT_EQ(config.champPoints, 7);
    // Loads what LeagueConfigText wrote and writes it again: two equal texts mean that the writer
    // puts down nothing the reader would change or lose.
    WriteBytes("league.cfg", LeagueConfigText(config));
    LeagueConfig again;
    ASSERT_TRUE(LoadLeagueConfig(&again, &error)) << error;
    EXPECT_EQ(LeagueConfigText(again), LeagueConfigText(config));
    ASSERT_EQ(again.nodes.size(), 1u);
    EXPECT_EQ(again.nodes[0].box, "/in/2");
    EXPECT_EQ(again.nodes[0].name, "Two");

    // Each text breaks one rule and gives part of the expected message. The node cases cover an
    // address without its node number, an address used twice, and a box that is the insecure
    // inbound with just a slash added, so folders can't be compared as plain text. The later cases
    // lack a setting that a hub or a member can't do without.
    const struct {
        std::string text;
        const char* error;
    } bad[] = {
        {hub + "colour = red\n", "line 9: unknown field 'colour'"},
        {hub + "node = 3 99:1 /in/3 Three\n", "line 9: bad value for node"},
        {hub + "node = 3 99:1/2 /in/3 Three\n", "repeats another's"},
        {hub + "node = 3 99:1/3 /in/insecure/ Three\n", "the insecure inbound cannot be"},
        {hub + "closeDay = 29\n", "bad value for closeDay"},
        {"league = GBL\naddress = 99:1/1\nhub = 99:1/1\nboard = H\noutbound = /o\n",
         "a hub needs its node list"},
        {"league = GBL\naddress = 99:1/2\nhub = 99:1/1\nboard = B\noutbound = /o\n",
         "no inbound from the hub"},
        {"league = G B L\n", "bad value for league"},
    };
    // `config` still holds the good settings loaded earlier, so a load that left a bad field alone
    // and reported success would be caught by the EXPECT_FALSE.
    for (const auto& c : bad) {
        WriteBytes("league.cfg", c.text);
        EXPECT_FALSE(LoadLeagueConfig(&config, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(LeagueBulletins, TheTopTenOfEveryBoardWithinEightyColumns) {
    fixtures::TempDir dir;
    LeagueConfig config;
    config.league = "GBL";
    config.board = "Hub";
    config.hub = Address("99:1/1");
    config.bulletin = "league.txt";
    config.ansiBulletin = "league.ans";
    config.nodes = {{2, Address("99:1/2"), "b2", "Board Two With A Long Name"},
                    {3, Address("99:1/3"), "b3", "Three"}};
    std::vector<LeaguePlayer> two, three;
    // Twelve players for ten places. Board 3's six score from 195 to 245 and take places 1 to 6;
    // board 2's score from 100 to 150, so its best four fill places 7 to 10 and the last two must
    // be left out.
    for (uint32_t i = 0; i < 6; i++) {
        two.push_back(
            Player(("TWO PLAYER WITH A LONG " + std::to_string(i)).c_str(), 10 + i, 0, 0));
        three.push_back(Player(("THREE " + std::to_string(i)).c_str(), 20 + i, 1, 0));
    }
    LeaguePacket s = BuildStandings(
        config, 2026, 12, {{2, Scores("99:1/2", 1, two)}, {3, Scores("99:1/3", 1, three)}});
    WriteLeagueBulletins(config, s);
    std::string plain = ReadBytes("league.txt");
    size_t rows = 0, start = 0;
    // Walks the text line by line. A last line without CR LF fails the ASSERT, which also keeps
    // `end + 2` from being worked out from npos.
    while (start < plain.size()) {
        size_t end = plain.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        std::string line = plain.substr(start, end - start);
        // 79 and not 80, since many terminals wrap as soon as the last column is written. Lines
        // that begin with 'I' must fill the width exactly, or their right edge would not line up.
        EXPECT_LE(line.size(), 79u) << line;
        if (line.compare(0, 3, "  #") == 0) rows++;
        if (!line.empty() && line[0] == 'I') {
            EXPECT_EQ(line.size(), 79u) << line;
        }
        start = end + 2;
    }
    EXPECT_EQ(rows, 10u);
    // The row of the leader, column by column: 25 solves at 10 points less 1 failure at 5, the
    // points a config has when nothing sets them, gives 245.
    EXPECT_NE(
        plain.find("  #1    THREE 5              Three                25     1      0      245"),
        std::string::npos)
        << plain;
    // The table of boards shows the long name in full with its 6 players. The player table,
    // checked next, cuts both player and board name to 20 characters: "TWO PLAYER WITH A LO" and
    // "Board Two With A Lon".
    EXPECT_NE(plain.find("Board Two With A Long Name               6         "), std::string::npos);
    EXPECT_NE(plain.find("  #10   TWO PLAYER WITH A LO Board Two With A Lon 12 "),
              std::string::npos);
    // In ANSI text, ESC [5m turns on blinking, and here it must stand directly before the leader's
    // name.
    EXPECT_NE(ReadBytes("league.ans").find("\x1b[5mTHREE 5"), std::string::npos);
}

// The hub of a league of two boards in a fresh working directory.
class Hub : public store_test::StoreTest {
  protected:
    // The paths in league.cfg are absolute, built from the working directory that the base fixture
    // has set up, so its SetUp has to run first. The node lines come last because tests append to
    // this file or cut it from "node = 3" on. Gibb.USR gets plain text that is no player file, so
    // that a merge that touched it would show.
    void SetUp() override {
        StoreTest::SetUp();
        for (const char* folder : {"box2", "box3", "insecure", "out"}) fs::create_directory(folder);
        std::string cwd = fs::current_path().string();
        WriteBytes("league.cfg",
                   "league = GBL\naddress = 99:1/1\nhub = 99:1/1\nboard = Hub\n"
                   "outbound = " +
                       cwd + "/out\ninsecure = " + cwd +
                       "/insecure\n"
                       "points = 10 3 7\n"
                       "node = 2 99:1/2 " +
                       cwd +
                       "/box2 Board Two\n"
                       "node = 3 99:1/3 " +
                       cwd + "/box3 Board Three\n");
        WriteBytes("Gibb.USR", "the hub's own players");
    }
    // The whole log since the fixture began. It grows with each merge, so a test that merges more
    // than once looks for words that belong to one case.
    std::string Log() {
        return ReadBytes("league/league.log");
    }
};

// One refused packet. The content is a function, called when the test runs, so that a failure
// while building it is reported inside that test. `aside` is a string of its own because one entry
// works its folder out from the date.
struct Hostile {
    const char* what;
    const char* folder;  // where it arrives
    std::function<std::string()> packet;
    const char* logged;
    std::string aside;  // the folder of league/ it is moved to
};

std::string Valid() {
    return PacketText(Scores("99:1/2", 100, {Player("ALICE", 3, 0, 0)}));
}

// Board 2's packet before it is turned into text, for cases that change a field. Those cases go
// through PacketText afterwards, so line count and CRC are right and the hub has to find the
// changed field itself.
LeaguePacket ValidPacket() {
    return Scores("99:1/2", 100, {Player("ALICE", 3, 0, 0)});
}

// Each entry departs from the valid packet in one respect and names the words that must reach the
// log. The folder it ends in depends on whether the packet can still be of use: "bad" for broken
// or misdirected ones, "late" for a closed month, "newer" and "early" for those the hub may count
// later.
const Hostile kHostile[] = {
    {"another league", "box2",
     [] {
         LeaguePacket p = ValidPacket();
         p.league = "XYZ";
         return PacketText(p);
     },
     "of another league (XYZ)", "bad"},
    {"another season", "box2",
     [] {
         LeaguePacket p = ValidPacket();
         p.season = 2;
         return PacketText(p);
     },
     "of season 2", "bad"},
    {"a sender not in the node list", "box2",
     [] {
         // The packet arrives in board 2's box, yet the sender's address is looked up on its own:
         // 99:1/9 has no node line, so the box does not vouch for it.
         LeaguePacket p = ValidPacket();
         p.from = Address("99:1/9");
         return PacketText(p);
     },
     "from 99:1/9, not in the node list", "bad"},
    {"a sender not matching its box", "box3", Valid, "from 99:1/2 in the box of 99:1/3", "bad"},
    {"addressed to another", "box2",
     [] {
         LeaguePacket p = ValidPacket();
         p.to = Address("99:1/3");
         return PacketText(p);
     },
     "not this hub", "bad"},
    {"the insecure inbound", "insecure", Valid, "arrived in the insecure inbound", "bad"},
    {"a bad checksum", "box2",
     [] {
         // Changes one letter without making the seal again. The text keeps its length and its
         // lines, so nothing but the CRC can tell it from a good packet.
         std::string text = Valid();
         Replace(&text, "ALICE", "ALICF");
         return text;
     },
     "bad CRC", "bad"},
    {"a truncated file", "box2", [] { return Valid().substr(0, Valid().size() / 2); }, "cut short",
     "bad"},
    {"a file larger than any packet", "box2",
     [] { return std::string(static_cast<size_t>(kLargestPacket) + 1, 'x'); },
     "larger than a packet may be", "bad"},
    {"a huge count", "box2",
     [] {
         // The first number on a player's line is the solve count, 3 for ALICE. 70000 is more than
         // 16 bits hold, while the round trip test shows 65535 being accepted. The packet is
         // sealed again so that the refusal comes from the number and not from the checksum.
         return Resealed(ValidPacket(),
                         [](std::string* t) { Replace(t, "player 3 ", "player 70000 "); });
     },
     "bad player", "bad"},
    {"a name with control bytes", "box2",
     [] {
         // ESC [2J clears a terminal's screen. Names are shown on screens and in bulletins, so
         // such a name must be stopped while the packet is being read.
         return Resealed(ValidPacket(),
                         [](std::string* t) { Replace(t, "ALICE", "AL\x1b[2JICE"); });
     },
     "a control byte", "bad"},
    {"a path inside the packet", "box2",
     [] {
         // Puts a line the format doesn't know ahead of "end". It is counted and sealed like the
         // others, so the parser has to refuse it for what it is and not skip over it.
         return Resealed(ValidPacket(),
                         [](std::string* t) { Replace(t, "end\n", "attach ../Gibb.USR\nend\n"); });
     },
     "unknown line", "bad"},
    {"no version", "box2",
     [] {
         return Resealed(ValidPacket(), [](std::string* t) {
             Replace(t, "GIBBETRON-LEAGUE 1", "GIBBETRON-LEAGUE 0");
         });
     },
     "unknown version", "bad"},
    {"a version above this build's", "box2",
     [] {
         // One version too high is no damage: the packet goes to newer/2, under the number of its
         // board, where later merges look at it again. Version 0 above goes to "bad".
         return Resealed(ValidPacket(), [](std::string* t) {
             Replace(t, "GIBBETRON-LEAGUE 1",
                     "GIBBETRON-LEAGUE " + std::to_string(kPacketVersion + 1));
         });
     },
     "upgrade to read it", "newer/2"},
    {"a closed month", "box2",
     [] {
         // The same month one year back is closed whatever the day of the test. Going back by one
         // month instead would depend on the closing day, since last month still counts early in a
         // new one.
         LeaguePacket p = ValidPacket();
         p.year -= 1;
         return PacketText(p);
     },
     "has closed", "late"},
    {"a month not begun", "box2",
     [] {
         LeaguePacket p = ValidPacket();
         p.year += 1;
         return PacketText(p);
     },
     "a month not begun here", "early/" + MonthText(Now().year + 1, Now().month) + "/2"},
};

// The cases share one working directory, so packets set aside in earlier rounds are still there
// when later ones run. The checks for empty folders therefore also show that what waits in newer/
// is not counted by a later merge.
TEST_F(Hub, HostilePacketsChangeNothingAndAreLoggedAndMovedAside) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.what);
        // The entry's index gives each file its own name, so no case finds the file of an earlier
        // one in bad/. Subtracting the array from the address works because `c` is a reference
        // into it.
        std::string name = std::string(c.folder) + "/p-" + std::to_string(&c - kHostile) + ".gsc";
        WriteBytes(name, c.packet());
        std::string before = ReadBytes(name);
        // A refused packet is no failure of the merge, so the result is 0; 1 is for trouble on the
        // hub's own side, such as a list it can't write.
        EXPECT_EQ(MergeLeague(), 0);
        EXPECT_FALSE(fs::exists(name));
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_EQ(ReadBytes("league/" + c.aside + "/" + fs::path(name).filename().string()),
                  before);
        EXPECT_TRUE(Names("league/boards").empty());
        EXPECT_TRUE(Names("out").empty());
        EXPECT_FALSE(fs::exists("league/standings"));
    }
    EXPECT_EQ(ReadBytes("Gibb.USR"), "the hub's own players");
}

// The link points to a packet that would be counted if it lay in the box itself, so the refusal
// can't come from the content. symlink_status looks at the link and not at its target, which shows
// that the link was moved and no copy was made of the file behind it.
TEST_F(Hub, ALinkInABoxIsMovedAsALinkAndNeverFollowed) {
    WriteBytes("elsewhere.gsc", Valid());
    fs::create_symlink(fs::current_path() / "elsewhere.gsc", "box2/link.gsc");
    EXPECT_EQ(MergeLeague(), 0);
    EXPECT_NE(Log().find("not a regular file"), std::string::npos) << Log();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("league/bad/link.gsc")));
    EXPECT_EQ(ReadBytes("elsewhere.gsc"), Valid());
    EXPECT_TRUE(Names("league/boards").empty());
}

TEST_F(Hub, TheNewestSerialCountsAndAnOlderOneNeverReplacesIt) {
    WriteBytes("box2/a.gsc", PacketText(Scores("99:1/2", 500, {Player("ALICE", 3, 0, 0)})));
    WriteBytes("box3/b.gsc", PacketText(Scores("99:1/3", 7, {Player("BOB", 1, 1, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    // Standings held for each member: 00010002 and 00010003, both with the merged month.
    ASSERT_EQ(Names("out").size(), 2u);
    std::string stored = "league/boards/2-" + MonthText(Now().year, Now().month) + ".gsc";
    ASSERT_TRUE(fs::exists(stored));

    // The older packet claims 9 solves against 3. Taking it would raise ALICE's score, so the
    // check is on the serial and not on which packet looks better.
    WriteBytes("box2/older.gsc", PacketText(Scores("99:1/2", 400, {Player("ALICE", 9, 0, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_NE(Log().find("serial 400 is not above the 500 counted"), std::string::npos);
    EXPECT_EQ(ReadBytes("league/bad/older.gsc").empty(), false);
    EXPECT_NE(ReadBytes(stored).find("serial 500"), std::string::npos);
    EXPECT_EQ(Names("out").size(), 2u);  // nothing new sent

    // 600 is above the stored 500, so the file for this board and month is replaced and new
    // standings go to both members.
    WriteBytes("box2/newer.gsc", PacketText(Scores("99:1/2", 600, {Player("ALICE", 4, 0, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_NE(ReadBytes(stored).find("serial 600"), std::string::npos);
    // The standings sent now score ALICE's 4 solves with the league's 10 points.
    std::string flow = ReadBytes("out/00010003.flo");
    // One line for each merge that sent something: the first and the third. The second changed
    // nothing and added none.
    ASSERT_EQ(std::count(flow.begin(), flow.end(), '\n'), 2) << flow;
    // A line of the list is '^', the path and a newline. The search starts at the character before
    // the final newline and goes back to the last '^'; pop_back then drops the newline, which
    // would otherwise become part of the file name.
    std::string last = flow.substr(flow.rfind('^', flow.size() - 2) + 1);
    last.pop_back();
    LeaguePacket standings;
    std::string error;
    ASSERT_TRUE(ReadPacketFile(last, &standings, &error)) << error;
    EXPECT_EQ(standings.to, Address("99:1/3"));
    ASSERT_EQ(standings.players.size(), 2u);
    EXPECT_EQ(standings.players[0].name, "ALICE");
    EXPECT_EQ(standings.players[0].score, 40);
    // BOB's 1 solve and 1 failure at this league's points: 10 - 3 = 7.
    EXPECT_EQ(standings.players[1].score, 10 - 3);
}

TEST_F(Hub, AHubThatIsABoardSendsItselfItsScoresAndInstallsItsStandings) {
    fs::create_directory("box1");
    std::string cwd = fs::current_path().string();
    // Gives the hub's own address a node line and a box. The old config is read while the argument
    // is built, before WriteBytes replaces the file.
    WriteBytes("league.cfg", ReadBytes("league.cfg") + "node = 1 99:1/1 " + cwd + "/box1 Hub\n");
    PlayerRecord hubPlayer = fixtures::NewPlayer("HANK");
    hubPlayer.solved = 2;
    WriteBytes("Gibb.USR", fixtures::PlayerFileHead() + fixtures::Bytes(hubPlayer));
    WriteBytes("box2/a.gsc", PacketText(Scores("99:1/2", 5, {Player("ALICE", 3, 0, 0)})));
    // The export has to come before the merge: it puts the hub's own packet into box1, and the
    // merge then counts it like a member's. Without this order HANK would be missing from the
    // standings.
    ASSERT_EQ(ExportLeagueMonths(), 0);
    EXPECT_EQ(Names("box1").size(), 1u);
    EXPECT_TRUE(Names("out").empty());  // nothing attached to itself
    ASSERT_EQ(MergeLeague(), 0);
    LeaguePacket mine;
    std::string error;
    // LoadStandings reads what a member would have installed from its hub. ALICE's 3 solves make
    // 30 points and HANK's 2 make 20, hence the order.
    ASSERT_TRUE(LoadStandings(&mine, &error)) << error;
    EXPECT_EQ(mine.to, Address("99:1/1"));
    ASSERT_EQ(mine.players.size(), 2u);
    EXPECT_EQ(mine.players[0].name, "ALICE");
    EXPECT_EQ(mine.players[1].name, "HANK");
    EXPECT_EQ(mine.players[1].board, 1);
    // Board 2 gets the same standings; board 3 too, though it sent nothing.
    EXPECT_TRUE(fs::exists("out/00010002.flo"));
    EXPECT_TRUE(fs::exists("out/00010003.flo"));
}

// The newest packet of a board one version above this build's: its scores
// packet as a later build would write it (the frame is every version's).
std::string NewerPacket(const LeaguePacket& packet) {
    return Resealed(packet, [](std::string* t) {
        Replace(t, "GIBBETRON-LEAGUE " + std::to_string(kPacketVersion),
                "GIBBETRON-LEAGUE " + std::to_string(kPacketVersion + 1));
    });
}

TEST_F(Hub, ANewerPacketIsKeptAsideOnceAndCountedWhenTheHubReadsItsVersion) {
    WriteBytes("box2/a.gsc", NewerPacket(ValidPacket()));
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_EQ(Names("league/newer/2"), std::vector<std::string>{"league/newer/2/a.gsc"});
    EXPECT_NE(Log().find("version " + std::to_string(kPacketVersion + 1) +
                         ", newer than this build reads (up to " + std::to_string(kPacketVersion) +
                         "): upgrade to read it"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(Names("league/bad").empty());
    EXPECT_TRUE(Names("league/boards").empty());
    // Left where it is, and not logged again, while the hub cannot read it.
    std::string logged = Log();
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_EQ(Log(), logged);
    EXPECT_EQ(Names("league/newer/2"), std::vector<std::string>{"league/newer/2/a.gsc"});

    // The hub upgraded: the packet kept aside now reads (as this build
    // writes it), counts for the board whose box it came in, and is sent on.
    WriteBytes("league/newer/2/a.gsc", Valid());
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_TRUE(Names("league/newer/2").empty());
    EXPECT_EQ(Names("league/boards").size(), 1u);
    // One attach list for each of the two members. Board 3 gets the standings too, though it has
    // sent nothing.
    EXPECT_EQ(Names("out").size(), 2u);
}

TEST_F(Hub, EachBoardIsAnsweredInTheNewestVersionItHasSent) {
    // With a single version, kPacketVersion - 1 would be 0, and a packet of version 0 is refused
    // as unknown.
    if (kPacketVersion < 2) GTEST_SKIP() << "one packet version only";
    LeaguePacket older = Scores("99:1/2", 5, {Player("ALICE", 3, 0, 0)});
    older.version = kPacketVersion - 1;
    WriteBytes("box2/a.gsc", PacketText(older));
    WriteBytes("box3/b.gsc", PacketText(Scores("99:1/3", 6, {Player("BOB", 1, 0, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    // Board 2 wrote in the older version and must be answered in it, as it may not read the newer
    // one. The version is chosen for each receiver, so one merge writes the same standings in two
    // versions.
    for (const auto& [flow, version] : {std::pair{"out/00010002.flo", kPacketVersion - 1},
                                        std::pair{"out/00010003.flo", kPacketVersion}}) {
        std::string line = ReadBytes(flow);
        std::string sent = line.substr(line.find('^') + 1);
        sent.pop_back();
        LeaguePacket standings;
        std::string error;
        ASSERT_TRUE(ReadPacketFile(sent, &standings, &error)) << error;
        EXPECT_EQ(standings.version, version) << flow;
    }
}

// A file name of a member's making is shown escaped: no control byte of it
// reaches the log or the terminal, and it forges no line.
TEST_F(Hub, AHostileFileNameIsLoggedEscapedOnOneLine) {
    // The name holds a sequence that sets a terminal's window title, the bell, a screen clear and
    // a newline with text after it. Each of these bytes has to come out as \x and two digits: the
    // newline, for instance, as \x0a.
    std::string name = "box2/x\x1b]0;owned\a\x1b[2J\nFORGED LINE.gsc";
    WriteBytes(name, "not a packet");
    // The merge reports on stderr as well as in the log file, so both texts go through the same
    // checks.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MergeLeague(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    for (const std::string& text : {Log(), err}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        EXPECT_EQ(text.find('\a'), std::string::npos);
        EXPECT_EQ(text.find("\nFORGED"), std::string::npos);
        EXPECT_NE(text.find("x\\x1b]0;owned\\x07\\x1b[2J\\x0aFORGED LINE.gsc"), std::string::npos);
    }
    // Exactly one newline, the one that ends the message. A second would mean that the name had
    // split it in two.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// Two packets of one board in its box count in the order of their serials,
// whatever their names: the newest is the one kept.
TEST_F(Hub, PacketsOfOneBoardCountByTheirSerialsNotTheirNames) {
    // Sorted as text the names give p.gsc, p.gsc.10, p.gsc.2, which is serial 900, 800, 700: the
    // reverse of what is wanted. Taken in that order, 800 and 700 would be refused as not above
    // the 900 already counted.
    WriteBytes("box2/p.gsc.10", PacketText(Scores("99:1/2", 800, {Player("ALICE", 8, 0, 0)})));
    WriteBytes("box2/p.gsc.2", PacketText(Scores("99:1/2", 700, {Player("ALICE", 7, 0, 0)})));
    WriteBytes("box2/p.gsc", PacketText(Scores("99:1/2", 900, {Player("ALICE", 9, 0, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    std::string stored = "league/boards/2-" + MonthText(Now().year, Now().month) + ".gsc";
    EXPECT_NE(ReadBytes(stored).find("serial 900"), std::string::npos);
    std::string log = Log();
    size_t s700 = log.find("serial 700"), s800 = log.find("serial 800"),
           s900 = log.find("serial 900");
    // Checking 900 alone is enough. npos is the largest value of its type, so if 700 or 800 were
    // missing from the log, one of the two comparisons below would fail.
    ASSERT_NE(s900, std::string::npos) << log;
    EXPECT_LT(s700, s800);
    EXPECT_LT(s800, s900);
    EXPECT_TRUE(Names("box2").empty());
}

// A board taken out of the node list: its rows leave the standings at the
// next merge, whatever else comes, and what comes in its box later is set
// aside with a line in the log.
TEST_F(Hub, ABoardTakenOutLosesItsRowsAndItsLatePacketsAreSetAside) {
    WriteBytes("box2/a.gsc", PacketText(Scores("99:1/2", 5, {Player("ALICE", 3, 0, 0)})));
    WriteBytes("box3/b.gsc", PacketText(Scores("99:1/3", 6, {Player("BOB", 2, 0, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    std::string cfg = ReadBytes("league.cfg");
    // Cuts from "node = 3" to the end of the file, which works because that line is the last one
    // the fixture writes.
    cfg.erase(cfg.find("node = 3"));
    WriteBytes("league.cfg", cfg);
    ASSERT_EQ(MergeLeague(), 0);  // nothing new arrived: the rows go all the same
    EXPECT_NE(Log().find("board 3 (99:1/3) is out of the node list"), std::string::npos) << Log();
    std::string flow = ReadBytes("out/00010002.flo");
    std::string last = flow.substr(flow.rfind('^') + 1);
    last.pop_back();
    LeaguePacket standings;
    std::string error;
    ASSERT_TRUE(ReadPacketFile(last, &standings, &error)) << error;
    ASSERT_EQ(standings.players.size(), 1u);
    EXPECT_EQ(standings.players[0].name, "ALICE");
    // Board 3 is gone from the table of boards as well as from the players, so its total can't
    // linger after its rows have left.
    EXPECT_EQ(standings.boards.size(), 1u);

    // The box has no node line any more but is still looked into. Otherwise the packet would lie
    // there unread with nobody told.
    WriteBytes("box3/late.gsc", PacketText(Scores("99:1/3", 9, {Player("BOB", 4, 0, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_NE(Log().find("box3/late.gsc: in the box of board 3, out of the node list"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(fs::exists("league/bad/late.gsc"));
    EXPECT_TRUE(Names("box3").empty());
}

// An attach list that is a link is never written through: the merge says
// why and fails, the file it points at untouched.
TEST_F(Hub, AnAttachListThatIsALinkIsRefusedAndTheMergeFails) {
    WriteBytes("victim", "untouched");
    // The link takes the place of board 3's list before anything is attached, so the hub finds it
    // when it goes to write.
    fs::create_symlink(fs::current_path() / "victim", "out/00010003.flo");
    WriteBytes("box2/a.gsc", PacketText(Scores("99:1/2", 5, {Player("ALICE", 3, 0, 0)})));
    // The result is 1 because a member goes without its standings. Board 2's list is written all
    // the same, as the last check shows.
    EXPECT_EQ(MergeLeague(), 1);
    EXPECT_EQ(ReadBytes("victim"), "untouched");
    // The words in brackets are the system's text for ELOOP, the error an open that refuses to
    // follow links gives when it meets one.
    EXPECT_NE(Log().find("00010003.flo: cannot be written (Too many levels of symbolic links)"),
              std::string::npos)
        << Log();
    EXPECT_NE(ReadBytes("out/00010002.flo").find(".gst"), std::string::npos);
}

// A member whose hub is 99:1/1, its box of the hub's files in fromhub/.
class Member : public store_test::StoreTest {
  protected:
    // A member has no node lines but needs `inbound`, the folder its hub's files come to. The five
    // files of the game get known words as content, so a test can tell whether an import has
    // written to any of them.
    void SetUp() override {
        StoreTest::SetUp();
        for (const char* folder : {"fromhub", "insecure", "out"}) fs::create_directory(folder);
        std::string cwd = fs::current_path().string();
        WriteBytes("league.cfg",
                   "league = GBL\naddress = 99:1/2\nhub = 99:1/1\nboard = Two\n"
                   "outbound = " +
                       cwd + "/out\ninbound = " + cwd +
                       "/fromhub\n"
                       "insecure = " +
                       cwd + "/insecure\n");
        for (const char* file : {"Gibb.USR", "champ1", "today.usr", "record", "gb53.cfg"})
            WriteBytes(file, std::string("kept ") + file);
    }
    // Standings as a hub would send them, for this month. ALICE's solves are the last two digits
    // of the serial, 50 for serial 50 and 80 for serial 80, so files of different serials differ
    // in their rows too. `from` is passed as the hub's address because that is where
    // BuildStandings takes the sender from.
    static LeaguePacket Standings(uint64_t serial, const char* from = "99:1/1",
                                  const char* to = "99:1/2") {
        LeagueConfig config;
        config.league = "GBL";
        config.board = "Hub";
        config.board = "Hub";
        config.hub = Address(from);
        config.nodes = {{2, Address("99:1/2"), "b", "Two"}};
        LeaguePacket s = BuildStandings(
            config, Now().year, Now().month,
            {{2,
              Scores("99:1/2", 1, {Player("ALICE", static_cast<uint32_t>(serial % 100), 0, 0)})}});
        s.serial = serial;
        s.to = Address(to);
        return s;
    }
};

// The cases build on each other. Serial 50 is installed first; 60, 61, 70 and 71 are all higher,
// so their refusal can't be for age and must come from the sender, the receiver, the folder or the
// checksum. Serial 40 is sound in all of these and fails for age alone. Reordering the cases would
// change what they prove.
TEST_F(Member, ImportTakesOnlyTheHubsNewerStandingsAndTouchesNothingElse) {
    struct Case {
        const char* what;
        const char* folder;
        std::string text;
        const char* logged;  // nullptr: installed
    } cases[] = {
        {"from the hub", "fromhub", PacketText(Standings(50)), nullptr},
        {"from another board", "fromhub", PacketText(Standings(60, "99:1/3")), "not the hub"},
        {"to another board", "fromhub", PacketText(Standings(61, "99:1/1", "99:1/3")),
         "addressed to 99:1/3"},
        {"an older serial", "fromhub", PacketText(Standings(40)), "not newer"},
        {"in the insecure inbound", "insecure", PacketText(Standings(70)), "insecure inbound"},
        {"a bad checksum", "fromhub", PacketText(Standings(71)).replace(5, 1, "X"), "bad CRC"},
        {"a newer serial", "fromhub", PacketText(Standings(80)), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read before the import, so that a refused file can be shown to have left the installed
        // standings as they were, whatever the earlier cases installed.
        std::string installed = ReadBytes("league/standings");
        std::string name = std::string(c.folder) + "/s" + std::to_string(&c - cases) + ".gst";
        WriteBytes(name, c.text);
        EXPECT_EQ(ImportStandings(), 0);
        // The file leaves the inbound whether it was installed or refused, so the next import
        // doesn't meet it again.
        EXPECT_FALSE(fs::exists(name));
        if (c.logged == nullptr) {
            // Installed means byte for byte: the member keeps the hub's text with its seal and
            // doesn't write standings of its own.
            EXPECT_EQ(ReadBytes("league/standings"), c.text);
        } else {
            EXPECT_NE(ReadBytes("league/league.log").find(c.logged), std::string::npos);
            EXPECT_EQ(ReadBytes("league/standings"), installed);
        }
    }
    for (const char* file : {"Gibb.USR", "champ1", "today.usr", "record", "gb53.cfg"})
        EXPECT_EQ(ReadBytes(file), std::string("kept ") + file);
}

TEST_F(Member, NewerStandingsAreKeptAsideAndInstalledOnceTheBoardReadsThem) {
    WriteBytes("fromhub/s.gst", NewerPacket(Standings(50)));
    ASSERT_EQ(ImportStandings(), 0);
    EXPECT_EQ(Names("league/newer"), std::vector<std::string>{"league/newer/s.gst"});
    EXPECT_NE(ReadBytes("league/league.log").find("upgrade to read it"), std::string::npos);
    EXPECT_FALSE(fs::exists("league/standings"));

    // Stands in for an upgraded board by putting a text it can read under the same name. The next
    // import has to look in league/newer by itself, since nothing new lies in the inbound.
    WriteBytes("league/newer/s.gst", PacketText(Standings(50)));  // readable now
    ASSERT_EQ(ImportStandings(), 0);
    EXPECT_TRUE(Names("league/newer").empty());
    EXPECT_EQ(ReadBytes("league/standings"), PacketText(Standings(50)));
}

// Standings that cannot be installed: the import fails, and says why.
TEST_F(Member, StandingsThatCannotBeInstalledFailTheImportWithTheReason) {
    // A folder with something in it stands where the file belongs, so the file can't be moved into
    // its place.
    fs::create_directories("league/standings/in-the-way");
    WriteBytes("fromhub/s.gst", PacketText(Standings(50)));
    EXPECT_EQ(ImportStandings(), 1);
    EXPECT_NE(ReadBytes("league/league.log")
                  .find("cannot be installed as league/standings (Is a directory)"),
              std::string::npos)
        << ReadBytes("league/league.log");
    // The packet stays in the inbound, so a later import can install it once the way is clear.
    EXPECT_TRUE(fs::exists("fromhub/s.gst"));
}

TEST_F(Member, AnAttachWaitsForALiveBusyFileAndRemovesADeadOnesOwn) {
    LeagueConfig config;
    std::string error;
    ASSERT_TRUE(LoadLeagueConfig(&config, &error)) << error;
    // A busy file of this (living) process: the attach gives up.
    WriteBytes("out/00010001.bsy", std::to_string(getpid()) + "\n");
    EXPECT_FALSE(AttachFile(config, config.hub, "/x/one.gsc", &error, 0));
    EXPECT_NE(error.find("busy"), std::string::npos);
    EXPECT_FALSE(fs::exists("out/00010001.flo"));
    // One left by a process that is gone: removed, the attach done and its own busy file freed.
    pid_t child = fork();
    // _exit ends the child at once, without running the test program's exit handlers or writing
    // out its buffers a second time.
    if (child == 0) _exit(0);
    // The wait is needed: until its parent collects it, an ended child still holds its process
    // number and could pass for a living owner of the busy file.
    waitpid(child, nullptr, 0);
    WriteBytes("out/00010001.bsy", std::to_string(child) + "\n");
    EXPECT_TRUE(AttachFile(config, config.hub, "/x/two.gsc", &error, 0)) << error;
    // Just the second file is listed. The attach that gave up left nothing behind to be sent
    // later.
    EXPECT_EQ(ReadBytes("out/00010001.flo"), "^/x/two.gsc\n");
    EXPECT_FALSE(fs::exists("out/00010001.bsy"));
    // Another zone goes to the root's .ZZZ folder, a point into .pnt.
    EXPECT_EQ(OutboundFolder("/o", 99, Address("21:3/4")), "/o.015");
    EXPECT_EQ(OutboundFolder("/o", 99, Address("99:258/4095.3")), "/o/01020fff.pnt");
    // Net and node as four hex digits each: 258 is 0102 and 4095 is 0fff. A zone other than the
    // board's own is added to the root in hex as well, so zone 21 gives .015.
    EXPECT_EQ(OutboundStem(Address("99:258/4095")), "01020fff");
}

TEST_F(Member, TheMonthEndedByACallIsKeptAndExportedOnce) {
    Today now = Now();
    // In January the month that ended is December of the year before. Both values are worked out
    // from one call of Now(), so they belong together.
    int ended = now.month == 1 ? 12 : now.month - 1;
    int endedYear = now.month == 1 ? now.year - 1 : now.year;
    PlayerRecord alice = fixtures::NewPlayer("ALICE");
    alice.solved = 5;
    alice.failed = 1;
    alice.mostInARow = 3;
    // The last argument of the head is the month the counts belong to. Since it isn't the month
    // running now, the next opening of the file starts a new month.
    std::string old = fixtures::PlayerFileHead(0, 60, ended) + fixtures::Bytes(alice);
    WriteBytes("Gibb.USR", old);
    std::strcpy(door.callerName, "CAROL");
    OpenPlayerFile();  // the first call of the month: the reset
    std::string kept = "league/month-" + MonthText(endedYear, ended) + ".usr";
    // The kept copy equals the old file byte for byte, so it was made before the reset cleared the
    // counts. After the reset ALICE's month could not be recovered from Gibb.USR.
    EXPECT_EQ(ReadBytes(kept), old);
    EXPECT_NE(ReadBytes("Gibb.USR"), old);

    ASSERT_EQ(ExportLeagueMonths(), 0);
    std::vector<std::string> packets = Names("league/out");
    ASSERT_EQ(packets.size(), 2u);
    std::vector<LeaguePacket> sent(2);
    std::string error;
    for (size_t i = 0; i < 2; i++)
        ASSERT_TRUE(ReadPacketFile(packets[i], &sent[i], &error)) << error;
    // The names sort as text, which need not be the order of sending. The swap puts the lower
    // serial first; the checks below then show that the ended month was sent before the running
    // one.
    if (sent[0].serial > sent[1].serial) std::swap(sent[0], sent[1]);
    EXPECT_EQ(sent[0].month, ended);
    EXPECT_EQ(sent[0].year, endedYear);
    ASSERT_EQ(sent[0].players.size(), 1u);
    EXPECT_EQ(sent[0].players[0].solved, 5u);
    EXPECT_EQ(sent[0].players[0].bestRun, 3u);
    EXPECT_EQ(sent[1].month, now.month);
    ASSERT_EQ(sent[1].players.size(), 1u);  // ALICE is not active this month yet
    // CAROL is the caller whose visit caused the reset, and so the first to have a place in the
    // new month.
    EXPECT_EQ(sent[1].players[0].name, "CAROL");
    std::string flow = ReadBytes("out/00010001.flo");
    EXPECT_EQ(std::count(flow.begin(), flow.end(), '^'), 2);

    // The next export sends this month only, with a higher serial.
    ASSERT_EQ(ExportLeagueMonths(), 0);
    // One more than before and not two: the ended month has been sent and is not sent again.
    EXPECT_EQ(Names("league/out").size(), 3u);
}

// A name no packet may carry (control bytes, or a second record of one
// name) is left out of the export and logged; the others go.
TEST_F(Member, ExportLeavesOutNamesNoPacketMayCarry) {
    PlayerRecord alice = fixtures::NewPlayer("ALICE");
    alice.solved = 2;
    // Four records in this order: a good ALICE, a name with an escape sequence, a second ALICE
    // without any solves, and BOB. The packet must hold the first and the last.
    WriteBytes("Gibb.USR", fixtures::PlayerFileHead() + fixtures::Bytes(alice) +
                               fixtures::Bytes(fixtures::NewPlayer("EVE\x1b[2J")) +
                               fixtures::Bytes(fixtures::NewPlayer("ALICE")) +
                               fixtures::Bytes(fixtures::NewPlayer("BOB")));
    ASSERT_EQ(ExportLeagueMonths(), 0);
    std::vector<std::string> packets = Names("league/out");
    ASSERT_EQ(packets.size(), 1u);
    LeaguePacket sent;
    std::string error;
    ASSERT_TRUE(ReadPacketFile(packets[0], &sent, &error)) << error;
    ASSERT_EQ(sent.players.size(), 2u);
    EXPECT_EQ(sent.players[0].name, "ALICE");
    // Which of two equal names wins matters: the second ALICE has no solves, so taking it would
    // lose her score.
    EXPECT_EQ(sent.players[0].solved, 2u) << "the first ALICE, not the second";
    EXPECT_EQ(sent.players[1].name, "BOB");
    std::string log = ReadBytes("league/league.log");
    size_t first = log.find("has a name no packet may carry; left out");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("has a name no packet may carry; left out", first + 1), std::string::npos)
        << log;
    // Logged in the file's order, the bad name's record before the repeat's.
    size_t at = log.find("a record at ");
    ASSERT_NE(at, std::string::npos);
    // "a record at " is 12 characters long, so this reads the number right after it, the record's
    // place in the file. EVE and the second ALICE are neighbours there, which makes their places
    // exactly one PlayerRecord apart.
    long eve = std::atol(log.c_str() + at + 12);
    at = log.find("a record at ", at + 1);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(std::atol(log.c_str() + at + 12), eve + static_cast<long>(sizeof(PlayerRecord)))
        << log;
}

// The league's copy of an ended month that cannot be made (here league/ is
// a file) is logged with its name and the error; the reset still goes on.
TEST_F(Member, AMonthThatCannotBeKeptIsLoggedAndTheResetGoesOn) {
    Today now = Now();
    int ended = now.month == 1 ? 12 : now.month - 1;
    std::string old =
        fixtures::PlayerFileHead(0, 60, ended) + fixtures::Bytes(fixtures::NewPlayer("ALICE"));
    WriteBytes("Gibb.USR", old);
    // Takes the name `league` for a file, so no folder can be made there and the copy fails with
    // "Not a directory". This has to happen before anything creates the folder.
    WriteBytes("league", "not a folder");
    OpenLog();
    std::strcpy(door.callerName, "CAROL");
    OpenPlayerFile();
    // A league's trouble must not stop the game: the file has changed, so the new month began
    // although no copy of the old one exists.
    EXPECT_NE(ReadBytes("Gibb.USR"), old) << "the reset was done";
    std::string log = Log();
    EXPECT_NE(log.find("The month could not be kept for the league as league/month-"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Not a directory"), std::string::npos) << log;
}

TEST(LeagueSnapshot, WithoutALeagueTheResetKeepsNothing) {
    fixtures::TempDir dir;
    ResetDoorState();
    door.config.puzzleCount = 25;
    Today now = Now();
    // The expression gives the month before this one without leaving 1 to 12: June gives 16 % 12 +
    // 1 = 5, January 11 % 12 + 1 = 12.
    WriteBytes("Gibb.USR", fixtures::PlayerFileHead(0, 60, (now.month + 10) % 12 + 1) +
                               fixtures::Bytes(fixtures::NewPlayer("ALICE")));
    std::strcpy(door.callerName, "CAROL");
    OpenPlayerFile();
    // There is no league.cfg here, and the reset must not even create the folder, so a board
    // outside a league sees nothing of it.
    EXPECT_FALSE(fs::exists("league"));
}

// Seconds at noon of a local date, for the virtual clock.
int32_t Noon(int year, int month, int day) {
    struct tm when {};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = 12;
    // -1 lets mktime find out whether summer time holds on that date. Together with the hour of
    // noon, a shift of an hour either way can't move the result to another day.
    when.tm_isdst = -1;
    return static_cast<int32_t>(mktime(&when));
}

// The hub's clock set to a date for the test's length.
struct HubClock {
    HubClock(int year, int month, int day) {
        StartVirtualClock(Noon(year, month, day));
    }
    // Runs also when an ASSERT leaves the test early, so a set date doesn't reach the tests that
    // follow.
    ~HubClock() {
        StopVirtualClock();
    }
    void MoveTo(int year, int month, int day) {
        // The clock is moved by the distance from its present time, in milliseconds. The sum is
        // done in 64 bits because 32 would overflow at 25 days: 25 * 86400 * 1000 is 2160000000.
        AdvanceClock((static_cast<int64_t>(Noon(year, month, day)) - NowSeconds()) * 1000);
    }
};

LeaguePacket ScoresOf(const char* from, int year, int month, uint64_t serial,
                      std::vector<LeaguePlayer> players, int season = 1) {
    // Scores stamps the running month on the packet, so year and month are replaced afterwards
    // with those the test's set clock calls for.
    LeaguePacket p = Scores(from, serial, std::move(players));
    p.year = year;
    p.month = month;
    p.season = season;
    return p;
}

// The standings the hub attached last to `list` (a flow list in out/).
LeaguePacket LastAttached(const std::string& list) {
    std::string flow = ReadBytes(list);
    size_t caret = flow.rfind('^');
    LeaguePacket standings;
    std::string error;
    EXPECT_NE(caret, std::string::npos) << list;
    // EXPECT doesn't stop the function, so it has to leave here by itself. With no '^' found,
    // caret + 1 would wrap round to 0 and the whole list would be taken for a path.
    if (caret == std::string::npos) return standings;
    std::string path = flow.substr(caret + 1);
    path.pop_back();
    EXPECT_TRUE(ReadPacketFile(path, &standings, &error)) << error;
    return standings;
}

std::vector<std::string> PlayerNames(const LeaguePacket& standings) {
    std::vector<std::string> names;
    for (const LeaguePlayer& p : standings.players) names.push_back(p.name);
    return names;
}

TEST(LeagueClock, APlayerFilesMonthIsTheOneNearestItsLastWrite) {
    // A player file holds a month but no year, so the year is taken from the time of its last
    // write: the one that brings the month nearest. November in a file written in February 2027 is
    // 3 months back or 9 ahead, so it is 2026. July seen from January is 6 either way, and the
    // earlier year wins.
    const struct {
        int statsMonth;
        int year, month, day;  // when the file was last written
        int expected;
    } cases[] = {
        {1, 2027, 1, 15, 2027},   // this month
        {12, 2027, 1, 3, 2026},   // last month, not yet reset
        {1, 2026, 12, 15, 2027},  // a clock a month behind the counts
        {2, 2027, 1, 20, 2027},   // a clock a month ahead of the hub's
        {11, 2027, 2, 1, 2026},   // a month kept late
        {7, 2027, 1, 15, 2026},   // half a year either way: the one before
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountsYear(c.statsMonth, Noon(c.year, c.month, c.day)), c.expected)
            << c.statsMonth << " written " << c.year << "-" << c.month;
}

TEST_F(Member, AClockBehindTheCountsLabelsThemWithTheirOwnMonthAndSaysSo) {
    // January 2027's counts, written while the clock said December 2026.
    WriteBytes("Gibb.USR",
               fixtures::PlayerFileHead(0, 60, 1) + fixtures::Bytes(fixtures::NewPlayer("ALICE")));
    // WriteBytes leaves the real time on the file, so the date is set after it. The year of the
    // counts is judged from this time: January is one month after December 2026 and eleven months
    // after January 2026, hence 2027.
    timeval written[2] = {{Noon(2026, 12, 20), 0}, {Noon(2026, 12, 20), 0}};
    ASSERT_EQ(utimes("Gibb.USR", written), 0);
    HubClock clock(2026, 12, 20);
    ASSERT_EQ(ExportLeagueMonths(), 0);
    std::vector<std::string> packets = Names("league/out");
    ASSERT_EQ(packets.size(), 1u);
    LeaguePacket sent;
    std::string error;
    ASSERT_TRUE(ReadPacketFile(packets[0], &sent, &error)) << error;
    EXPECT_EQ(MonthText(sent.year, sent.month), "2027-01");
    EXPECT_NE(ReadBytes("league/league.log").find("after this board's clock (2026-12)"),
              std::string::npos);
}

TEST_F(Hub, AMonthNotBegunIsKeptAndCountedWhenItBegins) {
    HubClock clock(2027, 1, 20);
    // A board whose clock runs a month ahead sends February twice in January.
    WriteBytes("box2/a.gsc", PacketText(ScoresOf("99:1/2", 2027, 2, 10, {Player("ANN", 1, 0, 0)})));
    // The second packet for the same month has the higher serial and 2 solves instead of 1, so the
    // standings in February show which of them was counted.
    WriteBytes("box2/b.gsc", PacketText(ScoresOf("99:1/2", 2027, 2, 11, {Player("ANN", 2, 0, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_EQ(Names("league/early").size(), 2u);
    EXPECT_TRUE(Names("league/boards").empty());
    EXPECT_TRUE(Names("out").empty());
    EXPECT_NE(Log().find("a month not begun here (2027-02): kept until it begins"),
              std::string::npos);
    testing::internal::CaptureStdout();
    // Packets that wait for their month are something the person running the hub should know of,
    // so the check reports them and returns 1.
    EXPECT_EQ(CheckLeague(), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "2 packets of board 2 wait in league/early/ for 2027-02 to begin here"),
              std::string::npos);
    // The last day of the month: the packets must wait for the month itself to begin, not just for
    // the date to come near.
    clock.MoveTo(2027, 1, 31);
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_EQ(Names("league/early").size(), 2u) << "still January";

    clock.MoveTo(2027, 2, 1);
    // No new packet has arrived; the change of date alone makes the merge take up what waits in
    // early/. Both files leave that folder, and serial 11 is the one that is stored.
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_TRUE(Names("league/early").empty());
    EXPECT_TRUE(Names("box2").empty());
    LeaguePacket counted;
    std::string error;
    ASSERT_TRUE(ReadPacketFile("league/boards/2-2027-02.gsc", &counted, &error)) << error;
    EXPECT_EQ(counted.serial, 11u) << "the newer of the two";
    LeaguePacket standings = LastAttached("out/00010002.flo");
    EXPECT_EQ(MonthText(standings.year, standings.month), "2027-02");
    ASSERT_EQ(standings.players.size(), 1u);
    EXPECT_EQ(standings.players[0].solved, 2u);
}

TEST_F(Hub, AClosedMonthsFinalStandingsAreKeptForGood) {
    // The list of winners checked further down takes its name from this setting: league.txt gives
    // league-winners.txt.
    WriteBytes("league.cfg", ReadBytes("league.cfg") + "bulletin = league.txt\n");
    HubClock clock(2027, 1, 20);
    WriteBytes("box2/a.gsc", PacketText(ScoresOf("99:1/2", 2027, 1, 5, {Player("ANN", 4, 0, 0)})));
    WriteBytes("box3/b.gsc", PacketText(ScoresOf("99:1/3", 2027, 1, 6, {Player("BEA", 2, 0, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_TRUE(KeptMonths().empty()) << "January is not over";
    // February has begun, but January's packets count until the 5th.
    clock.MoveTo(2027, 2, 3);
    WriteBytes("box3/c.gsc", PacketText(ScoresOf("99:1/3", 2027, 1, 7, {Player("BEA", 6, 0, 0)})));
    // On the 3rd January's packet still counts, so BEA rises from 20 points to 60 and passes ANN's
    // 40. Had the month been kept on the 1st, the wrong winner would be on record for good.
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_TRUE(KeptMonths().empty());

    clock.MoveTo(2027, 2, 5);
    // A history that cannot be written fails the merge, and it is kept later.
    WriteBytes("league/history/1", "in the way");
    // A file lies where the folder of season 1 belongs, so the month can't be written. The merge
    // returns 1 and leaves January unkept, and the next merge tries again.
    EXPECT_EQ(MergeLeague(), 1);
    EXPECT_NE(Log().find("cannot be written; the standings of 2027-01 are not kept"),
              std::string::npos);
    fs::remove("league/history/1");
    ASSERT_EQ(MergeLeague(), 0);
    std::vector<KeptMonth> kept = KeptMonths();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].season, 1);
    LeaguePacket january;
    std::string error;
    ASSERT_TRUE(LoadKeptMonth(kept[0], &january, &error)) << error;
    // BEA leads with 6 solves to ANN's 4, which shows that the packet of 3 February went into the
    // kept month.
    EXPECT_EQ(PlayerNames(january), (std::vector<std::string>{"BEA", "ANN"}));
    EXPECT_EQ(LeadingBoardNames(january), "Board Three");
    std::string winners = ReadBytes("league-winners.txt");
    EXPECT_NE(winners.find("  January 2027    Board Three                60       BEA\r\n"),
              std::string::npos)
        << winners;
    // Kept once: later merges and late packets change nothing.
    std::string bytes = ReadBytes(kept[0].path);
    WriteBytes("box2/late.gsc",
               PacketText(ScoresOf("99:1/2", 2027, 1, 9, {Player("ANN", 9, 0, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_EQ(ReadBytes(kept[0].path), bytes);
    EXPECT_TRUE(fs::exists("league/late/late.gsc"));
    // A new season leaves the month kept as it was; its packets go with it.
    WriteBytes("league.cfg", ReadBytes("league.cfg") + "season = 2\n");
    // A merge with no packet waiting still acts on the new season: the stored packets of both
    // boards move from league/boards to the history of season 1.
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_EQ(ReadBytes(kept[0].path), bytes);
    EXPECT_TRUE(Names("league/boards").empty());
    EXPECT_EQ(Names("league/history/1/boards").size(), 2u);
    // A history of a later layout is not read, nor written over.
    WriteBytes("league/history/version", "2\n");
    EXPECT_TRUE(KeptMonths().empty());
}

TEST_F(Hub, ANewSeasonHoldsNoRowOfTheOld) {
    WriteBytes("box2/a.gsc", PacketText(Scores("99:1/2", 5, {Player("ANN", 4, 0, 0)})));
    WriteBytes("box3/b.gsc", PacketText(Scores("99:1/3", 6, {Player("BEA", 2, 0, 0)})));
    ASSERT_EQ(MergeLeague(), 0);
    WriteBytes("league.cfg", ReadBytes("league.cfg") + "season = 2\n");
    // Season 1's packet, come now, is refused; season 2's counts alone.
    WriteBytes("box3/old.gsc", PacketText(Scores("99:1/3", 8, {Player("BEA", 3, 0, 0)})));
    // Serial 9 carries season 2 and is the first packet of the new season. The other one, with
    // serial 8, still says season 1 and is refused.
    WriteBytes("box2/new.gsc", PacketText(Scores("99:1/2", 9, {Player("CY", 1, 0, 0)}, 2)));
    ASSERT_EQ(MergeLeague(), 0);
    EXPECT_NE(Log().find("of season 1"), std::string::npos);
    LeaguePacket standings = LastAttached("out/00010003.flo");
    EXPECT_EQ(standings.season, 2);
    // ANN and BEA are both gone. BEA's board has no packet of this season yet, so nothing of its
    // old one may fill the gap.
    EXPECT_EQ(PlayerNames(standings), (std::vector<std::string>{"CY"}));
    EXPECT_EQ(Names("league/boards"),
              (std::vector<std::string>{"league/boards/2-" + MonthText(Now().year, Now().month) +
                                        ".gsc"}));
    // Season 1 is in its history: its month's standings and its packets.
    std::vector<KeptMonth> kept = KeptMonths();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].season, 1);
    LeaguePacket last;
    std::string error;
    ASSERT_TRUE(LoadKeptMonth(kept[0], &last, &error)) << error;
    // The month was still running when the season changed, yet its standings are kept as they
    // stood: ANN with 40 points, BEA with 20 from the packet counted before the change.
    EXPECT_EQ(PlayerNames(last), (std::vector<std::string>{"ANN", "BEA"}));
    EXPECT_EQ(Names("league/history/1/boards").size(), 2u);
}

TEST_F(Member, StandingsOfANewMonthPutTheOldInTheHistoryAndLateOnesMendIt) {
    LeagueConfig config;
    std::string error;
    ASSERT_TRUE(LoadLeagueConfig(&config, &error)) << error;
    // Standings for a month of choice. The helper dates them to the running month, so both fields
    // are replaced before the text, and with it the seal, is made.
    auto of = [](int year, int month, uint64_t serial) {
        LeaguePacket s = Standings(serial);
        s.year = year;
        s.month = month;
        return PacketText(s);
    };
    // December's 30 is installed, then moves to the history when January's 40 arrives. Serial 45
    // for December is above 40 but belongs to an older month, so it replaces the kept 30 and
    // leaves January installed. Serial 35 would beat the first kept one but not 45, so it changes
    // nothing.
    const struct {
        const char* what;
        std::string text;
        const char* installed;  // the month league/standings holds after
        const char* kept;       // the serial kept for 2026-12 (nullptr: none)
    } steps[] = {
        {"December's", of(2026, 12, 30), "2026-12", nullptr},
        {"January's", of(2027, 1, 40), "2027-01", "serial 30"},
        {"December's later", of(2026, 12, 45), "2027-01", "serial 45"},
        {"December's older", of(2026, 12, 35), "2027-01", "serial 45"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        std::string name = "fromhub/s" + std::to_string(&step - steps) + ".gst";
        WriteBytes(name, step.text);
        EXPECT_EQ(ImportStandings(), 0);
        EXPECT_FALSE(fs::exists(name));
        LeaguePacket installed;
        ASSERT_TRUE(LoadStandings(&installed, &error)) << error;
        EXPECT_EQ(MonthText(installed.year, installed.month), step.installed);
        KeptMonth kept;
        // Compares the result with the expectation in both directions, so a December kept too
        // early, while it is still the installed month, fails as well.
        ASSERT_EQ(FindKeptMonth(2026, 12, &kept), step.kept != nullptr);
        if (step.kept != nullptr) {
            EXPECT_NE(ReadBytes(kept.path).find(step.kept), std::string::npos);
        }
    }
    // The one file here is serial 35, the step that changed nothing; the 45 was used and isn't
    // among the late ones.
    EXPECT_EQ(Names("league/late").size(), 1u);

    // A new season: the standings of the old are kept, none shown.
    WriteBytes("league.cfg", ReadBytes("league.cfg") + "season = 2\n");
    // Nothing has arrived. The import compares the installed standings with the season in
    // league.cfg and puts January's into the history under season 1, so a board doesn't go on
    // showing the old season until the hub's next packet.
    EXPECT_EQ(ImportStandings(), 0);
    EXPECT_FALSE(fs::exists("league/standings"));
    KeptMonth kept;
    ASSERT_TRUE(FindKeptMonth(2027, 1, &kept));
    EXPECT_EQ(kept.season, 1);
}

}  // namespace
