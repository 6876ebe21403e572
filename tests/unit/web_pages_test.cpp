// The web pages: escaping of outside text, the board's pages from a player
// file, record and slots, the sysop's files, and the pages written with the
// bulletins, a folder that cannot be written logged and passed over.
#include "players/web_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "league/history.h"
#include "league/league_bulletins.h"
#include "league/league_files.h"
#include "league/league_pages.h"
#include "league/standings.h"
#include "log/activity_log.h"
#include "platform/web_text.h"
#include "players/bulletins.h"
#include "state/door_state.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

TEST(WebText, OutsideTextIsInertInHtmlAndJson) {
    struct Case {
        const char* cp437;
        const char* html;
        const char* json;
    };
    const Case cases[] = {
        {"<SCRIPT>", "&lt;SCRIPT&gt;", "\"\\u003cSCRIPT\\u003e\""},
        {"A&B \"Q\" 'S'", "A&amp;B &quot;Q&quot; &#39;S&#39;", "\"A&B \\\"Q\\\" 'S'\""},
        {"C:\\DOOR", "C:\\DOOR", "\"C:\\\\DOOR\""},
        // Controls are blanks, as the door shows stored text: no raw ESC,
        // and nothing a JSON reader would refuse.
        {"X\x1b[2J\n\tY", "X [2J  Y", "\"X [2J  Y\""},
        // Code page 437 letters and box lines as Unicode.
        {"B\x82TA \xCD\xBA", "B\xC3\xA9TA \xE2\x95\x90\xE2\x95\x91",
         "\"B\xC3\xA9TA \xE2\x95\x90\xE2\x95\x91\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlText(c.cp437), c.html) << c.cp437;
        EXPECT_EQ(JsonText(c.cp437), c.json) << c.cp437;
    }
    EXPECT_EQ(UtcTimeText(0), "1970-01-01T00:00:00Z");
    EXPECT_FALSE(WebFolderWanted("NONE"));
    EXPECT_FALSE(WebFolderWanted(""));
    EXPECT_TRUE(WebFolderWanted("www"));
}

class WebPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
        door.config.solvePoints = 10;
        door.config.failPoints = 5;
        door.config.champPoints = 2;
        door.config.puzzleCount = 2;
        std::strcpy(door.config.bulletinPath, "NONE");
        std::strcpy(door.config.ansiBulletinPath, "NONE");
        std::strcpy(door.config.bbsName, "THE <B> BOARD");
        fs::create_directory("www");
        // Twelve active players: A1 best (120 points) to A12 (10), one of
        // them the hostile name, A5 and A6 tied; an inactive one who would lead.
        std::string players = fixtures::PlayerFileHead(77);
        for (int i = 1; i <= 12; i++) {
            std::string name = i == 3 ? "<SCRIPT>" : "A" + std::to_string(i);
            PlayerRecord r = fixtures::NewPlayer(name.c_str());
            r.solved = static_cast<uint16_t>(i == 5 ? 7 : 13 - i);
            players += fixtures::Bytes(r);
        }
        PlayerRecord idle = fixtures::NewPlayer("IDLE", 0);
        idle.solved = 99;
        players += fixtures::Bytes(idle);
        WriteFile("Gibb.USR", players);
        fixtures::SlotLines slot;
        slot.topic = "Films & <Plays>";
        slot.champion = "A1";
        slot.puzzle = "GONE WITH THE WIND";
        WriteFile("champ2", slot.Bytes());
        WriteFile("record", "A2\r\nGONE WITH THE WIND\r\n03/01/26 at 10:00:00\r\n7\r\n");
    }
    // The names of the score table's rows, in page order.
    static std::vector<std::string> RowNames(const std::string& page) {
        std::vector<std::string> names;
        size_t end = page.find("</table>");
        const std::string mark = "<td class=\"name c-lightmagenta\">";
        for (size_t at = page.find(mark); at < end; at = page.find(mark, at + 1)) {
            size_t from = at + mark.size();
            names.push_back(page.substr(from, page.find("</td>", from) - from));
        }
        return names;
    }
    fixtures::TempDir dir_;
};

