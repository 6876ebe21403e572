// What the door does when its files fail it, end to end: a full disk, a
// read-only player file, a lock manager that refuses, a FIFO where a file
// should be, a signal during a lock wait; and, under strace, that every
// rename over a shared file is synced before and after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;

std::string PlayerFile(const std::vector<std::string>& names, int32_t statsMonthShift = 0) {
    std::string bytes = e2e::PlayerFileHead();
    if (statsMonthShift != 0) bytes[25] = static_cast<char>((bytes[25] % 12) + 1);
    for (const std::string& name : names)
        bytes += fixtures::Bytes(fixtures::NewPlayer(name.c_str()));
    return bytes;
}

// Every name and its bytes in a folder (not descending).
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        if (entry.is_regular_file()) bytes << in.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A mount over `target` for one test, taken down before the harness removes
// its folder (declare it after the Door).
class Mount {
  public:
    bool Tmpfs(const std::string& target, const std::string& options) {
        if (mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
        target_ = target;
        return true;
    }
    // `file` bound over itself and made read-only.
    bool ReadOnlyFile(const std::string& file) {
        if (mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        target_ = file;
        return mount(nullptr, file.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
               0;
    }
    ~Mount() {
        if (!target_.empty()) umount2(target_.c_str(), MNT_DETACH);
    }

  private:
    std::string target_;
};

// Fills the file system holding `dir` until a write fails.
void FillDisk(const std::string& dir) {
    int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
}

class Saves : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
        log_ = logDir_.PathOf("gb53.log");
    }
    void Configure(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> fields = {"puzzleCount=2", "logPath=" + log_};
        fields.insert(fields.end(), extra.begin(), extra.end());
        door_.CreateConfig(fields);
    }
    void Press(const std::string& keys, const std::string& expected) {
        if (HasFatalFailure()) return;
        door_.SendKeys(kConsole, keys);
        ASSERT_TRUE(door_.WaitForText(kConsole, expected)) << keys << "\n" << Screen();
        door_.WaitQuiet(kConsole, 150);
    }
    void Guess(const std::string& letters, const std::string& expected) {
        if (HasFatalFailure()) return;
        for (size_t i = 0; i + 1 < letters.size(); i++) {
            door_.SendKeys(kConsole, letters.substr(i, 1));
            door_.WaitQuiet(kConsole, 80);
        }
        Press(letters.substr(letters.size() - 1), expected);
    }
    void Leave() {
        Press("7", "Return To BBS");
        door_.SendKeys(kConsole, "Y");
        EXPECT_EQ(door_.WaitExit(), 8);
    }
    std::string Screen() {
        return door_.ScreenText(kConsole);
    }
    std::string Log() const {
        return ReadAll(log_);
    }
    // Temporaries of a replace left in the work dir.
    std::vector<std::string> Strays() const {
        std::vector<std::string> found;
        for (const auto& [name, bytes] : Snapshot(door_.Dir()))
            if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") found.push_back(name);
        return found;
    }

    fixtures::TempDir logDir_{false};
    std::string log_;
    e2e::Door door_;
    Mount mount_;
};

// A winner's puzzle that a full disk refuses: no "Good Job!", one line
// saying so, the slot keeps its puzzle and champion, the log names the file
// and the error, and nothing half written is left.
TEST_F(Saves, AFullDiskKeepsTheSlotAndSaysSo) {
    ASSERT_TRUE(mount_.Tmpfs(door_.Dir(), "size=2m"));
    Configure();
    door_.WriteFile("Gibb.USR", PlayerFile({"ALPHA", "SYSOP"}));
    fixtures::SlotLines slot;
    slot.puzzle = "HELLO WORLD";
    slot.champion = "ALPHA";
    door_.WriteFile("champ1", slot.Bytes());
    door_.Start({"gb53.cfg", "/LOCAL", "/S"});
    ASSERT_TRUE(door_.PassStartScreens(kConsole)) << Screen();
    Press("6", "ENTER=Puzzle #1");
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Guess Letter:");
    Guess("HELOWRD", "Congratulations, you solved it!");
    Press("\r", "Enter an acceptable puzzle now");
    Press("a new puzzle\r", "Is this correct [Y,N]?");
    FillDisk(door_.Dir());
    Press("Y", "Puzzle #1: NOT saved (No space left on device)");
    EXPECT_EQ(Screen().find("Good Job!"), std::string::npos) << Screen();
    std::vector<std::string> lines = e2e::CrLfLines(door_.ReadFile("champ1"));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[2], "HELLO WORLD");
    EXPECT_EQ(lines[3], "ALPHA");
    EXPECT_NE(Log().find("Could not write champ1: No space left on device"), std::string::npos)
        << Log();
    EXPECT_TRUE(Strays().empty());
    Press("\r", "ENTER=Puzzle #2");
    Press("Q", "Enter Choice:");
    Leave();
}

