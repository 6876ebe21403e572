// A league of two boards and a hub on 127.0.0.1, carried by real binkd
// daemons in one private zone with session passwords: the boards play, export,
// binkd carries the packets, the hub merges, binkd carries the standings back,
// and each board's door shows the same standings ranked by the league's points.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::kConsole;

constexpr char kBinkd[] = "/usr/sbin/binkd";

// A successful connect proves that something accepts on the port. The connection is closed at
// once, so a daemon probed this way sees a caller that hangs up without a session.
bool Listening(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return up;
}

// Polls files, ports and processes, for which Door's screen waits are no help. The condition is
// tested before the clock, so it is tried at least once even with a zero time-out, and a change
// during the last 50 ms sleep still counts as success.
template <class Pred>
bool WaitFor(Pred pred, int timeoutMs = 15000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Returns full paths, in whatever order the file system gives them. The extension includes its dot
// (".gsc"). The error_code overload turns a folder that does not exist into an empty list instead
// of an exception, so this can be polled before anything has arrived.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == extension) names.push_back(entry.path().string());
    return names;
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// text is on disk before the next program is started.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One system's binkd: its configuration, folders and daemon.
struct Mailer {
    // Root of this system's folders. Write fills it, and the boards' league.cfg entries point into
    // it.
    std::string dir;
    // Zone, net and node without the domain; "@league" is added where binkd's configuration or
    // command line needs it.
    std::string address;
    int port = 0;

    std::string Config() const {
        return dir + "/binkd.cfg";
    }
    // Has to come before Start and Call, which both read the file written here. All systems get
    // the same set of folders, although box2 and box3 serve the hub and fromhub serves a board.
    // The node lines go after the general settings, one to a line.
    void Write(const std::vector<std::string>& nodeLines) {
        for (const char* sub : {"out", "in", "insecure", "tmp", "box2", "box3", "fromhub"})
            fs::create_directories(dir + "/" + sub);
        // Zone 99 is the default zone of the outbound, so flow files lie directly in out/ and are
        // named by net and node in hexadecimal: 99:1/1 gives 00010001. The daemon looks through
        // the outbound again after a second (rescan-delay 1), so it may send a queued packet
        // before Call does.
        std::string text = "domain league " + dir + "/out 99\naddress " + address +
                           "@league\nsysname \"" + address +
                           "\"\nsysop \"Sysop\"\n"
                           "location \"Here\"\nnodeinfo \"115200,TCP,BINKP\"\n"
                           "iport " +
                           std::to_string(port) +
                           "\nlisten 127.0.0.1\n"
                           "pid-file " +
                           dir + "/binkd.pid\ninbound " + dir +
                           "/in\n"
                           "inbound-nonsecure " +
                           dir + "/insecure\ntemp-inbound " + dir + "/tmp\nlog " + dir +
                           "/binkd.log\nloglevel 4\nconlog 0\n"
                           "kill-old-bsy 1h\nrescan-delay 1\n";
        for (const std::string& line : nodeLines) text += line + "\n";
        WriteText(Config(), text);
    }
    // With -D binkd goes to the background and its parent returns, so a zero status does not yet
    // mean that the port is open. The wait for the port closes that gap; without it a first call
    // could be refused.
    bool Start() {
        std::string command = std::string(kBinkd) + " -D " + Config() + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 && WaitFor([&] { return Listening(port); });
    }
    // A session now: `binkd -p` (what is queued), or a poll of `system`.
    void Call(const std::string& system = "") const {
        // The run ends by itself and std::system waits for it. An address in `system` is given
        // without its domain, so "99:1/1" becomes "-P 99:1/1@league".
        std::string command = std::string(kBinkd) + " -p " +
                              (system.empty() ? "" : "-P " + system + "@league ") + Config() +
                              " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Ends the daemon by the pid file it wrote. With no such file there is nothing to stop, which
    // is also what happens when SetUp was skipped, since TearDown runs all the same.
    void Stop() {
        std::ifstream file(dir + "/binkd.pid");
        long pid = 0;
        // Zero and negative numbers must not reach kill, where they mean a process group or all
        // processes instead of one daemon.
        if (!(file >> pid) || pid <= 0) return;
        kill(static_cast<pid_t>(pid), SIGTERM);
        // Signal 0 delivers nothing and just asks whether the process exists. The daemon detached
        // itself and is no child of the test, so waitpid could not be used. Waiting here lets it
        // finish with its folders before the Door that owns the temporary directory is destroyed.
        WaitFor([&] { return kill(static_cast<pid_t>(pid), 0) != 0; }, 5000);
    }
};

// The three counts that league points are made of; the other fields of a record stay as
// fixtures::NewPlayer sets them.
struct Player {
    std::string name;
    int solved, failed, champ;
};

// Builds the bytes of a Gibb.USR: the file head, then one record for each player in the order
// given. The counts are stored as 16-bit numbers, so they must lie between 0 and 65535.
std::string PlayerFile(const std::vector<Player>& players) {
    std::string bytes = e2e::PlayerFileHead();
    for (const Player& p : players) {
        PlayerRecord r = fixtures::NewPlayer(p.name.c_str());
        r.solved = static_cast<uint16_t>(p.solved);
        r.failed = static_cast<uint16_t>(p.failed);
        r.champScores = static_cast<uint16_t>(p.champ);
        bytes += fixtures::Bytes(r);
    }
    return bytes;
}

// Three systems, each a Door for the game's files and a Mailer for its binkd. SetUp brings the
// daemons up; the test then joins the boards and the hub to the league, with paths that lead into
// the mailers' folders.
class League : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip leaves SetUp here and the test body is not run, so a machine without binkd
        // reports a skipped test and not a failure.
        if (access(kBinkd, X_OK) != 0) GTEST_SKIP() << "binkd is not installed (" << kBinkd << ")";
        // The mail folders sit beside the hub's work dir inside its temporary directory. That is
        // why the hub's log can be read as "../mail/hub/binkd.log".
        root_ = fs::path(hub_.Dir()).parent_path().string() + "/mail";
        // All three ports are chosen before any configuration is written, because the hub's file
        // names the boards' ports and theirs name the hub's.
        hubMail_ = {root_ + "/hub", "99:1/1", e2e::FreePort()};
        aMail_ = {root_ + "/a", "99:1/2", e2e::FreePort()};
        bMail_ = {root_ + "/b", "99:1/3", e2e::FreePort()};
        std::string hubAt = "127.0.0.1:" + std::to_string(hubMail_.port);
        // The password must be the same on both sides of a link. The last field is the folder for
        // what arrives from that node in a session with the password, so the hub receives board
        // A's packets in box2 and board B's in box3.
        hubMail_.Write({"node 99:1/2@league 127.0.0.1:" + std::to_string(aMail_.port) +
                            " secretA - - " + hubMail_.dir + "/box2",
                        "node 99:1/3@league 127.0.0.1:" + std::to_string(bMail_.port) +
                            " secretB - - " + hubMail_.dir + "/box3"});
        aMail_.Write({"node 99:1/1@league " + hubAt + " secretA - - " + aMail_.dir + "/fromhub"});
        bMail_.Write({"node 99:1/1@league " + hubAt + " secretB - - " + bMail_.dir + "/fromhub"});
        // A daemon that does not start is a fatal failure, which keeps the test body from running;
        // TearDown then still stops those that did.
        for (Mailer* m : {&hubMail_, &aMail_, &bMail_}) ASSERT_TRUE(m->Start()) << m->dir;
    }
    void TearDown() override {
        for (Mailer* m : {&hubMail_, &aMail_, &bMail_}) m->Stop();
    }

    // A board of the league: its configuration, players and league.cfg.
    void JoinBoard(e2e::Door& door, const Mailer& mail, const std::string& name,
                   const std::vector<Player>& players) {
        // The ASSERTs here leave just this helper, so a test that calls it has to look at
        // HasFatalFailure before it goes on. The player file and slot 1 are in place before the
        // board joins.
        door.CreateConfig({"puzzleCount=5"});
        door.WriteFile("Gibb.USR", PlayerFile(players));
        // Slot 1 gets a known puzzle so that PlayACall can solve it with a fixed row of letters.
        fixtures::SlotLines slot;
        slot.puzzle = "HELLO WORLD";
        slot.champion = "ALPHA";
        door.WriteFile("champ1", slot.Bytes());
        // The inbound is the mailer's fromhub folder, where binkd puts files of a password session
        // with the hub. Packets from sessions without a password go to the separate insecure
        // folder.
        e2e::RunResult joined =
            door.Setup({"league", "join", "league=GBL", "address=" + mail.address, "hub=99:1/1",
                        "outbound=" + mail.dir + "/out", "inbound=" + mail.dir + "/fromhub",
                        "insecure=" + mail.dir + "/insecure", "board=" + name,
                        "bulletin=" + door.PathOf("league.txt")});
        ASSERT_EQ(joined.status, 0) << joined.output;
    }

    // A call that solves slot 1 as SYSOP, through the real door.
    void PlayACall(e2e::Door& door) {
        // The call adds one solve to SYSOP's record, and the final standings count on it: on board
        // A he goes from 0 to 1 solve, on board B to 1 solve beside his 2 failures.
        door.Start({"gb53.cfg", "/LOCAL", "/S"});
        ASSERT_TRUE(door.PassStartScreens(kConsole)) << door.ScreenText(kConsole);
        // Each pair is the keys to type and the text that must show before the next pair is tried.
        // "HELOWRD" is the seven different letters of HELLO WORLD, so the last of them completes
        // the puzzle. The solver then has to supply a new puzzle for the slot.
        for (auto [keys, expected] : std::vector<std::pair<std::string, std::string>>{
                 {"6", "ENTER=Puzzle #1"},
                 {"\r", "Press RETURN - Q To Quit"},
                 {"\r", "Guess Letter:"},
                 {"HELOWRD", "Congratulations, you solved it!"},
                 {"\r", "Enter an acceptable puzzle now"},
                 {"another puzzle\r", "Is this correct [Y,N]?"},
                 {"Y", "Good Job!"},
                 {"\r", "ENTER=Puzzle #2"},
                 {"Q", "Enter Choice:"},
                 {"7", "Return To BBS"}}) {
            // Keys go one at a time with a short quiet spell after each, so that the door has
            // drawn its answer to one letter before the next arrives.
            for (char key : keys) {
                door.SendKeys(kConsole, std::string(1, key));
                door.WaitQuiet(kConsole, 60);
            }
            ASSERT_TRUE(door.WaitForText(kConsole, expected)) << keys << "\n"
                                                              << door.ScreenText(kConsole);
        }
        door.SendKeys(kConsole, "Y");
        // 8 is the status the door ends with when the caller leaves through the menu and confirms
        // with Y.
        EXPECT_EQ(door.WaitExit(), 8);
    }

    // The standings screen of a board's door, as its console shows it.
    std::string StandingsScreen(e2e::Door& door) {
        // This helper returns a value, which gtest's ASSERT macros do not allow, so its checks are
        // EXPECTs and it runs to its end even after one fails.
        door.Start({"gb53.cfg", "/LOCAL", "/S"});
        EXPECT_TRUE(door.PassStartScreens(kConsole)) << door.ScreenText(kConsole);
        EXPECT_TRUE(door.WaitForText(kConsole, "8) League Scores")) << door.ScreenText(kConsole);
        door.SendKeys(kConsole, "8");
        EXPECT_TRUE(door.WaitForText(kConsole, "In The League.")) << door.ScreenText(kConsole);
        // The awaited text may arrive before the rest of the screen. The copy is taken once output
        // has stopped and before RETURN replaces the screen.
        door.WaitQuiet(kConsole);
        std::string screen = door.ScreenText(kConsole);
        door.SendKeys(kConsole, "\r");
        EXPECT_TRUE(door.WaitForText(kConsole, "Enter Choice:"));
        door.WaitQuiet(kConsole);
        door.SendKeys(kConsole, "7");
        EXPECT_TRUE(door.WaitForText(kConsole, "Return To BBS"));
        door.SendKeys(kConsole, "Y");
        EXPECT_EQ(door.WaitExit(), 8);
        return screen;
    }

    // The mail folders lie in the temporary directory of hub_, so it has to outlive the daemons;
    // TearDown stops them before the members are destroyed.
    e2e::Door hub_, a_, b_;
    std::string root_;
    Mailer hubMail_, aMail_, bMail_;
};