TEST_F(WebPagesTest, TheTopTenInRankOrderWithTheSysopsFilesKept) {
    WriteFile("www/header.html", "<header>OUR BOARD</header>\n");
    WriteFile("www/footer.html", "<footer>telnet us</footer>\n");
    WriteFile("www/style.css", "body{color:red}\n");
    std::string failure;
    ASSERT_TRUE(WriteBoardPages("www", nullptr, &failure)) << failure;
    std::string page = ReadFile("www/index.html");
    EXPECT_EQ(RowNames(page), (std::vector<std::string>{"A1", "A2", "&lt;SCRIPT&gt;", "A4", "A5",
                                                        "A6", "A7", "A8", "A9", "A10"}));
    EXPECT_EQ(page.find("<SCRIPT>"), std::string::npos);
    EXPECT_EQ(page.find("<B>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"number c-lightgray\">#4</td>"), std::string::npos);
    EXPECT_NE(page.find("Last Month's High (77) By:"), std::string::npos);
    // The record's puzzle is still in slot 2: not given away.
    EXPECT_EQ(page.find("GONE WITH"), std::string::npos);
    EXPECT_NE(page.find("&lt;It is currently puzzle #2&gt;"), std::string::npos);
    EXPECT_NE(page.find("Films &amp; &lt;Plays&gt;"), std::string::npos);
    // The sysop's header and footer inside the page, his stylesheet after
    // the door's, and his files left as they were.
    EXPECT_LT(page.find("<header>OUR BOARD</header>"), page.find("<main>"));
    EXPECT_GT(page.find("<footer>telnet us</footer>"), page.find("</main>"));
    EXPECT_GT(page.find("<link rel=\"stylesheet\" href=\"style.css\">"), page.find("</style>"));
    EXPECT_EQ(ReadFile("www/header.html"), "<header>OUR BOARD</header>\n");
    EXPECT_EQ(ReadFile("www/style.css"), "body{color:red}\n");
    EXPECT_EQ(page.find("<script"), std::string::npos);

    std::string json = ReadFile("www/scores.json");
    EXPECT_NE(json.find("{\"rank\":1,\"name\":\"A1\",\"lastOn\":"), std::string::npos);
    EXPECT_NE(json.find("\"name\":\"\\u003cSCRIPT\\u003e\""), std::string::npos);
    // A5 ties A6 at 70: both fifth, A7 sixth.
    for (const char* row : {"{\"rank\":5,\"name\":\"A5\"", "{\"rank\":5,\"name\":\"A6\"",
                            "{\"rank\":6,\"name\":\"A7\""})
        EXPECT_NE(json.find(row), std::string::npos) << row;
    EXPECT_EQ(json.find("IDLE"), std::string::npos);
    EXPECT_NE(json.find("\"puzzle\":null,\"slot\":2"), std::string::npos);
    EXPECT_NE(json.find("\"points\":{\"solve\":10,\"fail\":5,\"champion\":2}"), std::string::npos);
}

TEST_F(WebPagesTest, WrittenWithTheBulletinsEvenWhenTheyAreNone) {
    std::strcpy(door.later.webFolder, "www");
    WriteBulletins();
    for (const char* name : {kBoardPage, kBoardJson, kLeaguePage, kLeagueJson})
        EXPECT_TRUE(fs::exists(fs::path("www") / name)) << name;
    EXPECT_NE(ReadFile("www/league.html").find("This board is in no league."), std::string::npos);
    EXPECT_NE(ReadFile("www/league.json").find("\"league\":null"), std::string::npos);
    // Replaced whole by rename: nothing left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator("www"), fs::directory_iterator()), 4);
}

TEST_F(WebPagesTest, AFolderThatCannotBeWrittenIsLoggedAndTheBulletinsStillWritten) {
    std::string failure;
    EXPECT_FALSE(WriteBoardPages("gone", nullptr, &failure));
    EXPECT_NE(failure.find("gone/index.html ("), std::string::npos) << failure;
    EXPECT_NE(failure.find("gone/scores.json ("), std::string::npos) << failure;

    std::strcpy(door.config.logPath, "calls.log");
    std::strcpy(door.config.bulletinPath, "bull.txt");
    std::strcpy(door.later.webFolder, "gone");
    OpenLogFiles(false);
    WriteBulletins();
    EXPECT_NE(ReadFile("bull.txt").find("A10"), std::string::npos);
    EXPECT_NE(ReadFile("calls.log").find("Web page not written: gone/index.html"),
              std::string::npos);
    EXPECT_FALSE(fs::exists("gone"));
}

}  // namespace

