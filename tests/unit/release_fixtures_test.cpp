// The league files of every release's fixtures (tests/fixtures/<release>/)
// through this build's readers: league.cfg, the scores a board sent and the
// standings installed, each a packet version this build reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "league/league_config.h"
#include "league/league_files.h"
#include "league/packet.h"

namespace fs = std::filesystem;

// Walks whatever directories stand under GB53_FIXTURES_DIR, so a new release is checked without a
// change here. A failed ASSERT ends the whole test, leaving later releases unread.
TEST(ReleaseFixtures, LeagueConfigurationAndPacketsOfEveryReleaseRead) {
    int releases = 0;
    for (const auto& release : fs::directory_iterator(GB53_FIXTURES_DIR)) {
        if (!release.is_directory()) continue;
        ++releases;
        const fs::path dir = release.path();
        // Names the release in every failure message below, as the same checks run for each.
        SCOPED_TRACE(dir.filename().string());
        LeagueConfig config;
        std::string error;
        ASSERT_TRUE(LoadLeagueConfig(&config, &error, (dir / "league.cfg").c_str())) << error;
        EXPECT_EQ(config.league, "GBL");

        LeaguePacket standings;
        ASSERT_TRUE(ReadPacketFile((dir / "league/standings").string(), &standings, &error))
            << error;
        EXPECT_EQ(standings.kind, PacketKind::kStandings);
        // An upper bound, not equality: packets of older releases may carry a lower version.
        EXPECT_LE(standings.version, kPacketVersion);
        ASSERT_EQ(standings.players.size(), 2u);

        int scores = 0;
        // Every entry here must read as a scores packet; a stray file fails the test.
        for (const auto& file : fs::directory_iterator(dir / "league/boards")) {
            LeaguePacket packet;
            ASSERT_TRUE(ReadPacketFile(file.path().string(), &packet, &error)) << error;
            EXPECT_EQ(packet.kind, PacketKind::kScores);
            EXPECT_EQ(packet.board, "Fixture Board");
            EXPECT_EQ(packet.players.size(), 2u);
            ++scores;
        }
        // With an empty directory the loop above would check nothing.
        EXPECT_EQ(scores, 1);
    }
    // Likewise, finding no release directories must not count as a pass.
    EXPECT_GT(releases, 0);
}