// The rows of the standings on a screen, without the mark of the caller's own.
std::vector<std::string> Rows(const std::string& screen) {
    // Expects text as ScreenText gives it, with a newline after each row including the last: the
    // position after that newline is where the next search starts.
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < screen.size()) {
        size_t end = screen.find('\n', start);
        std::string row = screen.substr(start, end - start);
        start = end + 1;
        // Both prefixes are three characters long: "  #" before an ordinary row and " >#" before
        // the caller's own. Headings and other lines match neither.
        if (row.size() > 4 && (row.compare(0, 3, "  #") == 0 || row.compare(0, 3, " >#") == 0)) {
            // For example " >#3" becomes ">#3" and then " #3", while "  #3" also ends as " #3".
            // Two boards that mark different callers can then be compared row by row.
            row.erase(0, 1);  // the marker's two columns become one blank
            row[0] = ' ';
            rows.push_back(row);
        }
    }
    return rows;
}

TEST_F(League, ScoresTravelToTheHubAndTheStandingsBackToEveryBoard) {
    // The boards' own points (20 a solve) would put ALICE first; the
    // league's (10 a solve, 3 off a failure, 7 a champion) put BOB first.
    JoinBoard(a_, aMail_, "Board A", {{"ALICE", 5, 0, 0}, {"SYSOP", 0, 0, 0}});
    // SYSOP starts with two failures here and none on board A, so the two players of that name end
    // with different points and must be kept apart by board.
    JoinBoard(b_, bMail_, "Board B", {{"BOB", 1, 0, 8}, {"SYSOP", 0, 2, 0}});
    // The hub names its own address as the hub's. With flavour=hold its packets wait until a board
    // calls. Each node= entry ties a board's number and address to the mailbox its packets arrive
    // in, and to the board's name.
    e2e::RunResult joined =
        hub_.Setup({"league", "join", "league=GBL", "address=99:1/1", "hub=99:1/1",
                    "outbound=" + hubMail_.dir + "/out", "insecure=" + hubMail_.dir + "/insecure",
                    "board=The Hub", "flavour=hold", "points=10 3 7",
                    "node=2 99:1/2 " + hubMail_.dir + "/box2 Board A",
                    "node=3 99:1/3 " + hubMail_.dir + "/box3 Board B"});
    ASSERT_EQ(joined.status, 0) << joined.output;
    // JoinBoard may have failed fatally inside the helper, which does not end the test by itself;
    // the same goes for PlayACall below.
    if (HasFatalFailure()) return;
    PlayACall(a_);
    PlayACall(b_);
    if (HasFatalFailure()) return;

    // Exports come after both calls, so that the solves made through the door are in the packets.
    for (e2e::Door* board : {&a_, &b_}) {
        e2e::RunResult exported = board->Setup({"league", "export"});
        ASSERT_EQ(exported.status, 0) << exported.output;
    }
    std::string flow = aMail_.dir + "/out/00010001.flo";
    // The daemon may have sent the packet already and removed its flow file. Either the file is
    // still there or the packet has reached the hub's box2.
    ASSERT_TRUE(fs::exists(flow) || !FilesIn(hubMail_.dir + "/box2", ".gsc").empty());
    aMail_.Call();
    bMail_.Call();
    // A system the hub does not list, without a password, sends a packet
    // that claims to be board A's: binkd puts it in the insecure inbound.
    e2e::Door intruder;
    // No daemon is started for this system: Call alone makes its one session. The "-" in the node
    // line stands where the boards have a password.
    Mailer intruderMail{root_ + "/intruder", "99:1/9", e2e::FreePort()};
    intruderMail.Write({"node 99:1/1@league 127.0.0.1:" + std::to_string(hubMail_.port) + " -"});
    // With 900 solves MALLORY would lead the standings if this packet were counted, and the four
    // expected rows below would not match.
    JoinBoard(intruder, intruderMail, "Board A", {{"MALLORY", 900, 0, 0}});
    // The address is changed after the join and before the export, so the packet says 99:1/2 while
    // the mailer still presents itself as 99:1/9.
    intruder.WriteFile("league.cfg",
                       std::regex_replace(intruder.ReadFile("league.cfg"),
                                          std::regex("address = 99:1/9"), "address = 99:1/2"));
    ASSERT_EQ(intruder.Setup({"league", "export"}).status, 0);
    intruderMail.Call();
    // Delivery ends in three separate places, one packet in each. The exact counts also show that
    // the third packet did not land in board A's box. On a time-out the hub's binkd log is
    // printed.
    ASSERT_TRUE(WaitFor([&] {
        return FilesIn(hubMail_.dir + "/box2", ".gsc").size() == 1 &&
               FilesIn(hubMail_.dir + "/box3", ".gsc").size() == 1 &&
               FilesIn(hubMail_.dir + "/insecure", ".gsc").size() == 1;
    })) << hub_.ReadFile("../mail/hub/binkd.log");
    // The packet was sent and deleted ("^"), and the list is gone.
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(flow); }));

    // The merge empties both kinds of folder but treats them differently: packets from the boards'
    // boxes are counted, while the one from the insecure inbound is cleared away and noted in the
    // log.
    e2e::RunResult merged = hub_.Setup({"league", "merge"});
    ASSERT_EQ(merged.status, 0) << merged.output;
    EXPECT_TRUE(FilesIn(hubMail_.dir + "/box2", ".gsc").empty());
    EXPECT_TRUE(FilesIn(hubMail_.dir + "/insecure", ".gsc").empty());
    EXPECT_NE(hub_.ReadFile("league/league.log").find("insecure inbound; not read"),
              std::string::npos);
    // The .hlo flow files are the held kind: binkd hands their contents over when the addressed
    // system calls. One must exist for each board, 00010002 for 99:1/2 and 00010003 for 99:1/3.
    ASSERT_TRUE(fs::exists(hubMail_.dir + "/out/00010002.hlo"));
    ASSERT_TRUE(fs::exists(hubMail_.dir + "/out/00010003.hlo"));

    // Merging again finds nothing new and sends nothing.
    std::string log = hub_.ReadFile("league/league.log");
    // A log that is the same byte for byte shows that the second run recorded nothing at all.
    e2e::RunResult again = hub_.Setup({"league", "merge"});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(hub_.ReadFile("league/league.log"), log);

    // The boards have nothing queued now and the hub holds its mail, so each board has to poll the
    // hub by address to fetch the standings.
    for (Mailer* m : {&aMail_, &bMail_}) m->Call("99:1/1");
    for (auto [board, mail] : {std::pair{&a_, &aMail_}, std::pair{&b_, &bMail_}}) {
        ASSERT_TRUE(WaitFor([&] { return FilesIn(mail->dir + "/fromhub", ".gst").size() == 1; }))
            << mail->dir;
        e2e::RunResult imported = board->Setup({"league", "import"});
        ASSERT_EQ(imported.status, 0) << imported.output;
        EXPECT_TRUE(board->Exists("league/standings"));
        // BOB plays on board B, so finding him in board A's bulletin shows that the merged
        // standings arrived and not just the board's own players.
        EXPECT_NE(board->ReadFile("league.txt").find("BOB"), std::string::npos);
    }

    std::string screenA = StandingsScreen(a_);
    std::string screenB = StandingsScreen(b_);
    // The rows are compared without the caller's mark, which differs between the boards. The
    // checks of the mark itself further down search the whole screens.
    std::vector<std::string> rowsA = Rows(screenA);
    ASSERT_EQ(rowsA.size(), 4u) << screenA;
    EXPECT_EQ(rowsA, Rows(screenB)) << screenA << screenB;
    // 1 + 8 champion scores: 10 + 56; 5 solves: 50; 1 solve: 10; 1 solve, 2 failures: 4.
    const char* expected[][3] = {{"BOB", "Board B", "66"},
                                 {"ALICE", "Board A", "50"},
                                 {"SYSOP", "Board A", "10"},
                                 {"SYSOP", "Board B", "4"}};
    // The place in the table is the expected rank, so the order is checked as well as each row's
    // name, board and points.
    for (size_t i = 0; i < 4; i++) {
        EXPECT_NE(rowsA[i].find("#" + std::to_string(i + 1)), std::string::npos) << rowsA[i];
        for (const char* part : expected[i])
            EXPECT_NE(rowsA[i].find(part), std::string::npos) << rowsA[i] << " lacks " << part;
    }
    // Each door marks its own caller: SYSOP of its board.
    EXPECT_NE(screenA.find(" >#3    SYSOP"), std::string::npos) << screenA;
    EXPECT_NE(screenB.find(" >#4    SYSOP"), std::string::npos) << screenB;
    EXPECT_NE(screenA.find("You Are #3 Of 4 In The League."), std::string::npos);
    EXPECT_NE(screenB.find("You Are #4 Of 4 In The League."), std::string::npos);
    EXPECT_NE(screenA.find("GBL - "), std::string::npos);
}