namespace {

// The league's pages on a hub of two boards, one with twelve players and a
// name that is markup, and a month kept before this one.
TEST(LeaguePages, EveryBoardsTenBestTheTotalsAndThePastMonths) {
    fixtures::TempDir dir;
    ResetDoorState();
    LeagueConfig config;
    config.league = "GBL";
    config.board = "Hub";
    ASSERT_TRUE(ParseAddress("99:1/1", &config.hub));
    config.address = config.hub;
    config.nodes = {{2, {99, 1, 2, 0}, "b2", "<I>nvaders & Co"}, {3, {99, 1, 3, 0}, "b3", "Three"}};
    auto board = [](int number, int count, uint32_t solved) {
        LeaguePacket p;
        p.league = "GBL";
        p.season = 1;
        p.from = {99, 1, static_cast<int>(number), 0};
        p.to = {99, 1, 1, 0};
        p.board = "Board";
        for (int i = 0; i < count; i++) {
            LeaguePlayer player;
            player.name = "P" + std::to_string(number) + "-" + std::to_string(i);
            player.solved = solved + static_cast<uint32_t>(i);
            p.players.push_back(player);
        }
        return BoardMonth{number, p};
    };
    ASSERT_TRUE(MakeLeagueFolders());
    LeaguePacket before = BuildStandings(config, 2026, 11, {board(2, 1, 1), board(3, 2, 5)});
    before.serial = 1;
    before.to = config.address;
    ASSERT_EQ(KeepStandings(config, before), KeepResult::kKept);
    LeaguePacket now = BuildStandings(config, 2026, 12, {board(2, 12, 1), board(3, 3, 20)});
    now.serial = 2;

    fs::create_directory("www");
    std::string failure;
    ASSERT_TRUE(WriteLeaguePages("www", &config, &now, &failure)) << failure;
    std::string page = ReadFile("www/league.html");
    EXPECT_EQ(page.find("<I>"), std::string::npos);
    EXPECT_NE(page.find("<h2 class=\"c-cyan\">&lt;I&gt;nvaders &amp; Co</h2>"), std::string::npos);
    // Board 2's best ten of twelve: P2-11 down to P2-2.
    EXPECT_NE(page.find(">P2-2<"), std::string::npos);
    EXPECT_EQ(page.find(">P2-1<"), std::string::npos);
    EXPECT_NE(page.find("<h2 class=\"c-cyan\">Past Months</h2>"), std::string::npos);
    size_t past = page.find("November 2026");
    ASSERT_NE(past, std::string::npos);
    EXPECT_NE(page.find("Three", past), std::string::npos);

    std::string json = ReadFile("www/league.json");
    EXPECT_NE(json.find("\"standings\":{\"league\":\"GBL\",\"season\":1,\"month\":\"2026-12\""),
              std::string::npos);
    EXPECT_NE(json.find("\"name\":\"\\u003cI\\u003envaders & Co\",\"players\":12"),
              std::string::npos);
    EXPECT_NE(json.find("\"pastMonths\":[\n{\"league\":\"GBL\",\"season\":1,\"month\":\"2026-11\""),
              std::string::npos);
    // The league's jobs write them with its bulletins into league.cfg's
    // folder, which a file without one does not name (older builds refuse
    // a field they do not know).
    EXPECT_EQ(LeagueConfigText(config).find("webFolder"), std::string::npos);
    std::string error;
    ASSERT_TRUE(SetLeagueField(&config, "webFolder", "jobs", &error)) << error;
    EXPECT_NE(LeagueConfigText(config).find("\nwebFolder = jobs\n"), std::string::npos);
    fs::create_directory("jobs");
    WriteLeagueBulletins(config, now);
    EXPECT_EQ(ReadFile("jobs/league.html"), page);
    EXPECT_TRUE(fs::exists("jobs/league.json"));
}

}  // namespace