// The first call on a full disk: the caller hears his record cannot be
// kept, and no empty Gibb.USR is left behind.
TEST_F(Saves, AFirstCallOnAFullDiskLeavesNoEmptyPlayerFile) {
    ASSERT_TRUE(mount_.Tmpfs(door_.Dir(), "size=1m"));
    Configure();
    door_.WriteFile("Gibb.LCK", "");
    FillDisk(door_.Dir());
    door_.Start({"gb53.cfg", "/LOCAL", "/S"});
    ASSERT_TRUE(door_.WaitForText(kConsole, "Your record: NOT saved (No space left on device)"))
        << Screen();
    EXPECT_FALSE(door_.Exists("Gibb.USR"));
    EXPECT_TRUE(Strays().empty());
    EXPECT_NE(Log().find("Could not write Gibb.USR: No space left on device"), std::string::npos)
        << Log();
    ASSERT_TRUE(door_.PassStartScreens(kConsole)) << Screen();
    Leave();
    EXPECT_FALSE(door_.Exists("Gibb.USR"));
}

// A player file the door may not write: said at the start, logged, and the
// file left exactly as it was.
TEST_F(Saves, AReadOnlyPlayerFileIsToldAndLeftAlone) {
    Configure();
    std::string before = PlayerFile({"ALPHA", "SYSOP"});
    door_.WriteFile("Gibb.USR", before);
    ASSERT_TRUE(mount_.ReadOnlyFile(door_.PathOf("Gibb.USR")));
    door_.Start({"gb53.cfg", "/LOCAL", "/S"});
    ASSERT_TRUE(door_.WaitForText(kConsole, "Your record: NOT saved (Read-only file system)"))
        << Screen();
    ASSERT_TRUE(door_.PassStartScreens(kConsole)) << Screen();
    Leave();
    EXPECT_EQ(door_.ReadFile("Gibb.USR"), before);
    EXPECT_NE(Log().find("Could not write Gibb.USR: Read-only file system"), std::string::npos)
        << Log();
}

// Every byte lock refused (ENOLCK, as with a lock manager out of reach):
// the door stops at start-up with exit 1, saying so on the console and in
// the log, and creates or changes nothing in its folder.
TEST_F(Saves, LocksThatFailStopTheDoorBeforeItWrites) {
    Configure();
    door_.WriteFile("Gibb.USR", PlayerFile({"SYSOP"}));
    std::map<std::string, std::string> before = Snapshot(door_.Dir());
    e2e::StartOptions options;
    options.env["LD_PRELOAD"] = ENOLCK_SHIM_PATH;
    options.env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
    door_.Start({"gb53.cfg", "/LOCAL", "/S"}, options);
    EXPECT_TRUE(door_.WaitForText(kConsole, "File Locking Fails In")) << Screen();
    EXPECT_TRUE(door_.WaitForText(kConsole, "No locks available")) << Screen();
    EXPECT_EQ(door_.WaitExit(), 1);
    EXPECT_EQ(Snapshot(door_.Dir()), before);
    EXPECT_NE(Log().find("File Locking Fails In " + door_.Dir().substr(0, 40)), std::string::npos)
        << Log() << Screen();
}