// A board without league.cfg offers no league choice.
TEST(LeagueMenu, NoLeagueNoChoice) {
    e2e::Door door;
    door.CreateConfig();
    door.Start({"gb53.cfg", "/LOCAL", "/S"});
    ASSERT_TRUE(door.PassStartScreens(kConsole));
    EXPECT_EQ(door.ScreenText(kConsole).find("League"), std::string::npos);
    door.SendKeys(kConsole, "8");
    // There is no text to wait for when a key should do nothing, so the test waits for quiet
    // before it looks for the league heading. The 7 that follows shows that the menu still takes
    // keys.
    door.WaitQuiet(kConsole);
    EXPECT_EQ(door.ScreenText(kConsole).find("L E A G U E"), std::string::npos);
    door.SendKeys(kConsole, "7");
    ASSERT_TRUE(door.WaitForText(kConsole, "Return To BBS"));
    door.SendKeys(kConsole, "Y");
    EXPECT_EQ(door.WaitExit(), 8);
}

}  // namespace

namespace {

// Files moved by hand where binkd would carry them: the packets a
// program left in league/out, into the box they are addressed to.
void Carry(const std::string& from, const std::string& box) {
    // Folders below `from` are flattened, as each file keeps just its own name, and a file of that
    // name already in the box is replaced. These are renames, so both places must be on one file
    // system. A `from` that does not exist throws and fails the test.
    fs::create_directories(box);
    for (const auto& entry : fs::recursive_directory_iterator(from))
        if (entry.is_regular_file())
            fs::rename(entry.path(), box + "/" + entry.path().filename().string());
}

// The standings of a dozen players on a text screen of 40 columns: ten to a
// page, the caller's line marked on the second.
TEST(LeagueScreen, TextPagesOfTenWithTheCallersLineMarked) {
    e2e::Door hub, board;
    std::vector<Player> players;
    // The solves fall from 20 for PLAYER A to 10 for PLAYER K, so no two players tie. At 10 points
    // a solve that is 200 for A, 110 for J in tenth place and 100 for K, the first on the second
    // page.
    for (int i = 0; i < 11; i++)
        players.push_back({"PLAYER " + std::string(1, 'A' + i), 20 - i, 0, 0});
    players.push_back({"SYSOP", 1, 0, 0});
    board.CreateConfig();
    board.WriteFile("Gibb.USR", PlayerFile(players));
    // Plain folders stand in for the mailers here, so this test needs no binkd.
    std::string mail = hub.Dir() + "/mail";
    ASSERT_EQ(board
                  .Setup({"league", "join", "league=GBL", "address=99:1/2", "hub=99:1/1",
                          "outbound=" + mail + "/out2", "inbound=" + mail + "/fromhub",
                          "board=Board Two"})
                  .status,
              0);
    ASSERT_EQ(hub.Setup({"league", "join", "league=GBL", "address=99:1/1", "hub=99:1/1",
                         "outbound=" + mail + "/out", "board=Hub",
                         "node=2 99:1/2 " + mail + "/box2 Board Two"})
                  .status,
              0);
    // One full round by hand: the board's packet to its box at the hub, the merge, then the
    // standings to the folder the board imports from. Each step reads what the one before it left.
    ASSERT_EQ(board.Setup({"league", "export"}).status, 0);
    Carry(board.PathOf("league/out"), mail + "/box2");
    ASSERT_EQ(hub.Setup({"league", "merge"}).status, 0);
    Carry(hub.PathOf("league/out"), mail + "/fromhub");
    ASSERT_EQ(board.Setup({"league", "import"}).status, 0);

    board.Start({"gb53.cfg", "/LOCAL", "/S"});
    ASSERT_TRUE(board.PassStartScreens(kConsole));
    board.SendKeys(kConsole, "5");
    ASSERT_TRUE(board.WaitForText(kConsole, "Use (A)nsi or (T)ext"));
    // T answers the question just shown and 4 the one after it, which leads to the 40-column text
    // screen. The menu has to come back before 8 can choose the league scores.
    board.SendKeys(kConsole, "T4");
    ASSERT_TRUE(board.WaitForText(kConsole, "8) League Scores")) << board.ScreenText(kConsole);
    board.WaitQuiet(kConsole);
    board.SendKeys(kConsole, "8");
    ASSERT_TRUE(board.WaitForText(kConsole, "-Press Any Key - (Q) to quit-"));
    board.WaitQuiet(kConsole);
    std::string first = board.ScreenText(kConsole);
    EXPECT_NE(first.find("  #1  PLAYER A     Board Two  200"), std::string::npos) << first;
    EXPECT_NE(first.find("  #10 PLAYER J     Board Two  110"), std::string::npos) << first;
    // The eleventh player must wait for the next page; a page that held more than ten would show
    // him here.
    EXPECT_EQ(first.find("#11"), std::string::npos) << first;
    board.SendKeys(kConsole, " ");
    ASSERT_TRUE(board.WaitForText(kConsole, "In The League.")) << board.ScreenText(kConsole);
    board.WaitQuiet(kConsole);
    std::string second = board.ScreenText(kConsole);
    EXPECT_NE(second.find("  #11 PLAYER K     Board Two  100"), std::string::npos) << second;
    EXPECT_NE(second.find(" >#12 SYSOP        Board Two  10"), std::string::npos) << second;
    EXPECT_NE(second.find("You Are #12 Of 12 In The League."), std::string::npos) << second;
    board.SendKeys(kConsole, "\r");
    ASSERT_TRUE(board.WaitForText(kConsole, "Enter Choice:"));
    board.WaitQuiet(kConsole);
    board.SendKeys(kConsole, "7");
    ASSERT_TRUE(board.WaitForText(kConsole, "Return To BBS"));
    board.SendKeys(kConsole, "Y");
    EXPECT_EQ(board.WaitExit(), 8);
}

}  // namespace

