// End-to-end harness: runs the real gb53 in a fresh temporary working
// directory, with pseudo-terminals as the sysop's console and the caller's
// line, both read back through libvterm screens (80 x 25), and the clock
// optionally moved by libfaketime.
//
// Example:
//
//   e2e::Door door;                               // fresh temp dir
//   door.CreateConfig({"logPath=gb53.log"});      // gb53setup config create gb53.cfg ...
//   door.Start({"gb53.cfg", "/LOCAL", "/TEST"});  // console pty; no caller line
//   ASSERT_TRUE(door.WaitForText(e2e::kConsole, "Enter Choice:"));
//   EXPECT_EQ(door.CellAt(e2e::kConsole, 12, 4).ch, ' ');
//   door.SendKey(e2e::kConsole, e2e::Key::F8);
//   EXPECT_EQ(door.WaitExit(), 0);
//   std::string out = door.Out();                 // bytes of "OUT."
//
// With a caller line: StartOptions options; options.callerLine = true;
// door.Start({...}, options) links `COM1` in the work dir to a pty slave;
// the master is kCaller (SendKeys(kCaller, ...) types as the caller, the
// kCaller screen is what his terminal shows: CP437 bytes, ANSI.SYS style,
// so ESC[2J homes the cursor and a form feed clears; options.utf8Caller makes
// it a UTF-8 xterm). HangUp() closes the master.
//
// A socket as the caller's line: options.callerSocket = CallerSocket::kPair
// (a socket pair) or kTcp (a connection on 127.0.0.1 accepted by the harness);
// the door gets its end as descriptor options.callerFd (0: standard input and
// output, stderr to Stdout()), kCaller is the test's end. With telnetClient
// the caller's screen shows the data only: telnet commands are read off as a
// client does (RawOutput still has every byte).
//
// Faster clock: options.faketime = "+0 x100" (LD_PRELOAD of libfaketime,
// FAKETIME_NO_CACHE=1); fixed dates: options.faketime = "@2026-12-22 10:00:00".
//
// Rows and columns are counted from 0 as on the local screen. Texts compared
// with the screens are code page 437 bytes ("\xC4" for a horizontal line):
// the cells' Unicode glyphs are mapped back to code page 437.
//
// Set GB53_KEEP_E2E=1 to keep the temp directory (its path is printed).
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "state/types.h"
#include "tests/fixtures.h"

struct VTerm;
struct VTermScreen;

namespace e2e {

enum Which { kConsole = 0, kCaller = 1 };

enum class Key {
    F1,
    F5,
    F8,
    F10,
    Left,
    Right,
    Up,
    Down,
    CtrlLeft,
    CtrlRight,
    Enter,
    Esc,
    Backspace
};

// One screen cell: the code page 437 character and its colours as PC colour
// numbers (fg 0..15, bright = a colour 8..15 or bold; bg 0..7 or above).
struct Cell {
    uint8_t ch = ' ';
    int fg = 7;
    int bg = 0;
    bool bold = false;
    bool blink = false;
};

enum class CallerSocket { kNone, kPair, kTcp };

struct StartOptions {
    bool console = true;      // a pty as stdin/stdout/stderr; else /dev/null and a file
    bool callerLine = false;  // a second pty linked as COM1 in the work dir
    // With callerLine: that pty is the door's stdin and stdout instead (stderr
    // goes to Stdout()), and COM1 -> /dev/fd/0, as a BBS that hands each node
    // its caller on standard input starts it.
    bool callerOnStdin = false;
    bool comLink = true;          // with callerLine: make the COM1 link
    bool stderrToCaller = false;  // with callerOnStdin: stderr on that pty too
    CallerSocket callerSocket = CallerSocket::kNone;
    int callerFd = 0;
    bool telnetClient = false;
    // The caller's terminal is a VT-style UTF-8 one (an xterm): the bytes go
    // to it as they come, ESC[2J leaves the cursor, a form feed is a line
    // feed. Its cells read back as code page 437 all the same.
    bool utf8Caller = false;
    // The caller's terminal answers what it is asked (a cursor position
    // report); false: it answers nothing.
    bool callerAnswers = true;
    std::string term = "xterm-256color";
    int rows = 25;
    int cols = 80;
    std::string faketime;  // empty: the real clock
    bool dontFakeMonotonic = false;
    std::string faketimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    std::map<std::string, std::string> env;  // extra environment (overrides)
    std::string program;                     // empty: gb53 (the harness's own tests run others)
};

struct RunResult {
    int status = -1;     // exit status; 128 + signal when killed
    std::string output;  // stdout and stderr together
};

// The lines of a CR LF text file (a log, today.usr), without their ends; a
// last line with no CR LF is left out.
std::vector<std::string> CrLfLines(const std::string& bytes);

// Runs `args` (the program's path first) in `dir` to its end, as the user and
// group `uid` when it is not negative; its status is 126 when it could not
// change to `dir` or that user, 127 when the program could not be started.
RunResult RunProgram(const std::string& dir, std::vector<std::string> args, int uid = -1);

// A terminal fed with a byte stream (code page 437 text with ANSI sequences,
// as "OUT." holds it), read back like the screens of a Door. By default, like
// the caller's screen of a Door, it is an ANSI.SYS-style terminal: ESC[2J also
// puts the cursor home and a form feed clears. With bbsStyle false it is a
// VT-style one (an xterm): ESC[2J leaves the cursor, a form feed is a line
// feed, ESC[M deletes a line.
class AnsiScreen {
  public:
    explicit AnsiScreen(int rows = 25, int cols = 80, bool bbsStyle = true);
    ~AnsiScreen();
    AnsiScreen(const AnsiScreen&) = delete;
    AnsiScreen& operator=(const AnsiScreen&) = delete;
    void Feed(const std::string& cp437);
    Cell CellAt(int row, int column) const;
    std::string RowText(int row) const;
    void CursorAt(int* row, int* column) const;

