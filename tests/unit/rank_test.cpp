// The rank among the month's active players, its text, the ratios and the
// ranking read from Gibb.USR, on small player files in a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/score_board.h"
#include "game/statistics.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "tests/fixtures.h"

namespace {

// Waits (up to two seconds) until thread `tid` of this process sleeps: the
// positive sign that a reader waits for a lock between its tries rather
// than merely not having started; false once it has ended.
bool ThreadSleeps(const std::atomic<pid_t>& tid) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        if (tid.load() != 0) {
            std::ifstream stat("/proc/self/task/" + std::to_string(tid.load()) + "/stat");
            std::string line;
            if (!std::getline(stat, line)) return false;
            size_t paren = line.rfind(')');
            if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'S')
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

struct Player {
    const char* name;
    int solved;
    bool active = true;
    int failed = 0;
};

// Every test works in a directory of its own, with 10 points a solved puzzle
// and nothing else counted, so a record's score is solved × 10.
class RankTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
        door.config.solvePoints = 10;
        door.config.failPoints = 0;
        door.config.champPoints = 0;
    }
    static PlayerRecord Record(const Player& p) {
        PlayerRecord r = fixtures::NewPlayer(p.name, p.active ? 1 : 0);
        r.solved = static_cast<uint16_t>(p.solved);
        r.failed = static_cast<uint16_t>(p.failed);
        return r;
    }

    // Gibb.USR with one holder name and these players; `extra` bytes are
    // appended after the records (a record cut short).
    static void WritePlayerFile(const std::vector<Player>& players, int32_t recordsOffset = 60,
                                const std::string& extra = "") {
        std::string bytes = fixtures::PlayerFileHead(0, recordsOffset, 1);
        for (const Player& p : players) bytes += fixtures::Bytes(Record(p));
        bytes += extra;
        FILE* f = std::fopen("Gibb.USR", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // The caller's record in memory; no offset, so nothing is written back.
    static std::string RankOf(int solved, int failed = 0) {
        door.callerRecord = Record({"CALLER", solved, true, failed});
        door.callerRecordPos = 0;
        char text[24];
        RankText(text);
        return text;
    }

    fixtures::TempDir dir_;
};

TEST_F(RankTest, DenseRankSharesEqualScoresAndCountsOnlyActivePlayers) {
    WritePlayerFile({{"A", 5}, {"B", 4}, {"GONE", 9, false}, {"C", 4}, {"D", 3}});
    const struct {
        int solved;
        const char* text;
    } cases[] = {
        {5, "1st"}, {4, "Tied 2nd"},
        {3, "3rd"}, {9, "0th"},  // only an inactive record has it: not found
        {7, "0th"},
    };
    for (const auto& c : cases) EXPECT_EQ(RankOf(c.solved), c.text) << c.solved;
}

TEST_F(RankTest, DenseRankOverScoresFarApartAndClamped) {
    // 65535 points either way: scores from below zero to past the 32-bit
    // range (clamped, so 33000 and 40000 solved are one score), some within
    // 2^24 of each other and some much further apart.
    door.config.solvePoints = 65535;
    door.config.failPoints = 65535;
    WritePlayerFile({{"A", 0, true, 5},
                     {"F", 33000},
                     {"B", 1},
                     {"C", 257},
                     {"D", 300},
                     {"G", 40000},
                     {"E", 300},
                     {"H", 1}});
    const struct {
        int solved, failed;
        const char* text;
    } cases[] = {
        {65535, 0, "Tied 1st"}, {300, 0, "Tied 2nd"}, {257, 0, "3rd"},
        {1, 0, "Tied 4th"},     {0, 5, "5th"},        {2, 0, "0th"},
    };
    for (const auto& c : cases) EXPECT_EQ(RankOf(c.solved, c.failed), c.text) << c.solved;
}

TEST_F(RankTest, CallerAloneIsFirst) {
    WritePlayerFile({{"CALLER", 2}});
    EXPECT_EQ(RankOf(2), "1st");
}

TEST_F(RankTest, SuffixesOfRanksFromTheFile) {
    // 120 players with distinct scores: rank k has 121 - k solved.
    std::vector<Player> players;
    std::vector<std::string> names;
    for (int k = 1; k <= 120; ++k) names.emplace_back("P").append(std::to_string(k));
    for (int k = 1; k <= 120; ++k) players.push_back({names[k - 1].c_str(), 121 - k});
    WritePlayerFile(players);
    const struct {
        int rank;
        const char* text;
    } cases[] = {
        {1, "1st"},   {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {10, "10th"},
        {11, "11th"}, {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"},
        {23, "23rd"}, {101, "101st"}, {111, "111st"}, {112, "112nd"}, {113, "113rd"},
    };
    for (const auto& c : cases) EXPECT_EQ(RankOf(121 - c.rank), c.text) << c.rank;
}

TEST(RankTextFormat, TiesAndSuffixesOfAnyRank) {
    char text[24];
    FormatRankText(text, 0, false);
    EXPECT_STREQ(text, "0th");
    FormatRankText(text, 1011, true);
    EXPECT_STREQ(text, "Tied 1011st");
    FormatRankText(text, 4294967295u, true);
    EXPECT_STREQ(text, "Tied 4294967295th");
}

TEST_F(RankTest, DamagedOrMissingFileNeverCrashes) {
    EXPECT_EQ(RankOf(1), "??");            // no player file at all
    WritePlayerFile({{"A", 1}}, 1000000);  // records beyond the end
    EXPECT_EQ(RankOf(1), "0th");
    WritePlayerFile({{"A", 1}}, 12);  // records inside the header
    EXPECT_EQ(RankOf(1), "0th");
    // A record cut short by a writer on another node is not read.
    PlayerRecord cut = Record({"CUT", 8});
    WritePlayerFile({{"A", 1}}, 60, std::string(reinterpret_cast<const char*>(&cut), 100));
    EXPECT_EQ(RankOf(8), "0th");
    EXPECT_EQ(RankOf(1), "1st");
}

TEST_F(RankTest, LoadRankingSortsHighestFirstAndKeepsFileOrderOfTies) {
    WritePlayerFile({{"A", 1}, {"B", 3}, {"OFF", 7, false}, {"C", 3}, {"D", 2}});
    int handle = OpenRankingFile();
    ASSERT_GE(handle, 0);
    int32_t capacity = RankingCapacity(handle);
    EXPECT_EQ(capacity, 5);
    std::vector<RankEntry> ranking(capacity);
    int32_t count = LoadRanking(handle, ranking.data(), capacity);
    FileClose(handle);
    ASSERT_EQ(count, 4);
    const int32_t size = sizeof(PlayerRecord);
    const RankEntry expected[] = {
        {30, 60 + 1 * size}, {30, 60 + 3 * size}, {20, 60 + 4 * size}, {10, 60}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ranking[i].score, expected[i].score) << i;
        EXPECT_EQ(ranking[i].offset, expected[i].offset) << i;
    }
    EXPECT_EQ(door.playerHeader.recordsOffset, 60);
}

TEST_F(RankTest, LoadRankingFillsOnlyWhatTheRoomAndTheFileHold) {
    // The file grew after the ranking was reserved: only its room is filled.
    std::vector<Player> players(3000, {"SAME", 1});
    WritePlayerFile(players);
    int handle = OpenRankingFile();
    ASSERT_GE(handle, 0);
    std::vector<RankEntry> ranking(2500);
    EXPECT_EQ(LoadRanking(handle, ranking.data(), 2500), 2500);
    EXPECT_EQ(LoadRanking(handle, ranking.data(), 0), 0);
    // It shrank in place after the room was reserved: only what is left is read.
    WritePlayerFile({{"A", 1}, {"B", 2}});
    EXPECT_EQ(LoadRanking(handle, ranking.data(), 2500), 2);
    FileClose(handle);
}

// Another node holds byte 0 of Gibb.LCK while it rewrites the player file:
// the ranking waits for it and never sees the half-written file.
TEST_F(RankTest, LoadRankingWaitsForAWriterOnAnotherNode) {
    WritePlayerFile({{"A", 1}});
    int lock = open("Gibb.LCK", O_RDWR | O_CREAT, 0666);
    ASSERT_GE(lock, 0);
    struct flock byte0 {};
    byte0.l_type = F_WRLCK;
    byte0.l_whence = SEEK_SET;
    byte0.l_start = 0;
    byte0.l_len = 1;
    ASSERT_EQ(fcntl(lock, F_OFD_SETLK, &byte0), 0);

    int handle = OpenRankingFile();
    ASSERT_GE(handle, 0);
    std::vector<RankEntry> ranking(10);
    std::atomic<int32_t> count{-1};
    std::atomic<pid_t> readerTid{0};
    std::thread reader([&] {
        readerTid = gettid();
        count = LoadRanking(handle, ranking.data(), 10);
    });
    // The writer is half way: the header and part of a record.
    WritePlayerFile({}, 60, std::string(50, 'X'));
    EXPECT_TRUE(ThreadSleeps(readerTid));
    EXPECT_EQ(count.load(), -1) << "read while another node held the player file";
    WritePlayerFile({{"A", 1}, {"B", 3}, {"C", 2}});
    byte0.l_type = F_UNLCK;
    ASSERT_EQ(fcntl(lock, F_OFD_SETLK, &byte0), 0);
    reader.join();
    FileClose(handle);
    close(lock);
    ASSERT_EQ(count.load(), 3);
    EXPECT_EQ(ranking[0].score, 30);
    EXPECT_EQ(ranking[2].score, 10);
}

// Many players on few scores, some inactive: the reference is every active
// record stably sorted by score, highest first.
class RankTiesTest : public RankTest {
  protected:
    void SetUp() override {
        RankTest::SetUp();
        uint32_t seed = 12345;
        for (int i = 0; i < 400; ++i) {
            seed = seed * 1103515245u + 12345u;
            names_.emplace_back("P").append(std::to_string(i));
            players_.push_back(
                {nullptr, static_cast<int>((seed >> 16) % 23), (seed >> 8) % 7 != 0});
        }
        for (int i = 0; i < 400; ++i) players_[i].name = names_[i].c_str();
        WritePlayerFile(players_);
        for (int i = 0; i < 400; ++i)
            if (players_[i].active)
                expected_.push_back(
                    {players_[i].solved * 10, 60 + i * static_cast<int32_t>(sizeof(PlayerRecord))});
        std::stable_sort(expected_.begin(), expected_.end(),
                         [](const RankEntry& a, const RankEntry& b) { return a.score > b.score; });
    }
    static void ExpectSame(const RankEntry* got, const std::vector<RankEntry>& want, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(got[i].score, want[i].score) << i;
            EXPECT_EQ(got[i].offset, want[i].offset) << i;
        }
    }
    std::vector<std::string> names_;
    std::vector<Player> players_;
    std::vector<RankEntry> expected_;
};

TEST_F(RankTiesTest, RankTextAndLoadRankingFollowTheStableOrder) {
    for (int solved = 0; solved <= 23; ++solved) {
        // Dense rank: one more than the different scores above.
        std::vector<int32_t> above;
        int equal = 0;
        for (const RankEntry& e : expected_) {
            if (e.score > solved * 10 && (above.empty() || above.back() != e.score))
                above.push_back(e.score);
            equal += e.score == solved * 10;
        }
        char text[24];
        FormatRankText(text, equal ? static_cast<unsigned>(above.size()) + 1 : 0, equal > 1);
        EXPECT_EQ(RankOf(solved), text) << solved;
    }
    int handle = OpenRankingFile();
    ASSERT_GE(handle, 0);
    std::vector<RankEntry> ranking(RankingCapacity(handle));
    int32_t count = LoadRanking(handle, ranking.data(), static_cast<int32_t>(ranking.size()));
    FileClose(handle);
    ASSERT_EQ(static_cast<size_t>(count), expected_.size());
    ExpectSame(ranking.data(), expected_, expected_.size());
}

// The board's pages and the bulletin's ten: the same order, ties in file order.
TEST_F(RankTiesTest, PagesAndTopTenFollowTheStableOrder) {
    int handle = OpenRankingFile();
    ASSERT_GE(handle, 0);
    for (int32_t most : {1, 3, 10, 1000}) {
        std::vector<RankEntry> top(most);
        int32_t count = TopRanking(handle, top.data(), most);
        ASSERT_EQ(count, std::min<int32_t>(most, static_cast<int32_t>(expected_.size())));
        ExpectSame(top.data(), expected_, static_cast<size_t>(count));
    }
    std::vector<RankEntry> ranking(RankingCapacity(handle));
    int32_t count =
        LoadUnorderedRanking(handle, ranking.data(), static_cast<int32_t>(ranking.size()));
    FileClose(handle);
    ASSERT_EQ(static_cast<size_t>(count), expected_.size());
    int32_t ordered = 0;
    for (int32_t page = 0; ordered < count; ++page) {
        ordered = OrderRankingPrefix(ranking.data(), count, ordered, (page + 1) * 10);
        EXPECT_EQ(ordered, std::min(count, (page + 1) * 10));
    }
    ExpectSame(ranking.data(), expected_, expected_.size());
}

TEST(Ratio, PercentWithAtLeastTwoDigits) {
    const struct {
        int64_t part;
        int64_t other;
        const char* digits;
    } cases[] = {
        {3, 1, "75"},         {1, 19, "05"},
        {0, 4, "00"},         {0, 0, "00"},
        {4, 0, "100"},        {1000, 0, "100"},
        {65535, 65535, "50"}, {-5, 10, "00"},
        {1, 199, "00"},       {30000000, 10000000, "75"},  // letters beyond 32 bits × 100
    };
    for (const auto& c : cases) {
        char text[16];
        FormatRatio(text, c.part, c.other);
        EXPECT_STREQ(text, c.digits) << c.part << "/" << c.other;
    }
}

TEST(LastOn, AllZeroAndDamagedDatesAreRendered) {
    char text[100];
    const int16_t never[9] = {};
    FormatLastOn(text, sizeof text, "%a; %b %d, %Y  %I:%M %p", never);
    EXPECT_STREQ(text, "Sun; Jan 00, 1900  12:00 AM");
    const int16_t saved[9] = {5, 7, 13, 22, 11, 126, 2, 355, 0};
    FormatLastOn(text, sizeof text, "Laston: %a; %b %d, %Y  %I:%M %p", saved);
    EXPECT_STREQ(text, "Laston: Tue; Dec 22, 2026  01:07 PM");
    FormatLastOn(text, sizeof text, " %m-%d-%Y", saved);
    EXPECT_STREQ(text, " 12-22-2026");
    const int16_t damaged[9] = {-1, 99, -7, 400, 99, -32768, 77, -1, 5};
    FormatLastOn(text, sizeof text, "%a; %b %d, %Y  %I:%M %p", damaged);
    EXPECT_EQ(std::string(text).substr(0, 5), "?; ? ");  // names unknown, no crash
}

}  // namespace