namespace {

// The sysop's commands on a hub of two boards: a repeated board name
// refused at join; check finding each planted fault and exiting 1; status
// naming each board's last packet.
TEST(LeagueSysop, JoinRefusesARepeatedNameAndCheckAndStatusTellTheSysop) {
    e2e::Door hub;
    std::string dir = hub.Dir();
    for (const char* sub : {"out", "box2", "box3", "insecure"})
        fs::create_directories(dir + "/" + sub);
    // The last entry differs from node 2's name in case alone, so the refusal also shows that
    // "Board A" and "board a" count as the same name.
    std::vector<std::string> join = {"league",
                                     "join",
                                     "league=GBL",
                                     "address=99:1/1",
                                     "hub=99:1/1",
                                     "board=Hub",
                                     "outbound=" + dir + "/out",
                                     "insecure=" + dir + "/insecure",
                                     "node=2 99:1/2 " + dir + "/box2 Board A",
                                     "node=3 99:1/3 " + dir + "/box3 board a"};
    e2e::RunResult refused = hub.Setup(join);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("node 3 repeats the name of node 2"), std::string::npos)
        << refused.output;
    // A refused join must leave no configuration behind, so that the corrected one starts from
    // nothing.
    EXPECT_FALSE(fs::exists(dir + "/league.cfg"));
    // Replaces the node 3 entry, which has to stay the last element of the list for this to work.
    join.back() = "node=3 99:1/3 " + dir + "/box3 Board B";
    ASSERT_EQ(hub.Setup(join).status, 0);