// Locks that fail in the middle of a call: nothing they guard is written
// (the bulletins neither), the log says why, no other node is blamed, and
// the call ends with exit 1.
TEST_F(Saves, ALockThatFailsLaterEndsTheCallWritingNothing) {
    Configure({"bulletinPath=bull.txt", "ansiBulletinPath=bull.ans"});
    door_.WriteFile("Gibb.USR", PlayerFile({"ALPHA", "SYSOP"}));
    fixtures::SlotLines slot;
    slot.puzzle = "HELLO WORLD";
    door_.WriteFile("champ1", slot.Bytes());
    std::string trigger = logDir_.PathOf("no-locks");
    e2e::StartOptions options;
    options.env["LD_PRELOAD"] = ENOLCK_SHIM_PATH;
    options.env["ENOLCK_WHEN"] = trigger;
    options.env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
    door_.Start({"gb53.cfg", "/LOCAL", "/S", "/TEST"}, options);
    ASSERT_TRUE(door_.PassStartScreens(kConsole)) << Screen();
    Press("6", "ENTER=Puzzle #1");
    std::map<std::string, std::string> before = Snapshot(door_.Dir());
    std::ofstream(trigger).put('x');
    door_.SendKeys(kConsole, "\r");
    EXPECT_EQ(door_.WaitExit(), 1);
    EXPECT_NE(door_.Out().find("The game's files cannot be locked."), std::string::npos);
    EXPECT_EQ(door_.Out().find("LOCKED"), std::string::npos) << door_.Out();
    std::map<std::string, std::string> after = Snapshot(door_.Dir());
    before.erase("OUT.");  // the caller's stream, kept by /TEST
    after.erase("OUT.");
    EXPECT_EQ(after, before);
    EXPECT_NE(Log().find("Locking Gibb.LCK failed (No locks available): call ended."),
              std::string::npos)
        << Log();
}