  private:
    VTerm* vt_;
    VTermScreen* screen_;
    bool bbsStyle_;
};

// Code page 437 bytes 128..255 as UTF-8; other bytes unchanged.
std::string Cp437ToUtf8(const std::string& cp437);

class Door {
  public:
    Door();
    ~Door();
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    // The working directory of the door (absolute path).
    const std::string& Dir() const {
        return dir_;
    }
    std::string PathOf(const std::string& name) const {
        return dir_ + "/" + name;
    }

    // gb53setup with these arguments, run in the work dir.
    RunResult Setup(const std::vector<std::string>& args) const;
    // "config create gb53.cfg <fields>"; fails the test on an error.
    void CreateConfig(const std::vector<std::string>& fields = {},
                      const std::string& file = "gb53.cfg") const;
    // "config set gb53.cfg <fields>"; fails the test on an error.
    void SetConfig(const std::vector<std::string>& fields,
                   const std::string& file = "gb53.cfg") const;

    // Files of the work dir, raw bytes.
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;
    std::string Out() const {
        return ReadFile("OUT.");
    }
    // What the door wrote to stdout and stderr when started without a console.
    std::string Stdout() const;

    // Starts gb53 with these arguments (argv[1]...) in the work dir. Called
    // again after WaitExit, it starts a new call in the same dir (the screens
    // start blank).
    void Start(const std::vector<std::string>& args, const StartOptions& options = StartOptions());
    pid_t Pid() const {
        return pid_;
    }

    // Waits until `text` (code page 437) is on the screen; false on time-out.
    bool WaitForText(Which which, const std::string& text, int timeoutMs = 5000);
    // Waits until `bytes` have been received, wherever they went on the screen.
    bool WaitForBytes(Which which, const std::string& bytes, int timeoutMs = 5000);
    // Waits until `text` is gone from the screen.
    bool WaitForTextGone(Which which, const std::string& text, int timeoutMs = 5000);
    // Waits until the row holds `text` starting at `column`.
    bool WaitForTextAt(Which which, int row, int column, const std::string& text,
                       int timeoutMs = 5000);
    // Answers the title and the statistics card with RETURN and waits for the
    // main menu, each screen whole; false when one does not come.
    bool PassStartScreens(Which which, const std::string& statsMark = "User Name:");
    // Waits until the screen has been quiet (no output) for `quietMs`.
    void WaitQuiet(Which which, int quietMs = 200, int timeoutMs = 5000);

    Cell CellAt(Which which, int row, int column);
    std::string RowText(Which which, int row);  // code page 437, trailing blanks kept
    std::string ScreenText(Which which);        // every row, '\n' after each
    void CursorAt(Which which, int* row, int* column);
    int BellCount(Which which);
    // Every byte received from that pty so far.
    std::string RawOutput(Which which);