    // Board 2's packet, as its export would make it.
    e2e::Door member;
    fs::create_directories(member.Dir() + "/out");
    member.CreateConfig();
    ASSERT_EQ(
        member
            .Setup({"league", "join", "league=GBL", "address=99:1/2", "hub=99:1/1", "board=Board A",
                    "outbound=" + member.Dir() + "/out", "inbound=" + member.Dir() + "/in"})
            .status,
        0);
    // Only board 2 sends a packet. Board 3 stays silent on purpose, which gives check one of its
    // faults and status its "never".
    member.WriteFile("Gibb.USR", PlayerFile({{"ALICE", 4, 1, 0}}));
    ASSERT_EQ(member.Setup({"league", "export"}).status, 0);
    Carry(member.Dir() + "/league/out", dir + "/box2");
    ASSERT_EQ(hub.Setup({"league", "merge"}).status, 0);

    // Planted: a busy file of a process that is gone, and a packet set aside.
    pid_t child = fork();
    // _exit ends the child without running the destructors or exit handlers it shares with the
    // test process, whose temporary directories are still in use.
    if (child == 0) _exit(0);
    // Once it is reaped, the number belongs to no process. Before that the dead child would still
    // count as existing.
    waitpid(child, nullptr, 0);
    // 00010003 is the outbound name for 99:1/3, and the file holds the number of the process that
    // is supposed to have the link busy.
    WriteText(dir + "/out/00010003.bsy", std::to_string(child) + "\n");
    // A single byte under a packet's extension. The merge that follows puts it in league/bad/,
    // which check then reports.
    WriteText(dir + "/insecure/stray.gsc", "x");
    ASSERT_EQ(hub.Setup({"league", "merge"}).status, 0);
    e2e::RunResult check = hub.Setup({"league", "check"});
    EXPECT_EQ(check.status, 1);
    for (const char* fault :
         {"00010003.bsy: a busy file left by process", "board 3 (99:1/3): no packet counted yet",
          "1 files set aside in league/bad/"})
        EXPECT_NE(check.output.find(fault), std::string::npos) << fault << "\n" << check.output;
    // Board 2's packet was counted, so check has nothing to say about it.
    EXPECT_EQ(check.output.find("board 2 "), std::string::npos) << check.output;