// A FIFO for the drop file or the configuration ends the call at once with
// the usual start-up error (an open would wait for a writer for ever).
TEST_F(Saves, AFifoForADropFileOrConfigurationEndsTheStartAtOnce) {
    struct Case {
        const char* fifo;
        const char* error;
    };
    Configure({"bbsType=4", "dropFilePath=" + door_.PathOf("DOOR.SYS")});
    for (const Case& c : {Case{"DOOR.SYS", "Unable To Find Door Info File!"},
                          Case{"fifo.cfg", "Invalid Config File."}}) {
        SCOPED_TRACE(c.fifo);
        std::filesystem::remove(door_.PathOf(c.fifo));
        ASSERT_EQ(mkfifo(door_.PathOf(c.fifo).c_str(), 0644), 0);
        auto start = std::chrono::steady_clock::now();
        door_.Start({std::strcmp(c.fifo, "fifo.cfg") == 0 ? "fifo.cfg" : "gb53.cfg"});
        while (door_.Running() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
            usleep(5000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(door_.WaitExit(3000), 1);
        EXPECT_TRUE(door_.WaitForText(kConsole, c.error, 500)) << Screen();
        std::filesystem::remove(door_.PathOf(c.fifo));
    }
    EXPECT_NE(Log().find("DOOR.SYS is a FIFO, not a file."), std::string::npos) << Log();
}

// A hang-up or terminate signal while the door waits for another node's
// lock (blocked in the lock call) ends the call within a second.
TEST_F(Saves, AHangupOrTerminateSignalEndsALockWait) {
    Configure();
    door_.WriteFile("Gibb.USR", PlayerFile({"SYSOP"}));
    int fd = open(door_.PathOf("Gibb.LCK").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    struct flock hold {};
    hold.l_type = F_WRLCK;
    hold.l_start = 0;  // the player file's byte
    hold.l_len = 1;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &hold), 0);
    for (int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        door_.Start({"gb53.cfg", "/LOCAL", "/S"});
        door_.WaitQuiet(kConsole, 500);
        ASSERT_TRUE(door_.Running());
        auto start = std::chrono::steady_clock::now();
        door_.Signal(signal);
        while (door_.Running() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
            usleep(5000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_NE(door_.WaitExit(3000), -1);
    }
    close(fd);
}

// strace of calls that save: every rename over a file of the work dir must
// follow an fsync of the renamed file and be followed by an fsync of the
// folder before the next rename, and the door must not hold the file it
// renames over open.
class SyncTrace {
  public:
    explicit SyncTrace(const std::string& path) {
        std::ifstream in(path);
        std::string line;
        static const std::regex kOpen(
            R"re(^\d+ +openat\(AT_FDCWD, "([^"]*)", ([^,)]*).*\) = (\d+)$)re");
        static const std::regex kClose(R"re(^\d+ +close\((\d+)\) += 0$)re");
        static const std::regex kSync(R"re(^\d+ +f(?:data)?sync\((\d+)\) += 0$)re");
        static const std::regex kRename(
            R"re(^\d+ +rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)".*\) = 0$)re");
        std::map<int, std::string> open;
        std::smatch m;
        while (std::getline(in, line)) {
            if (std::regex_match(line, m, kOpen)) {
                open[std::stoi(m[3])] = m[1];
            } else if (std::regex_match(line, m, kClose)) {
                open.erase(std::stoi(m[1]));
            } else if (std::regex_match(line, m, kSync)) {
                events_.push_back({'s', open[std::stoi(m[1])], ""});
            } else if (std::regex_match(line, m, kRename)) {
                bool targetOpen = false;
                for (const auto& [fd, name] : open)
                    if (name == m[2]) targetOpen = true;
                events_.push_back({'r', m[1], m[2], targetOpen});
            }
        }
    }
    // The renamed files, each with what is wrong with its rename ("" when right).
    std::vector<std::pair<std::string, std::string>> Renames() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (size_t i = 0; i < events_.size(); i++) {
            const Event& e = events_[i];
            if (e.kind != 'r') continue;
            bool before = false;
            for (size_t j = i; j-- > 0 && events_[j].kind != 'r';)
                if (events_[j].path == e.path) before = true;
            bool after = false;
            for (size_t j = i + 1; j < events_.size() && events_[j].kind != 'r'; j++)
                if (events_[j].path == ".") after = true;
            std::string wrong = before ? "" : "no fsync of " + e.path + " before; ";
            if (!after) wrong += "no fsync of its folder after; ";
            if (e.targetOpen) wrong += "renamed over while open";
            out.push_back({e.target, wrong});
        }
        return out;
    }

  private:
    struct Event {
        char kind;
        std::string path;
        std::string target;
        bool targetOpen = false;  // some network file systems refuse that rename
    };
    std::vector<Event> events_;
};

TEST_F(Saves, EveryRenameIsSyncedBeforeAndAfter) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    Configure();
    fixtures::SlotLines lost;
    lost.puzzle = "QUIZ";
    lost.minLetters = "4";
    door_.WriteFile("champ1", lost.Bytes());
    fixtures::SlotLines won;
    won.puzzle = "HELLO WORLD";
    door_.WriteFile("champ2", won.Bytes());
    std::string trace = logDir_.PathOf("trace");
    auto traced = [&](const std::string& run) {
        e2e::StartOptions options;
        options.program = "/usr/bin/strace";
        std::vector<std::string> args = {
            "-f",
            "-o",
            trace + "." + run,
            "-e",
            "trace=openat,close,fsync,fdatasync,rename,renameat,renameat2",
            GB53_PATH,
            "gb53.cfg",
            "/LOCAL",
            "/S"};
        door_.Start(args, options);
    };
    std::set<std::string> renamed;
    auto check = [&](const std::string& run) {
        for (const auto& [target, wrong] : SyncTrace(trace + "." + run).Renames()) {
            EXPECT_EQ(wrong, "") << run << ": " << target;
            renamed.insert(run + ":" + target);
        }
    };

    // A first call (no Gibb.USR), a lost play on slot 1, a saved puzzle on slot 2.
    traced("first");
    ASSERT_TRUE(door_.PassStartScreens(kConsole)) << Screen();
    Press("6", "ENTER=Puzzle #1");
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Guess Letter:");
    Guess("ABCDEF", "Press RETURN");
    Press("\r", "ENTER=Puzzle #2");
    Press("\r", "Press RETURN - Q To Quit");
    Press("\r", "Guess Letter:");
    Guess("HELOWRD", "Congratulations, you solved it!");
    Press("\r", "Enter an acceptable puzzle now");
    Press("a new puzzle\r", "Is this correct [Y,N]?");
    Press("Y", "Good Job!");
    Press("\r", "ENTER=Puzzle #");
    Press("Q", "Enter Choice:");
    Leave();
    check("first");

    // A new month's call: last month's file is reset.
    std::string file = door_.ReadFile("Gibb.USR");
    file[25] = static_cast<char>((file[25] + 10) % 12 + 1);
    door_.WriteFile("Gibb.USR", file);
    traced("month");
    ASSERT_TRUE(door_.PassStartScreens(kConsole)) << Screen();
    Leave();
    check("month");

    for (const char* expected :
         {"first:Gibb.USR", "first:champ1", "first:champ2", "month:Gibb.USR"})
        EXPECT_TRUE(renamed.count(expected)) << expected;
}

}  // namespace