    void SendKeys(Which which, const std::string& bytes);
    void SendKey(Which which, Key key);
    // The terminal's sequence for a key (from terminfo for the console's TERM).
    std::string KeySequence(Key key) const;

    // The terminal stops reading what the door sends (true) or reads again:
    // held, the door's writes fill the line and then block.
    void HoldOutput(Which which, bool hold);
    // Closes the caller's side of the line (the carrier drops).
    void HangUp();
    void Signal(int signal);
    // Waits for the door to end: its exit status, 128 + signal, or -1 on time-out.
    int WaitExit(int timeoutMs = 10000);
    bool Running();

  private:
    struct Pty {
        int master = -1;
        int slave = -1;  // kept open by the harness only for the caller line
        VTerm* vt = nullptr;
        VTermScreen* screen = nullptr;
        int bells = 0;
        bool telnet = false;  // commands are read off before the screen
        bool utf8 = false;    // a UTF-8 terminal: no code page 437 on the way
        bool held = false;    // HoldOutput: the pump reads nothing from it
        int telnetState = 0;
        std::string raw;
        int64_t lastOutputMs = 0;
        int clearMatched = 0;
    };

    void OpenPty(Pty& pty, int rows, int cols);
    void OpenScreen(Pty& pty, int rows, int cols);
    // The door's end of a caller socket, the harness's end in kCaller.
    int OpenCallerSocket(CallerSocket kind);
    void EndRun();
    void Pump();
    void FeedLocked(Pty& pty, const char* bytes, size_t length);
    std::string RowTextLocked(Pty& pty, int row);
    template <class Pred>
    bool WaitUntil(int timeoutMs, Pred pred);

    static int OnBell(void* user);

    std::string root_;  // temp dir holding work/ and the console log
    std::string dir_;   // the work dir
    std::string term_ = "xterm-256color";
    Pty ptys_[2];
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    bool exited_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread pump_;
    int wakePipe_[2] = {-1, -1};
    bool stopping_ = false;
};

// Another program on a pseudo-terminal of its own (the sysop's
// `gb53setup watch` in another window), started in `dir` and read through
// libvterm as the console is: the screen is UTF-8, and its glyphs are mapped
// back to code page 437.
class Terminal {
  public:
    Terminal(const std::string& dir, const std::vector<std::string>& argv, int rows = 25,
             int cols = 80, const std::string& term = "xterm-256color");
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    pid_t Pid() const {
        return pid_;
    }
    bool WaitForText(const std::string& text, int timeoutMs = 5000);
    bool WaitForTextGone(const std::string& text, int timeoutMs = 5000);
    bool WaitForTextAt(int row, int column, const std::string& text, int timeoutMs = 5000);
    void WaitQuiet(int quietMs = 200, int timeoutMs = 5000);
    Cell CellAt(int row, int column);
    std::string RowText(int row);
    std::string ScreenText();
    void CursorAt(int* row, int* column);
    void SendKeys(const std::string& bytes);
    // The exit status, 128 + signal, or -1 on time-out.
    int WaitExit(int timeoutMs = 5000);

  private:
    void Pump();
    template <class Pred>
    bool WaitUntil(int timeoutMs, Pred pred);
    int master_ = -1;
    int wakePipe_[2] = {-1, -1};
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int64_t lastOutputMs_ = 0;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread pump_;
};

// A clock frozen at the modification time of a file, moved by the test:
// clock.Options(&options) before Start, clock.Advance(n) while it runs.
class FrozenClock {
  public:
    explicit FrozenClock(const std::string& path);
    void Advance(int seconds);
    void Options(StartOptions* options) const;

  private:
    void Set(time_t when);
    std::string path_;
    time_t now_;
};

// CPU time of every thread of a process, in seconds, from the scheduler's
// nanosecond counts (finer than the 10 ms ticks of /proc/<pid>/stat).
double CpuSeconds(pid_t pid);

using fixtures::PlayerFileHead;

// DORINFO1.DEF of BOB SMITH on COM1 at 9600 baud, ANSI or plain text.
std::string Dorinfo(bool ansi, int minutes = 60);

// A TCP port of 127.0.0.1 that was free a moment ago; 0 when none could be had.
int FreePort();

// Holds byte `byte` of the lock file at `path` as another node would; the
// descriptor to close to let it go, or -1.
int HoldLockByte(const std::string& path, int byte);

}  // namespace e2e