    e2e::RunResult status = hub.Setup({"league", "status"});
    EXPECT_EQ(status.status, 0);
    time_t now = time(nullptr);
    char month[16];
    // Year and month are enough to show that a date stands in the row, whatever day and time the
    // merge recorded.
    strftime(month, sizeof month, "%Y-%m", localtime(&now));
    EXPECT_NE(status.output.find("99:1/2"), std::string::npos);
    size_t row = status.output.find("    2  99:1/2");
    ASSERT_NE(row, std::string::npos) << status.output;
    // The search is kept to 80 characters from the start of board 2's row, so that a date further
    // down cannot satisfy it.
    EXPECT_NE(status.output.substr(row, 80).find(month), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("never"), std::string::npos) << status.output;
}

}  // namespace

namespace {

// ASAN_OPTIONS that let a sanitized program start under LD_PRELOAD.
std::string AsanOptions() {
    // Options already in the environment are kept in front, separated by a colon: "a=1" gives
    // "a=1:verify_asan_link_order=0". That check would otherwise stop a sanitized program because
    // libfaketime is loaded ahead of the sanitizer's runtime.
    const char* given = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (given != nullptr ? std::string(given) + ":" : "") +
           "verify_asan_link_order=0";
}

// gb53setup in `door`'s folder with the clock at `date` (files' own times
// left as they are).
e2e::RunResult SetupAt(const e2e::Door& door, const std::string& date,
                       const std::vector<std::string>& args) {
    // The variables are set through env, so they reach the one program started and the test itself
    // keeps the real clock. "@" makes the clock start at the date and run on from there.
    std::vector<std::string> all = {
        "/usr/bin/env",      "LD_PRELOAD=" + e2e::StartOptions().faketimeLibrary,
        "FAKETIME=@" + date, "FAKETIME_NO_CACHE=1",
        "NO_FAKE_STAT=1",    AsanOptions(),
        GB53SETUP_PATH};
    // The program's path ends env's list of settings, so whatever is appended here goes to
    // gb53setup as its arguments.
    all.insert(all.end(), args.begin(), args.end());
    return e2e::RunProgram(door.Dir(), all);
}

// Gives a file the date of the pretended day, since file times are not faked for the programs that
// read them. The date is taken as local time.
void WrittenAt(const std::string& path, const std::string& date) {
    struct tm when {};
    strptime(date.c_str(), "%Y-%m-%d %H:%M:%S", &when);
    // Lets mktime work out whether summer time applies on that date; the zero left by the
    // initialiser would claim that it does not.
    when.tm_isdst = -1;
    timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

// A pure hub (a league.cfg and nothing of the door's) and one board, the
// packets carried by hand: January's standings, kept when January closes
// at the hub and when February's reach the board, are shown by `league show
// 2027-01`, the door's "Past Months" page and the past winners' bulletin.
TEST(LeagueHistory, AClosedMonthIsShownAfterTheNextBegins) {
    e2e::Door hub, board;
    board.CreateConfig();
    std::string mail = hub.Dir() + "/mail";
    ASSERT_EQ(board
                  .Setup({"league", "join", "league=GBL", "address=99:1/2", "hub=99:1/1",
                          "outbound=" + mail + "/out2", "inbound=" + mail + "/fromhub",
                          "board=Board Two", "bulletin=" + board.PathOf("league.txt")})
                  .status,
              0);
    // With closeDay=5 January is still open on 20 January and closed by the merge of 10 February,
    // which are the two dates played below.
    ASSERT_EQ(hub.Setup({"league", "join", "league=GBL", "address=99:1/1", "hub=99:1/1",
                         "outbound=" + mail + "/out", "board=Hub", "closeDay=5",
                         "node=2 99:1/2 " + mail + "/box2 Board Two"})
                  .status,
              0);
    // One month at the board and the hub, on `date`.
    auto play = [&](int statsMonth, const std::string& date, const std::vector<Player>& players) {
        // Overwrites the one byte at offset 25, the month of the statistics (1 for January, 2 for
        // February). The length stays the same, so the records after it do not move.
        board.WriteFile("Gibb.USR", PlayerFile(players).replace(25, 1, 1, char(statsMonth)));
        // Has to follow WriteFile, which leaves the file with the real time.
        WrittenAt(board.PathOf("Gibb.USR"), date);
        e2e::RunResult exported = SetupAt(board, date, {"league", "export"});
        ASSERT_EQ(exported.status, 0) << exported.output;
        Carry(board.PathOf("league/out"), mail + "/box2");
        e2e::RunResult merged = SetupAt(hub, date, {"league", "merge"});
        ASSERT_EQ(merged.status, 0) << merged.output;
        Carry(hub.PathOf("league/out"), mail + "/fromhub");
        ASSERT_EQ(SetupAt(board, date, {"league", "import"}).status, 0);
    };
    // Solves of 5, 3 and 1 fix the top three as ANN, BOB and CY, the order the past months page
    // must show later.
    play(1, "2027-01-20 12:00:00",
         {{"ANN", 5, 0, 0}, {"BOB", 3, 0, 0}, {"CY", 1, 0, 0}, {"SYSOP", 0, 0, 0}});
    if (HasFatalFailure()) return;
    EXPECT_EQ(SetupAt(hub, "2027-01-20 12:00:00", {"league", "show", "2027-01"}).status, 1)
        << "January is not over";
    // The new player file holds SYSOP alone, so January's names can come from nowhere but the
    // standings that were kept.
    play(2, "2027-02-10 12:00:00", {{"SYSOP", 2, 0, 0}});
    if (HasFatalFailure()) return;

    // This runs on the real clock: a closed month is read from what the hub has stored.
    e2e::RunResult january = hub.Setup({"league", "show", "2027-01"});
    ASSERT_EQ(january.status, 0) << january.output;
    EXPECT_NE(january.output.find("season 1, January 2027"), std::string::npos) << january.output;
    EXPECT_NE(january.output.find("    1  ANN"), std::string::npos) << january.output;
    // A month with no standings and a month that does not exist are both answered with status 1.
    EXPECT_EQ(hub.Setup({"league", "show", "2026-05"}).status, 1);
    EXPECT_EQ(hub.Setup({"league", "show", "2027-13"}).status, 1);
    EXPECT_NE(hub.Setup({"league", "show"}).output.find("  2027-01  season 1"), std::string::npos);
    EXPECT_FALSE(hub.Exists("gb53.cfg")) << "a pure hub needs no door configuration";
    // The winners' file lies beside the bulletin named at the join: league.txt goes with
    // league-winners.txt.
    std::string winners = board.ReadFile("league-winners.txt");
    EXPECT_NE(winners.find("  January 2027    Board Two"), std::string::npos) << winners;

    e2e::StartOptions options;
    // The door gets the same day as the last round, so that February is the current month and
    // January a past one.
    options.faketime = "@2027-02-10 12:00:00";
    options.env["NO_FAKE_STAT"] = "1";
    board.Start({"gb53.cfg", "/LOCAL", "/S"}, options);
    ASSERT_TRUE(board.PassStartScreens(kConsole)) << board.ScreenText(kConsole);
    ASSERT_TRUE(board.WaitForText(kConsole, "8) League Scores")) << board.ScreenText(kConsole);
    board.SendKeys(kConsole, "8");
    ASSERT_TRUE(board.WaitForText(kConsole, "-Press Any Key - (P)ast Months-"))
        << board.ScreenText(kConsole);
    EXPECT_NE(board.ScreenText(kConsole).find("GBL - February 2027"), std::string::npos);
    board.WaitQuiet(kConsole);
    board.SendKeys(kConsole, "P");
    ASSERT_TRUE(board.WaitForText(kConsole, "P A S T   M O N T H S")) << board.ScreenText(kConsole);
    board.WaitQuiet(kConsole);
    std::string past = board.ScreenText(kConsole);
    // The leading newline ties the match to the start of a screen row, so a shift of the columns
    // would fail the test as well.
    EXPECT_NE(past.find("\n MONTH          CHAMPION BOARD      TOP THREE"), std::string::npos)
        << past;
    EXPECT_NE(past.find("\n January 2027   Board Two           #1 ANN        #2 BOB        #3 CY"),
              std::string::npos)
        << past;
    EXPECT_EQ(past.find("February"), std::string::npos) << "not over yet\n" << past;
    board.SendKeys(kConsole, "\r");
    ASSERT_TRUE(board.WaitForText(kConsole, "Enter Choice:"));
    board.WaitQuiet(kConsole);
    board.SendKeys(kConsole, "7");
    ASSERT_TRUE(board.WaitForText(kConsole, "Return To BBS"));
    board.SendKeys(kConsole, "Y");
    EXPECT_EQ(board.WaitExit(), 8);

    // A new season at the board: no row of the old is shown, its months are kept.
    ASSERT_EQ(board.Setup({"league", "join", "season=2"}).status, 0);
    ASSERT_EQ(SetupAt(board, "2027-03-02 12:00:00", {"league", "import"}).status, 0);
    e2e::RunResult shown = board.Setup({"league", "show"});
    EXPECT_NE(shown.output.find("season 2: no standings installed yet"), std::string::npos)
        << shown.output;
    EXPECT_EQ(shown.output.find("SYSOP"), std::string::npos) << shown.output;
    // Latest month first, and both still under season 1, in which they were played. February is
    // listed too, being over by the date of the import.
    EXPECT_NE(shown.output.find("  2027-02  season 1\n  2027-01  season 1"), std::string::npos)
        << shown.output;
}

}  // namespace
