// The sysop at a node from any terminal: the node's socket, `gb53setup nodes`
// and `gb53setup watch` (the node's screen and keys), who may connect, and
// that no watcher ever slows the node or changes what the caller gets.
#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/fixtures.h"
#include "tests/two_clients_mount.h"

namespace {

using e2e::kCaller;
using e2e::kConsole;
using e2e::Key;
using e2e::Terminal;

// BOB SMITH on the door's standard input, no console: a headless node, at
// its main menu.
void StartHeadlessNode(e2e::Door* door, int minutes, e2e::StartOptions options) {
    // The config and the drop file must both be in the working folder before Start, since the door
    // is given only the config's name and finds the caller through the drop file named there.
    door->CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF", "logPath=gb53.log"});
    door->WriteFile("DORINFO1.DEF", e2e::Dorinfo(true, minutes));
    // The options come in by value: what the caller set, such as a fake clock, is kept, and these
    // three settings are forced on the copy.
    options.callerLine = true;
    options.callerOnStdin = true;
    options.console = false;
    door->Start({"gb53.cfg", "/TEST"}, options);
    // A failed ASSERT leaves only this helper. The test that called it carries on with its next
    // statement, so a start that went wrong shows up as this failure first and others after it.
    ASSERT_TRUE(door->PassStartScreens(kCaller)) << door->ScreenText(kCaller);
}

// nodes/<host>.<tag>.<pid>.sock, found by its pid.
std::string SocketOf(const e2e::Door& door) {
    // The leading dot matters: for pid 234 the tail is ".234.sock", which the socket of pid 1234
    // does not end in.
    std::string tail = "." + std::to_string(door.Pid()) + ".sock";
    // Two hundred tries with 10 ms between them give the node about two seconds to make its
    // socket.
    for (int i = 0; i < 200; i++) {
        std::error_code error;
        // With the error code the iterator does not throw when the folder is not there yet; it is
        // simply at its end, and the loop tries again.
        for (const auto& entry : std::filesystem::directory_iterator(door.PathOf("nodes"), error)) {
            std::string name = entry.path().filename().string();
            // The name must be longer than the tail, so that something stands before the dot and
            // the start position of the comparison cannot wrap below zero.
            if (name.size() > tail.size() &&
                name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
                return "nodes/" + name;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Nothing was found: the result is a name like "nodes/?.1234.sock" rather than an empty
    // string, so a later Exists or connect fails on a path that tells the reader which pid was
    // looked for.
    return "nodes/?" + tail;
}

// The fixture of the watch tests. Its helpers work on the one door_, which is new for each test
// and has to be started before SocketName or Watcher is called, because both use its pid.
class Watch : public ::testing::Test {
  protected:
    // BOB SMITH on the door's standard input, no console: a headless node.
    void StartHeadless() {
        // The sixty minutes are what the time-key test counts from when it expects 79 after two
        // presses.
        StartHeadlessNode(&door_, 60, e2e::StartOptions());
    }
    std::string SocketName() {
        return SocketOf(door_);
    }
    std::unique_ptr<Terminal> Watcher(int rows = 25, int cols = 80,
                                      const std::string& term = "xterm-256color") {
        // The watch runs in the door's own folder, where it finds the nodes folder, and names the
        // node by pid. The test owns the result and can hold several watches of one node at once.
        return std::make_unique<Terminal>(
            door_.Dir(),
            std::vector<std::string>{GB53SETUP_PATH, "watch", std::to_string(door_.Pid())}, rows,
            cols, term);
    }
    std::string Keys(Key key) {
        // A watch is a plain Terminal that is sent bytes, so the byte sequence of a special key is
        // asked of the door's harness and then passed to SendKeys.
        return door_.KeySequence(key);
    }
    // Being a member, the door outlives the watches a test holds in local variables.
    e2e::Door door_;
};

// Every cell of two screens, character and colours.
void ExpectSameScreen(const std::function<e2e::Cell(int, int)>& a,
                      const std::function<e2e::Cell(int, int)>& b) {
    // The cells are fetched one at a time, so both screens have to be still before the call; the
    // tests wait for quiet on both sides first. Taking functions instead of terminals lets a test
    // compare a console with a watch, or alter a cell on the way.
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            e2e::Cell x = a(row, column);
            e2e::Cell y = b(row, column);
            // ASSERT stops at the first cell that differs, which keeps one shifted screen from
            // printing up to 2000 failures.
            ASSERT_TRUE(x.ch == y.ch && x.fg == y.fg && x.bg == y.bg && x.blink == y.blink)
                << "row " << row << " column " << column << ": '" << x.ch << "' " << x.fg << "/"
                << x.bg << " against '" << y.ch << "' " << y.fg << "/" << y.bg;
        }
    }
}

// A client of the node's socket speaking raw bytes; -1 with errno.
int ConnectTo(const std::string& path) {
    // Close-on-exec keeps the descriptor out of the programs a test starts meanwhile. A copy held
    // there would keep the connection open after the test had closed its own.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path longer than the fixed array is cut and still ends in a null, so the array is not
    // overrun.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // close() may set errno itself, so the reason connect failed is put aside and restored:
        // ConnectAsNobody tells EACCES from the rest by it.
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The frame asking to watch: no payload, version 1, type 'W'.
const std::string kWatchFrame("\0\0\1W", 4);

// Everything the node sends within `ms`, or until it hangs up (`closed`).
std::string ReadFor(int fd, int ms, bool* closed) {
    std::string got;
    *closed = false;
    // The steady clock is used so that a change of the system time cannot stretch or cut the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        struct pollfd wait = {fd, POLLIN, 0};
        // Waiting in slices of 50 ms brings the loop back to its deadline, so it overruns `ms` by
        // little more than one slice even when nothing arrives.
        if (poll(&wait, 1, 50) <= 0) continue;
        char buffer[65536];
        ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero is an orderly end and a negative result an error such as a reset; both count as the
        // node having hung up.
        if (n <= 0) {
            *closed = true;
            break;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
    // Bytes that came before a hang-up are still returned. An empty string with `closed` false
    // means the node was silent but kept the connection.
    return got;
}

TEST_F(Watch, HeadlessNodeIsListedWatchedChattedWithAndSentBack) {
    StartHeadless();
    ASSERT_TRUE(door_.Exists(SocketName()));
    struct stat st {};
    ASSERT_EQ(stat(door_.PathOf(SocketName()).c_str(), &st), 0);
    // The mask drops the file-type bits, leaving the permissions: read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    e2e::RunResult list = door_.Setup({"nodes"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.output.find("BOB SMITH"), std::string::npos) << list.output;
    // The status column says where the caller is; the same list is asked for again below once the
    // chat is open, and must then say "chat".
    EXPECT_NE(list.output.find("menu"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find(std::to_string(door_.Pid())), std::string::npos) << list.output;

    // Taken before the first watch connects, so that the comparison after attaching shows even a
    // single byte sent to the caller on its account.
    std::string callerBefore = door_.RawOutput(kCaller);
    auto first = Watcher();
    ASSERT_TRUE(first->WaitForText("Enter Choice:")) << first->ScreenText();
    ASSERT_TRUE(first->WaitForTextAt(23, 2, "BOB SMITH")) << first->ScreenText();
    ASSERT_TRUE(first->WaitForText("F1 - SysOp Functions")) << first->ScreenText();
    // The watch's own key to leave is on the credit line.
    EXPECT_NE(first->RowText(24).find("Ctrl-] - Detach"), std::string::npos) << first->RowText(24);
    // Attaching sent the caller nothing.
    EXPECT_EQ(door_.RawOutput(kCaller), callerBefore);

    // F1 shows the sysop's key summary on the node's screen: on the watch,
    // the watch's keys, Ctrl-] in the place of F5.
    first->SendKeys(Keys(Key::F1));
    ASSERT_TRUE(first->WaitForText("F10-Chat Mode")) << first->ScreenText();
    EXPECT_NE(first->RowText(24).find("Ctrl-]-Detach     F8-Force To BBS"), std::string::npos)
        << first->RowText(24);
    EXPECT_EQ(first->ScreenText().find("F5"), std::string::npos) << first->ScreenText();

    // A second watcher sees the same screen.
    auto second = Watcher();
    ASSERT_TRUE(second->WaitForText("Enter Choice:")) << second->ScreenText();
    // No key is sent to dismiss the summary: it has to leave the node's screen by itself, and
    // eight seconds are allowed for that.
    ASSERT_TRUE(first->WaitForTextGone("F10-Chat Mode", 8000));
    ASSERT_TRUE(second->WaitForTextGone("F10-Chat Mode", 8000));
    // The two watches receive their updates separately, so both must be quiet before the
    // comparison; otherwise one could be a row ahead of the other.
    first->WaitQuiet(300);
    second->WaitQuiet(300);
    ExpectSameScreen([&](int r, int c) { return first->CellAt(r, c); },
                     [&](int r, int c) { return second->CellAt(r, c); });

    // A time key: the caller's next prompt has more minutes.
    first->SendKeys(Keys(Key::CtrlRight));
    first->SendKeys(Keys(Key::CtrlRight));
    // Sixty minutes and two presses of ten make eighty, and with the first minute already running
    // the clock reads 79 and some seconds. Column 72 of the status line is where the minutes
    // start.
    ASSERT_TRUE(first->WaitForTextAt(23, 72, "79:")) << first->RowText(23);
    // The prompt already on the caller's screen keeps its old number, so Enter is needed to have a
    // new one drawn with the added time.
    door_.SendKeys(kCaller, "\r");
    EXPECT_TRUE(door_.WaitForText(kCaller, "(79 Min Left)")) << door_.ScreenText(kCaller);

    // F10: chat both ways; Esc ends it.
    first->SendKeys(Keys(Key::F10));
    // The chat must be open on both sides before anything is typed, or the letters would be read
    // as menu choices.
    ASSERT_TRUE(door_.WaitForText(kCaller, ">Chat Mode Engaged...")) << door_.ScreenText(kCaller);
    ASSERT_TRUE(first->WaitForText(">Chat Mode Engaged...")) << first->ScreenText();
    EXPECT_NE(door_.Setup({"nodes"}).output.find("chat"), std::string::npos);
    first->SendKeys("hello bob");
    ASSERT_TRUE(door_.WaitForText(kCaller, "hello bob")) << door_.ScreenText(kCaller);
    door_.SendKeys(kCaller, "hi sysop");
    ASSERT_TRUE(first->WaitForText("hi sysop")) << first->ScreenText();
    ASSERT_TRUE(second->WaitForText("hi sysop")) << second->ScreenText();
    // F5 is refused from a watch: no shell, the chat goes on, and the
    // watch's bottom row says why.
    first->SendKeys(Keys(Key::F5));
    ASSERT_TRUE(first->WaitForTextAt(24, 2, "F5 refused: the shell needs the node's own terminal"))
        << first->RowText(24);
    EXPECT_NE(first->RowText(24).find("Ctrl-] detaches"), std::string::npos);
    // The first watch has already shown the refusal at this point, so its absence here means the
    // message went to the watch that pressed the key and not onto the shared screen.
    EXPECT_EQ(second->RowText(24).find("F5 refused"), std::string::npos);
    // The chat was opened by the first watch and is ended by the second: the node takes keys from
    // either, with no owner of the chat.
    second->SendKeys(Keys(Key::Esc));
    ASSERT_TRUE(door_.WaitForText(kCaller, "Chat Mode Was Active")) << door_.ScreenText(kCaller);
    // This text on the caller's screen would mean that F5 had opened the shell after all.
    EXPECT_EQ(door_.ScreenText(kCaller).find("SysOp Using System"), std::string::npos);

    // Detaching leaves the call going.
    first->SendKeys("\x1d");
    // The byte just sent, 0x1d, is what a terminal gives for Ctrl-]. The watch ends with status 0
    // while the door runs on.
    EXPECT_EQ(first->WaitExit(), 0);
    ASSERT_TRUE(door_.WaitForText(kCaller, "Enter Choice:"));
    door_.WaitQuiet(kCaller);
    EXPECT_TRUE(door_.Running());
    // Enter has the menu drawn again, which shows that the remaining watch is still served after
    // the other one left.
    door_.SendKeys(kCaller, "\r");
    ASSERT_TRUE(second->WaitForText("Enter Choice:"));

    // F8 from the watch sends the caller back.
    second->SendKeys(Keys(Key::F8));
    ASSERT_TRUE(door_.WaitForText(kCaller, "Sorry, SysOp is returning you to BBS."));
    EXPECT_EQ(door_.WaitExit(), 0);
    // The second watch is not told to leave: the end of the node ends it, and that counts as a
    // normal exit.
    EXPECT_EQ(second->WaitExit(), 0);
    EXPECT_FALSE(door_.Exists(SocketName()));
    std::string log = door_.ReadFile("gb53.log");
    EXPECT_NE(log.find("SysOp Returned Caller To BBS (F8)!"), std::string::npos) << log;
}

// A node started from DOOR32.SYS is found by the node number in it.
TEST_F(Watch, NodeOfADoor32FileIsWatchedByItsNodeNumber) {
    door_.CreateConfig({"bbsType=8", "dropFilePath=door32.sys"});
    // The eleventh and last line, 3, is the node number, and it is the one the list and the watch
    // command are checked against.
    door_.WriteFile("door32.sys", "2\n-1\n38400\nMy BBS\n1\nJane Caller\nJaybird\n30\n60\n1\n3\n");
    e2e::StartOptions options;
    options.callerLine = true;
    options.callerOnStdin = true;
    options.console = false;
    door_.Start({"gb53.cfg"}, options);
    ASSERT_TRUE(door_.PassStartScreens(kCaller)) << door_.ScreenText(kCaller);
    e2e::RunResult list = door_.Setup({"nodes"});
    std::istringstream lines(list.output);
    std::string line, pid, node;
    // The loop goes on until the first word of a line is the door's pid; `node` then holds the
    // second word of that same line. One more line may be read before the condition stops the
    // loop, but it is not parsed, so `node` stays as it was.
    while (std::getline(lines, line) && pid != std::to_string(door_.Pid()))
        std::istringstream(line) >> pid >> node;
    EXPECT_EQ(node, "3") << list.output;
    Terminal watcher(door_.Dir(), {GB53SETUP_PATH, "watch", "3"});
    EXPECT_TRUE(watcher.WaitForText("Enter Choice:")) << watcher.ScreenText();
    // No node has the number 4, and the command must say so and fail instead of attaching to the
    // one node that runs.
    e2e::RunResult none = door_.Setup({"watch", "4"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("no running node 4"), std::string::npos) << none.output;
}

TEST_F(Watch, WatcherAndConsoleShowOneScreenAndTakeKeysFromEither) {
    door_.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF"});
    door_.WriteFile("DORINFO1.DEF", e2e::Dorinfo(true, 60));
    e2e::StartOptions options;
    // The console is left on here, unlike in the headless tests, so the node has a screen and keys
    // of its own beside those of the watches.
    options.callerLine = true;
    door_.Start({"gb53.cfg"}, options);
    ASSERT_TRUE(door_.PassStartScreens(kCaller));
    auto watcher = Watcher();
    // A terminal smaller than the screen, without colours, shows what fits.
    auto small = Watcher(20, 60, "vt100");
    ASSERT_TRUE(watcher->WaitForText("Enter Choice:")) << watcher->ScreenText();
    ASSERT_TRUE(small->WaitForText("Enter Choice:")) << small->ScreenText();

    door_.SendKey(kConsole, Key::F1);
    ASSERT_TRUE(watcher->WaitForText("F10-Chat Mode")) << watcher->ScreenText();
    // Both screens must have finished drawing the key summary before they are compared cell by
    // cell.
    watcher->WaitQuiet(300);
    door_.WaitQuiet(kConsole, 300);
    // The same screen, but for the watch's own key in the help line.
    auto asConsole = [&](int r, int c) {
        e2e::Cell cell = watcher->CellAt(r, c);
        // Columns 3 to 17 of the bottom row are the fifteen characters in which the two differ.
        // The console's "F5-Shell To Dos" is put in place of the watch's text, and only the
        // character is changed, so the colours of those cells are still compared.
        if (r == 24 && c >= 3 && c < 18) cell.ch = static_cast<uint8_t>("F5-Shell To Dos"[c - 3]);
        return cell;
    };
    // The watch's own text is checked here because asConsole covers it up in the comparison that
    // follows.
    EXPECT_EQ(watcher->RowText(24).substr(3, 15), "Ctrl-]-Detach  ");
    ExpectSameScreen([&](int r, int c) { return door_.CellAt(kConsole, r, c); }, asConsole);
    // The cursor is not part of the cells, so ExpectSameScreen would miss one left in the wrong
    // place.
    int row = 0, column = 0, watchedRow = 0, watchedColumn = 0;
    door_.CursorAt(kConsole, &row, &column);
    watcher->CursorAt(&watchedRow, &watchedColumn);
    EXPECT_EQ(watchedRow, row);
    EXPECT_EQ(watchedColumn, column);
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(small->RowText(r), door_.RowText(kConsole, r).substr(0, 60)) << "row " << r;

    // The chat opened from the watch, typed on both, ended on the console.
    watcher->SendKeys(Keys(Key::F10));
    ASSERT_TRUE(door_.WaitForText(kCaller, ">Chat Mode Engaged...")) << door_.ScreenText(kCaller);
    watcher->SendKeys("from the watch ");
    // The first half must have reached the caller before the console types, or the two halves
    // could mix and the joined line expected below would not appear.
    ASSERT_TRUE(door_.WaitForText(kCaller, "from the watch")) << door_.ScreenText(kCaller);
    door_.SendKeys(kConsole, "and the console");
    ASSERT_TRUE(watcher->WaitForText("from the watch and the console")) << watcher->ScreenText();
    door_.SendKey(kConsole, Key::Esc);
    ASSERT_TRUE(watcher->WaitForText("Chat Mode Was Active")) << watcher->ScreenText();
}

// As another user (nobody) in a child: what connecting and asking to watch
// got. 0 refused by the socket's mode, 1 hung up on without a byte, 2 sent
// something, 3 could not become nobody.
int ConnectAsNobody(const std::string& folder, const std::string& name) {
    pid_t child = fork();
    if (child == 0) {
        // The order counts: root enters the folder first, because nobody may not be able to pass
        // through the directories above it, and the group is changed before the user, because
        // after setuid the process no longer has the right to do it.
        if (chdir(folder.c_str()) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        int fd = ConnectTo(name);
        // Only EACCES means refused by the mode. Any other failure to connect gives 4, and three
        // seconds without an answer give 5, so neither passes for a refusal.
        if (fd < 0) _exit(errno == EACCES ? 0 : 4);
        // Hung up on before the request could go: refused as well.
        if (send(fd, "\0\0\1W", 4, MSG_NOSIGNAL) != 4) _exit(1);
        // No allocation in the child of a threaded process: one poll, one read.
        struct pollfd wait = {fd, POLLIN, 0};
        char byte;
        if (poll(&wait, 1, 3000) != 1) _exit(5);
        // _exit leaves without running exit handlers or flushing buffers that belong to the
        // parent's test run.
        _exit(read(fd, &byte, 1) <= 0 ? 1 : 2);  // end of file, or reset
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal gives -1, which matches none of the expected results.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Watch, AnotherUserIsRefusedAndSeesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    StartHeadless();
    std::string folder = door_.PathOf("nodes");
    // Dropping the six characters of "nodes/" leaves the bare file name, which the child uses from
    // inside the folder.
    std::string name = SocketOf(door_).substr(6);
    EXPECT_EQ(ConnectAsNobody(folder, name), 0) << "the socket's mode lets nobody in";
    // Even with the mode opened up, the node checks who connected.
    ASSERT_EQ(chmod((folder + "/" + name).c_str(), 0666), 0);
    // The connection itself now succeeds, so the 1 shows the node hanging up without having sent a
    // byte of the screen.
    EXPECT_EQ(ConnectAsNobody(folder, name), 1);
    std::string log = door_.ReadFile("gb53.log");
    EXPECT_NE(log.find("\t\t\tRefused a watch from uid 65534"), std::string::npos) << log;
    // The door's own user still gets in.
    auto watcher = Watcher();
    // The refusal must not have cost the node its socket or its readiness to serve its own user.
    EXPECT_TRUE(watcher->WaitForText("Enter Choice:")) << watcher->ScreenText();
}

// gb53setup run as nobody in `dir`: its status and what it printed; status
// 126 when it could not become nobody or reach the program.
e2e::RunResult SetupAsNobody(const std::string& dir, std::vector<std::string> args) {
    args.insert(args.begin(), GB53SETUP_PATH);
    e2e::RunResult result = e2e::RunProgram(dir, args, 65534);
    // The one test that has to skip when the program cannot be run looks for 126 alone.
    if (result.status == 127) result.status = 126;  // nobody may not reach the program
    return result;
}

size_t WidestLine(const std::string& text) {
    size_t widest = 0;
    std::istringstream lines(text);
    // The width is counted in bytes without the line end, and a text with no lines gives 0.
    for (std::string line; std::getline(lines, line);) widest = std::max(widest, line.size());
    return widest;
}

// The list fits an 80-column terminal, a long name cut; --wide keeps every
// field whole. Another user is told the nodes run and that it may not watch.
TEST_F(Watch, NodesFitEightyColumnsAndAnotherUserIsTold) {
    door_.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF", "logPath=gb53.log"});
    std::string drop = e2e::Dorinfo(true, 60);
    // The text replaced is ten characters long: three, the two of the line end, and five. The drop
    // file has first and last name on lines of their own, so the new name keeps the line end
    // between them.
    drop.replace(drop.find("BOB\r\nSMITH"), 10, "BARTHOLOMEW\r\nMONTGOMERY-SMITH");
    door_.WriteFile("DORINFO1.DEF", drop);
    e2e::StartOptions options;
    options.callerLine = true;
    options.callerOnStdin = true;
    options.console = false;
    door_.Start({"gb53.cfg", "/TEST"}, options);
    ASSERT_TRUE(door_.PassStartScreens(kCaller)) << door_.ScreenText(kCaller);

    e2e::RunResult list = door_.Setup({"nodes"});
    EXPECT_EQ(list.status, 0) << list.output;
    // A limit of 79 leaves the last column of an 80-column terminal free.
    EXPECT_LE(WidestLine(list.output), 79u) << list.output;
    // The full name has 28 characters. The narrow list shows 22 of them at most, the last given up
    // for the "~" that marks the cut.
    EXPECT_NE(list.output.find("BARTHOLOMEW MONTGOMER~"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find(std::to_string(door_.Pid())), std::string::npos) << list.output;
    e2e::RunResult wide = door_.Setup({"nodes", "--wide"});
    EXPECT_EQ(wide.status, 0) << wide.output;
    // The wide list shows the first 25 of the 28 characters and no "~", followed by the space
    // between the columns.
    EXPECT_NE(wide.output.find("BARTHOLOMEW MONTGOMERY-SM "), std::string::npos) << wide.output;
    EXPECT_GT(WidestLine(wide.output), 80u) << wide.output;
    // An option the command does not know is an error, not a plain list.
    EXPECT_EQ(door_.Setup({"nodes", "--narrow"}).status, 1);

    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    // Nobody must be able to enter the working folder; otherwise the commands below would fail on
    // the folder before they came to the socket.
    ASSERT_EQ(chmod(door_.Dir().c_str(), 0755), 0);
    e2e::RunResult other = SetupAsNobody(door_.Dir(), {"nodes"});
    if (other.status == 126) GTEST_SKIP() << "nobody cannot run " << GB53SETUP_PATH;
    // A node does run but cannot be shown, so the command fails, where an empty list for the
    // node's own user gives 0.
    EXPECT_EQ(other.status, 1) << other.output;
    EXPECT_NE(other.output.find("1 node runs that this user may not watch"), std::string::npos)
        << other.output;
    EXPECT_EQ(other.output.find("No nodes running"), std::string::npos) << other.output;
    EXPECT_EQ(other.output.find("Permission denied"), std::string::npos) << other.output;
    e2e::RunResult watch = SetupAsNobody(door_.Dir(), {"watch", std::to_string(door_.Pid())});
    EXPECT_EQ(watch.status, 1);
    EXPECT_NE(watch.output.find("runs as another user: this user may not watch it"),
              std::string::npos)
        << watch.output;
    // By a node number: none found among the nodes it may see, and said why.
    e2e::RunResult byNumber = SetupAsNobody(door_.Dir(), {"watch", "7"});
    EXPECT_EQ(byNumber.status, 1);
    EXPECT_NE(byNumber.output.find("no running node 7 that this user may watch (1 run as another"),
              std::string::npos)
        << byNumber.output;
}

TEST_F(Watch, SocketIsGoneAfterEveryEndingAndAStaleOneIsCleaned) {
    // One way for a call to end: the minutes and clock the door starts with, what is done to end
    // it, and the exit status expected. `end` is a plain function pointer, so the lambdas capture
    // nothing and get the door as their argument.
    struct Case {
        const char* name;
        int minutes;
        const char* faketime;
        int status;
        void (*end)(e2e::Door* door);
    };
    // The "time up" case needs no action: two minutes on a clock sixty times fast pass in about
    // two seconds, well inside the twenty that WaitExit is given.
    const Case cases[] = {
        {"return to BBS", 60, "", 8,
         [](e2e::Door* door) {
             // The answer is sent once the question is on the screen, so that it is not lost or
             // read by the menu.
             door->SendKeys(kCaller, "7");
             ASSERT_TRUE(door->WaitForText(kCaller, "Return To BBS [Y],N?"));
             door->SendKeys(kCaller, "Y");
         }},
        {"time up", 2, "+0 x60", 0, [](e2e::Door*) {}},
        {"carrier lost", 60, "", 1, [](e2e::Door* door) { door->HangUp(); }},
        {"SIGTERM", 60, "", 1, [](e2e::Door* door) { door->Signal(SIGTERM); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Door door;
        e2e::StartOptions options;
        options.faketime = c.faketime;
        StartHeadlessNode(&door, c.minutes, options);
        std::string socket = SocketOf(door);
        // Without this check the later "does not exist" would also hold for a node that had never
        // made a socket.
        ASSERT_TRUE(door.Exists(socket));
        c.end(&door);
        EXPECT_EQ(door.WaitExit(20000), c.status);
        EXPECT_FALSE(door.Exists(socket));
    }

    StartHeadless();
    // The name is looked up while the node lives, since its pid is part of it and it is needed
    // after the kill.
    std::string socket = SocketName();
    door_.Signal(SIGKILL);
    // SIGKILL cannot be caught, so the node has no chance to remove its socket. The harness
    // reports 128 plus signal 9, that is 137.
    EXPECT_EQ(door_.WaitExit(), 128 + SIGKILL);
    ASSERT_TRUE(door_.Exists(socket));
    e2e::RunResult list = door_.Setup({"nodes"});
    EXPECT_EQ(list.status, 0);
    // The dead node's socket is reported once as stale and removed by the same command, and as no
    // other node is left the list is empty but still a success.
    EXPECT_NE(list.output.find(socket + ": stale"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("No nodes running."), std::string::npos) << list.output;
    EXPECT_FALSE(door_.Exists(socket));
}

TEST_F(Watch, BadBytesFromAToolDropItAndNeverReachTheCaller) {
    StartHeadless();
    std::string socket = door_.PathOf(SocketName());
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A frame is a two-byte payload length, low byte first, then the version and the type. In
    // "hello there" the "he" reads as a length of 25960 and the "l" as version 108. The huge frame
    // announces 65535 bytes and sends 4000. The strings are built with explicit lengths because
    // they contain null bytes, at which a plain literal would end.
    const Case cases[] = {
        {"text", "hello there\r\n"},
        {"huge frame", std::string("\xff\xff\x01K", 4) + std::string(4000, 'x')},
        {"another version", std::string("\0\0\2W", 4)},
        {"unknown type", std::string("\0\0\1Z", 4)},
        {"a key before asking to watch", std::string("\2\0\1K\0\x44", 6)},
        {"a key of one byte", kWatchFrame + std::string("\1\0\1K\x44", 5)},
        {"a watch frame with a payload", std::string("\1\0\1WW", 5)},
    };
    std::string callerBefore = door_.RawOutput(kCaller);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = ConnectTo(socket);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        // MSG_NOSIGNAL turns a write to a connection the node has already dropped into an error
        // instead of a SIGPIPE that would end the whole test program.
        ASSERT_EQ(send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.bytes.size()));
        bool closed = false;
        // What the node may have sent first does not matter here, so the bytes are thrown away and
        // only the hang-up is checked.
        ReadFor(fd, 2000, &closed);
        EXPECT_TRUE(closed) << "still connected";
        close(fd);
    }
    // Half a frame, then silence: the node waits for the rest and runs on.
    int half = ConnectTo(socket);
    ASSERT_GE(half, 0);
    // Three of the four header bytes: the type is still to come, so the node can neither act on
    // the frame nor reject it.
    ASSERT_EQ(write(half, "\2\0\1", 3), 3);
    EXPECT_EQ(door_.RawOutput(kCaller), callerBefore);
    door_.SendKeys(kCaller, "\r");
    ASSERT_TRUE(door_.WaitForText(kCaller, "Enter Choice:"));
    EXPECT_TRUE(door_.Running());
    EXPECT_EQ(door_.ScreenText(kCaller).find("Chat Mode"), std::string::npos);
    // The half-sent frame is still open at this point, which shows that one unfinished client does
    // not keep others from attaching.
    auto watcher = Watcher();
    EXPECT_TRUE(watcher->WaitForText("Enter Choice:")) << watcher->ScreenText();
    close(half);

    // F5 sent as a key frame by a tool of its own is dropped by the node.
    int raw = ConnectTo(socket);
    ASSERT_GE(raw, 0);
    std::string shellKey = kWatchFrame + std::string("\2\0\1K\0\x3f", 6);
    // Four bytes asking to watch and six for the key go out in one write, so the node has to take
    // two frames from what it reads at once.
    ASSERT_EQ(write(raw, shellKey.data(), shellKey.size()), 10);
    bool closed = false;
    EXPECT_NE(ReadFor(raw, 1000, &closed), "") << "the screen, as to any watcher";
    // A refused key is no broken frame: the key is dropped but the connection stays, unlike in the
    // cases above.
    EXPECT_FALSE(closed);
    EXPECT_EQ(door_.ScreenText(kCaller).find("SysOp Using System"), std::string::npos);
    close(raw);
}

long RssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The line looks like "VmRSS:     1234 kB". stol skips the spaces after the label and stops
    // before the unit, giving 1234.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    // No such line was found, for instance because the process has gone.
    return -1;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search moves on by one character, so overlapping matches would count as well; the prompt
    // counted here cannot overlap itself.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The caller redraws the menu `times` times (RETURN); the seconds it took.
double RedrawMenu(e2e::Door* door, int times) {
    auto start = std::chrono::steady_clock::now();
    // The prompts already sent are counted first, so that the i-th Enter is answered when the
    // total reaches prompts + i. With 5 before, the first Enter waits for 6.
    size_t prompts = Count(door->RawOutput(kCaller), "Enter Choice:");
    for (int i = 1; i <= times; ++i) {
        door->SendKeys(kCaller, "\r");
        while (Count(door->RawOutput(kCaller), "Enter Choice:") < prompts + i) {
            // The sixty seconds cover the whole call. The huge result fails the comparison in the
            // test instead of leaving it hanging.
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) return 1e9;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(Watch, StoppedWatcherNeverSlowsTheNodeNorGrowsItAndCatchesUp) {
    StartHeadless();
    auto watcher = Watcher();
    ASSERT_TRUE(watcher->WaitForText("Enter Choice:"));
    // The measure is taken with a watch attached and reading, so the later figure differs in one
    // thing: that the watch has stopped.
    double alone = RedrawMenu(&door_, 20);

    // A stopped process keeps its connection open but reads nothing, so what the node sends to it
    // piles up.
    kill(watcher->Pid(), SIGSTOP);
    // Memory is read after the first redraws, when what the node needs for a watch that keeps up
    // is already counted.
    long rssBefore = RssKb(door_.Pid());
    // Far more screens than the socket and the node's buffer hold: about a
    // megabyte of rows at 20 updates a second over ten seconds.
    auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    double stopped = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        stopped += RedrawMenu(&door_, 20);
        ++rounds;
    }
    long rssAfter = RssKb(door_.Pid());
    // The loop runs at least once, so the division has at least one round under it.
    double perRoundStopped = stopped / rounds;
    // The half second is room for noise when the base is tiny: with 0.2 s alone, the limit is 1.1
    // s.
    EXPECT_LT(perRoundStopped, alone * 3 + 0.5)
        << "20 redraws: " << alone << " s watched, " << perRoundStopped << " s stopped";
    // Keeping the roughly one megabyte of unsent rows would go well past 200 kB, so this fails if
    // the node queues them without a limit.
    EXPECT_LT(rssAfter - rssBefore, 200) << rssBefore << " kB before, " << rssAfter << " kB after";

    // The screen is changed while the watch is stopped, so the question can appear on it only if
    // it catches up after SIGCONT.
    door_.SendKeys(kCaller, "7");
    ASSERT_TRUE(door_.WaitForText(kCaller, "Return To BBS [Y],N?"));
    kill(watcher->Pid(), SIGCONT);
    ASSERT_TRUE(watcher->WaitForText("Return To BBS [Y],N?", 10000)) << watcher->ScreenText();
    // A new watch is sent the present screen from the start. It is the measure for the resumed
    // one, which must have no remains of rows it missed.
    auto fresh = Watcher();
    ASSERT_TRUE(fresh->WaitForText("Return To BBS [Y],N?"));
    // Both now follow the status line's clock; compare them between ticks.
    watcher->WaitQuiet(100);
    fresh->WaitQuiet(100);
    ExpectSameScreen([&](int r, int c) { return watcher->CellAt(r, c); },
                     [&](int r, int c) { return fresh->CellAt(r, c); });
}

// A program run with its output caught: in `dir`, as the machine `host` (a
// UTS namespace of its own) when `host` is not empty.
e2e::RunResult RunOn(const std::string& host, const std::string& dir,
                     std::vector<std::string> args) {
    // In sh -c the first argument after the script is $0, here the host name, and the rest are
    // "$@", the program and its arguments. exec puts the program in the shell's place, so the
    // status returned is the program's own.
    if (!host.empty())
        args.insert(args.begin(), {"/usr/bin/unshare", "--uts", "/bin/sh", "-c",
                                   "hostname \"$0\" && exec \"$@\"", host});
    return e2e::RunProgram(dir, args);
}

// A socket bound at `path` and left with nobody listening (a node that was
// killed), made by the user `uid`.
void MakeStaleSocket(const std::string& path, uid_t uid) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // bind makes the file, and without a listen() nobody can be reached through it, so connecting
    // is refused just as after a kill.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    // Closing a bound socket does not remove its file, which is what leaves the stale entry
    // behind.
    close(fd);
    ASSERT_EQ(lchown(path.c_str(), uid, uid), 0);
}

TEST_F(Watch, ANodeFolderThatIsALinkOrAnotherUsersGetsNoSocket) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
    fixtures::TempDir elsewhere(false);
    // A way to have the nodes folder in place before the door starts. `target` is the folder a
    // link leads to, and a case that makes no link ignores it.
    struct Case {
        const char* name;
        void (*make)(const std::string& nodes, const std::string& target);
    };
    const Case cases[] = {
        {"a link",
         [](const std::string& nodes, const std::string& target) {
             ASSERT_EQ(symlink(target.c_str(), nodes.c_str()), 0);
         }},
        {"another user's folder",
         [](const std::string& nodes, const std::string&) {
             ASSERT_EQ(mkdir(nodes.c_str(), 0777), 0);
             ASSERT_EQ(chown(nodes.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Door door;
        // This comes before the start, so that the door finds the folder already there instead of
        // making its own.
        c.make(door.PathOf("nodes"), elsewhere.Path());
        StartHeadlessNode(&door, 60, e2e::StartOptions());
        std::string log = door.ReadFile("gb53.log");
        EXPECT_NE(log.find("\t\t\tNo node socket: nodes "), std::string::npos) << log;
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path())) << "nothing in the link's target";
        std::error_code error;
        // Reading through the link works too, so whatever was made in either kind of folder is
        // named in the failure.
        for (const auto& entry : std::filesystem::directory_iterator(door.PathOf("nodes"), error))
            ADD_FAILURE() << "made " << entry.path();
        door.SendKeys(kCaller, "7");
        ASSERT_TRUE(door.WaitForText(kCaller, "Return To BBS [Y],N?"));
        door.SendKeys(kCaller, "Y");
        // Eight is the status of a normal return to the BBS, the same as with a socket.
        EXPECT_EQ(door.WaitExit(), 8) << "the call goes on without a socket";
    }
}

TEST_F(Watch, NodesLeavesPlantedFilesAndOtherUsersSocketsAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    StartHeadless();
    std::string own = SocketName();  // nodes/<host>.<tag>.<pid>.sock
    // For "nodes/pc.ab.123.sock" the first dot is at 8, and 8 - 6 gives the two characters "pc".
    // The planted names carry this host, so the command cannot pass them over as another
    // machine's.
    std::string host = own.substr(6, own.find('.') - 6);
    std::string planted = "nodes/" + host + ".99991.sock";
    std::string othersStale = "nodes/" + host + ".99992.sock";
    std::string othersLive = "nodes/" + host + ".99993.sock";
    door_.WriteFile(planted, "not a socket");
    // It looks just like the stale socket made at the end of the test, except for its owner, and
    // that alone must keep it from being removed.
    MakeStaleSocket(door_.PathOf(othersStale), 65534);
    // A live socket of another user: its listener runs as nobody.
    int ready[2];
    // The child writes a byte once it listens; without that the list could run before the socket
    // is there and the test would prove nothing.
    ASSERT_EQ(pipe(ready), 0);
    // The folder is opened to all for as long as the child needs to bind in it as nobody, and is
    // closed again before the command runs.
    ASSERT_EQ(chmod(door_.PathOf("nodes").c_str(), 0777), 0);
    std::string nodes = door_.PathOf("nodes");
    // The string is made before the fork, so the child has only to format it into the address.
    std::string liveName = othersLive.substr(6);
    pid_t listener = fork();
    if (listener == 0) {
        if (chdir(nodes.c_str()) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", liveName.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd, 4) != 0)
            _exit(4);
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(5);
        // Any status query answered, as a node would.
        const char payload[] = "-\tEVE\tCom1:38400\tmenu\t9\t9";
        // The four header bytes are the payload's length, 0, version 1 and type 'S'. sizeof counts
        // the null at the end of the payload, so one is taken off both for the length and for what
        // is sent.
        char answer[4 + sizeof payload] = {static_cast<char>(sizeof payload - 1), 0, 1, 'S'};
        std::memcpy(answer + 4, payload, sizeof payload - 1);
        for (;;) {
            int client = accept(fd, nullptr, nullptr);
            if (write(client, answer, 4 + sizeof payload - 1) < 0) _exit(6);
            close(client);
        }
    }
    // With the parent's copy of the write end closed, the read below returns 0 if the child dies
    // early instead of waiting for ever.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the listener did not come up";
    close(ready[0]);
    chmod(nodes.c_str(), 0755);

    e2e::RunResult list = door_.Setup({"nodes"});
    // The child is ended as soon as the list has been taken, before the checks, as it would
    // otherwise loop on accept without end.
    kill(listener, SIGKILL);
    waitpid(listener, nullptr, 0);
    // The listener gives a well-formed answer, so what keeps it off the list is whose socket it is
    // and not what it says.
    EXPECT_EQ(list.output.find("EVE"), std::string::npos) << "another user's node listed\n"
                                                          << list.output;
    EXPECT_NE(list.output.find("BOB SMITH"), std::string::npos) << list.output;
    for (const std::string& name : {planted, othersStale, othersLive})
        EXPECT_TRUE(door_.Exists(name)) << name << " removed\n" << list.output;
    EXPECT_EQ(door_.ReadFile(planted), "not a socket");

    // This user's own stale socket is still cleaned.
    std::string mine = "nodes/" + host + ".99994.sock";
    // The counterpart to the three kept files: it shows that the command does clean here, so they
    // were spared on purpose and not because cleaning did not run.
    MakeStaleSocket(door_.PathOf(mine), geteuid());
    list = door_.Setup({"nodes"});
    EXPECT_FALSE(door_.Exists(mine)) << list.output;
}

TEST_F(Watch, IdleConnectionsNeverLockAToolOut) {
    StartHeadless();
    std::string socket = door_.PathOf(SocketName());
    std::vector<int> idle;
    // Twelve connections that do not ask for anything: the even ones say nothing at all, the odd
    // ones stop one byte short of a header.
    for (int i = 0; i < 12; i++) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (i % 2 == 1) {
            ASSERT_EQ(send(fd, "\0\0\1", 3, MSG_NOSIGNAL), 3);  // half a frame
        }
        idle.push_back(fd);
    }
    // A short pause for the node to take in the connections, so that the command really comes
    // after them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto start = std::chrono::steady_clock::now();
    e2e::RunResult list = door_.Setup({"nodes"});
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(list.output.find("BOB SMITH"), std::string::npos) << list.output;
    EXPECT_LT(took, std::chrono::seconds(10));
    auto watcher = Watcher();
    EXPECT_TRUE(watcher->WaitForText("Enter Choice:", 10000)) << watcher->ScreenText();
    // The idle ones are hung up on within seconds.
    for (int fd : idle) {
        struct pollfd wait = {fd, POLLIN, 0};
        // poll returns 1 for a hang-up as well as for data, so the recv after it has to tell the
        // two apart: zero or less means the connection has ended.
        EXPECT_EQ(poll(&wait, 1, 8000), 1);
        char byte;
        EXPECT_LE(recv(fd, &byte, 1, MSG_DONTWAIT), 0);
        close(fd);
    }
}

// A node of an older build, its socket named <host>.<pid>.sock without the
// tag, is listed and watched all the same.
TEST_F(Watch, ASocketOfTheOlderNameIsListedAndWatched) {
    StartHeadless();
    std::string tagged = SocketName();
    std::string host = tagged.substr(6, tagged.find('.') - 6);
    std::string older = "nodes/" + host + "." + std::to_string(door_.Pid()) + ".sock";
    // Renaming does not disturb a listening Unix socket, as it belongs to the file and not to the
    // name, so the running node can be reached under the older form.
    ASSERT_EQ(std::rename(door_.PathOf(tagged).c_str(), door_.PathOf(older).c_str()), 0);
    e2e::RunResult list = door_.Setup({"nodes"});
    EXPECT_NE(list.output.find("BOB SMITH"), std::string::npos) << list.output;
    auto watcher = Watcher();
    EXPECT_TRUE(watcher->WaitForText("Enter Choice:", 10000)) << watcher->ScreenText();
}

TEST_F(Watch, WatchersPastTheLimitNeverLockTheSysopOut) {
    StartHeadless();
    std::string socket = door_.PathOf(SocketName());
    std::vector<int> attached;
    // The numbers are totals, not additions: the loop below tops up the connections from the round
    // before, adding 8, 8 and 16.
    for (int watchers : {8, 16, 32}) {
        SCOPED_TRACE(std::to_string(watchers) + " watchers");
        while (static_cast<int>(attached.size()) < watchers) {
            int fd = ConnectTo(socket);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            ASSERT_EQ(send(fd, kWatchFrame.data(), kWatchFrame.size(), MSG_NOSIGNAL), 4);
            attached.push_back(fd);
        }
        bool closed = false;
        // The newest connection is the one checked, since it came in when the node was at its
        // fullest; it must still be open after 200 ms.
        ReadFor(attached.back(), 200, &closed);  // the last one is in
        EXPECT_FALSE(closed);
        e2e::RunResult list = door_.Setup({"nodes"});
        EXPECT_EQ(list.status, 0);
        EXPECT_NE(list.output.find("BOB SMITH"), std::string::npos) << list.output;
        // A real watch has to get in at each step, on top of the connections already held.
        auto watcher = Watcher();
        EXPECT_TRUE(watcher->WaitForText("Enter Choice:", 10000)) << watcher->ScreenText();
    }
    for (int fd : attached) close(fd);

    // A node that cannot answer is listed as busy.
    kill(door_.Pid(), SIGSTOP);
    // The kernel still takes connections for a stopped process, so the command connects but gets
    // no answer. That must read as busy, not as stale, or a live node's socket would be removed.
    e2e::RunResult list = door_.Setup({"nodes"});
    // The node is set going again before the checks, so that it is not left stopped when one of
    // them fails.
    kill(door_.Pid(), SIGCONT);
    EXPECT_EQ(list.output.find("No nodes running."), std::string::npos) << list.output;
    EXPECT_NE(list.output.find(std::to_string(door_.Pid())), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("busy (no answer)"), std::string::npos) << list.output;
}

TEST(TwoMachines, EachCleansOnlyItsOwnNodesAndSeesTheOthersFromTheirStatus) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another machine";
    std::string unavailable = fixtures::TwoClientsMount::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    e2e::Door door;
    fixtures::TempDir mountPoint(false);
    // Declared after the two folders it joins, so it is destroyed before them.
    fixtures::TwoClientsMount mount;
    ASSERT_TRUE(mount.Mount(door.Dir(), mountPoint.Path()));

    // BOB SMITH on machine A, in A's view of the folder.
    door.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF", "logPath=gb53.log"});
    door.WriteFile("DORINFO1.DEF", e2e::Dorinfo(true, 60));
    e2e::StartOptions options;
    options.callerLine = true;
    options.callerOnStdin = true;
    options.console = false;
    options.program = "/usr/bin/unshare";
    // unshare and the shell both replace themselves with exec, so the pid the harness started is
    // the door's own, and SocketOf can find the socket by it.
    door.Start({"--uts", "/bin/sh", "-c", "hostname machine-a && cd \"$0\" && exec \"$@\"",
                mount.View('a'), GB53_PATH, "gb53.cfg", "/TEST"},
               options);
    ASSERT_TRUE(door.PassStartScreens(kCaller)) << door.ScreenText(kCaller);
    std::string socket = SocketOf(door);
    // Five characters, ".sock", are cut off and ".status" put on, so "nodes/machine-a.ab.12.sock"
    // gives "nodes/machine-a.ab.12.status".
    std::string status = socket.substr(0, socket.size() - 5) + ".status";
    EXPECT_EQ(socket.rfind("nodes/machine-a.", 0), 0u) << socket;
    ASSERT_TRUE(door.Exists(socket)) << door.ReadFile("gb53.log");
    ASSERT_TRUE(door.Exists(status));
    // It belongs to the user who runs the commands on both machines, so on machine B nothing but
    // the host name in it speaks against removing it.
    MakeStaleSocket(door.PathOf("nodes/machine-a.99995.sock"), geteuid());
    door.WriteFile("nodes/machine-a.99996.sock", "a file");

    // Machine B cannot reach A's sockets: it lists A's node from its status
    // file and removes nothing of A's.
    e2e::RunResult onB = RunOn("machine-b", mount.View('b'), {GB53SETUP_PATH, "nodes"});
    EXPECT_EQ(onB.status, 0) << onB.output;
    EXPECT_NE(onB.output.find("machine-a:" + std::to_string(door.Pid())), std::string::npos)
        << onB.output;
    EXPECT_NE(onB.output.find("BOB SMITH"), std::string::npos) << onB.output;
    for (const std::string& name : {socket, status, std::string("nodes/machine-a.99995.sock"),
                                    std::string("nodes/machine-a.99996.sock")})
        EXPECT_TRUE(door.Exists(name)) << name << " removed by the other machine\n" << onB.output;
    e2e::RunResult watchOnB =
        RunOn("machine-b", mount.View('b'), {GB53SETUP_PATH, "watch", std::to_string(door.Pid())});
    EXPECT_NE(watchOnB.status, 0);
    // The pid is known from the status file, so the answer can name the machine to go to instead
    // of saying that there is no such node.
    EXPECT_NE(watchOnB.output.find("runs on machine-a: watch it there"), std::string::npos)
        << watchOnB.output;

    // On A the node answers and A's own stale socket is cleaned.
    e2e::RunResult onA = RunOn("machine-a", mount.View('a'), {GB53SETUP_PATH, "nodes"});
    EXPECT_NE(onA.output.find("BOB SMITH"), std::string::npos) << onA.output;
    // A node known from its status file is listed with its host in front of the pid, as on machine
    // B. Its absence here shows that the answer came over the socket.
    EXPECT_EQ(onA.output.find("machine-a:"), std::string::npos) << "listed from its socket\n"
                                                                << onA.output;
    EXPECT_FALSE(door.Exists("nodes/machine-a.99995.sock")) << onA.output;
    EXPECT_TRUE(door.Exists("nodes/machine-a.99996.sock")) << "not a socket";
    EXPECT_TRUE(door.Exists(socket));

    door.SendKeys(kCaller, "7");
    ASSERT_TRUE(door.WaitForText(kCaller, "Return To BBS [Y],N?"));
    door.SendKeys(kCaller, "Y");
    EXPECT_EQ(door.WaitExit(), 8);
    EXPECT_FALSE(door.Exists(socket));
    // The status file must go with the socket, or other machines would go on listing a node that
    // has ended.
    EXPECT_FALSE(door.Exists(status));
    // The door has ended by now; a process still working in one of the views would keep the mount
    // busy.
    mount.Unmount();
}

// Two containers: each node pid 1 in a pid namespace of its own, both with
// one host name, in one working folder.
TEST(PidNamespaces, TwoNodesOfOneHostNameAndPidAreBothListedAndWatched) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for pid and host-name namespaces";
    e2e::Door first;
    e2e::Door second;
    // Both doors work in the first one's folder, and the configs and drop files of both are
    // written there; the second Door serves to run the other process.
    const std::string dir = first.Dir();
    // The names the door uses: the aliases, upper-cased in the list.
    const char* callers[2] = {"Jaybird", "Robin"};
    const char* listed[2] = {"JAYBIRD", "ROBIN"};
    for (int node : {3, 4}) {
        std::string drop = "n" + std::to_string(node) + ".sys";
        first.CreateConfig({"bbsType=8", "dropFilePath=" + drop},
                           "n" + std::to_string(node) + ".cfg");
        // The alias is on the seventh line and the node number on the eleventh. `node - 3` turns
        // the numbers 3 and 4 into the indexes 0 and 1.
        first.WriteFile(drop, "2\n-1\n38400\nMy BBS\n1\nSome Caller\n" +
                                  std::string(callers[node - 3]) + "\n30\n60\n1\n" +
                                  std::to_string(node) + "\n");
    }
    e2e::StartOptions options;
    options.callerLine = true;
    options.callerOnStdin = true;
    options.console = false;
    options.program = "/usr/bin/unshare";
    int node = 3;
    for (e2e::Door* door : {&first, &second}) {
        // With --fork it is unshare's child that becomes pid 1 in the new namespace, so the pid
        // the harness holds is not the node's. That is why this test goes by node number and not
        // by SocketOf. `node++` gives n3.cfg to the first door and n4.cfg to the second.
        door->Start({"--pid", "--fork", "--mount-proc", "--uts", "/bin/sh", "-c",
                     "hostname twin && cd \"$0\" && exec \"$@\"", dir, GB53_PATH,
                     "n" + std::to_string(node++) + ".cfg"},
                    options);
        ASSERT_TRUE(door->PassStartScreens(kCaller)) << door->ScreenText(kCaller);
    }
    e2e::RunResult list = RunOn("twin", dir, {GB53SETUP_PATH, "nodes"});
    EXPECT_EQ(list.status, 0) << list.output;
    for (const char* caller : listed)
        EXPECT_NE(list.output.find(caller), std::string::npos) << caller << "\n" << list.output;
    for (int watched : {3, 4}) {
        Terminal watcher(
            dir, {"/usr/bin/unshare", "--uts", "/bin/sh", "-c", "hostname twin && exec \"$@\"",
                  "sh", GB53SETUP_PATH, "watch", std::to_string(watched)});
        EXPECT_TRUE(watcher.WaitForText(callers[watched - 3])) << watcher.ScreenText();
        // The index is that of the other caller: watching 3 looks for callers[1], watching 4 for
        // callers[0]. Seeing that name would mean the watch was attached to the wrong twin.
        EXPECT_EQ(watcher.ScreenText().find(callers[4 - watched]), std::string::npos);
    }
    // The pid names neither: the sysop is sent to the node numbers.
    e2e::RunResult byPid = RunOn("twin", dir, {GB53SETUP_PATH, "watch", "1"});
    // Both nodes are pid 1 in their own namespaces, so the command must refuse to choose between
    // them.
    EXPECT_EQ(byPid.status, 1);
    EXPECT_NE(byPid.output.find("more than one node answers to 1"), std::string::npos)
        << byPid.output;
}

}  // namespace
