// End-to-end harness: the real gb53 on pseudo-terminals read through libvterm,
// in a fresh temporary working directory (see harness.h).
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"

// Runs a child program on pseudo-terminals or sockets and lets a test type into it and look at its
// screens. A pump thread in Door and in Terminal reads the output into libvterm under a mutex and
// signals a condition variable, on which the test's waits sleep. Door serves a console and a
// caller line at once; Terminal serves one program on one pty. Waiting for quiet rests on /proc:
// bytes read, thread states and pending system calls. Door::Start comes before keys and waits, and
// may be called again only once Running or WaitExit has seen the exit.
extern char** environ;
// terminfo (term.h itself defines every capability name as a macro).
extern "C" int setupterm(const char* term, int fd, int* error);
extern "C" char* tigetstr(const char* name);

namespace e2e {
namespace {

// Other glyphs consoles use for some of the same bytes.
const struct {
    // Consulted only after the code page itself has no match. Several code points may share a
    // byte: 0x00F8 and 0x2205 both give 0xED.
    uint32_t unicode;
    uint8_t byte;
} kAliases[] = {
    {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2211, 0xE4}, {0x2126, 0xEA}, {0x00F8, 0xED},
    {0x2205, 0xED}, {0x2208, 0xEE}, {0x20AC, 0xEE}, {0x00A6, 0x7C}, {0x2713, 0xFB},
};

// The door's own code page (platform/cp437), with the controls' glyphs.
uint8_t FromUnicode(uint32_t c) {
    // libvterm leaves the first character of a cell that was never written at 0, so an untouched
    // cell reads as a blank.
    if (c == 0) return ' ';
    if (c < 0x80 && c >= 0x20) return static_cast<uint8_t>(c);
    // Covers the glyphs of the control bytes as well as the upper half. The search starts at 1
    // because 0 was answered above, and the first match wins.
    for (int i = 1; i < 256; ++i)
        if (Cp437Glyph(static_cast<uint8_t>(i)) == c) return static_cast<uint8_t>(i);
    for (const auto& alias : kAliases)
        if (alias.unicode == c) return alias.byte;
    // A glyph with no byte looks the same as a real question mark to a test that compares text.
    return '?';
}

// The steady clock keeps deadlines right when the system's wall clock is changed during a run.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The process and its descendants (a program run under another, as strace
// runs the door).
std::vector<pid_t> ProcessTree(pid_t pid) {
    // Breadth first: the list grows while it is walked, hence the index, since push_back may move
    // the elements under an iterator. A process that has gone adds nothing, because the directory
    // error is taken in `error`.
    std::vector<pid_t> tree = {pid};
    for (size_t i = 0; i < tree.size(); ++i) {
        std::error_code error;
        std::string tasks = "/proc/" + std::to_string(tree[i]) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            // The kernel lists a child under the thread that forked it, so each thread's file has
            // to be read.
            std::ifstream file(task.path() / "children");
            for (pid_t child; file >> child;) tree.push_back(child);
        }
    }
    return tree;
}

// A thread that sleeps in a write, or in a poll of one descriptor (the
// line's wait for room, a lock's wait), goes on by itself once the other
// side has moved; the door's waits for input poll several.
bool WaitsOnItsOwn(const std::filesystem::path& task) {
    // The file holds the call's number and then its arguments in hex. A thread that is on a CPU
    // shows the word "running", which fails to parse as a number and gives false. The numbers
    // compared below are those of x86-64.
    std::ifstream file(task / "syscall");
    long number = -1;
    std::string first, second;
    if (!(file >> number)) return false;
    if (number == 1 || number == 18 || number == 20) return true;      // write, pwrite64, writev
    // The first argument is the address of the pollfd array and the second is the descriptor
    // count, so a line that begins "7 0x7ffc10 0x1" counts and one with 0x3 there does not.
    return number == 7 && file >> first >> second && second == "0x1";  // poll(fds, 1, ...)
}

// Every thread of the process and of its descendants sleeps; false once it
// is gone. With `settled`, none sleeps in a wait that ends by itself.
bool Asleep(pid_t pid, bool settled = false) {
    // Each thread is looked at in turn, not all at one instant, so a thread seen asleep may have
    // woken by the time of the return. WaitIdle therefore looks more than once.
    for (pid_t member : ProcessTree(pid)) {
        std::string tasks = "/proc/" + std::to_string(member) + "/task";
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            // The state follows the command name, which is in parentheses.
            std::ifstream file(task.path() / "stat");
            std::string stat((std::istreambuf_iterator<char>(file)), {});
            // The command name may hold parentheses itself, so the last one counts. In "12 (a) b)
            // S 1" the state is two characters after it. States other than S, such as R or D, make
            // the result false.
            size_t close = stat.rfind(')');
            if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S')
                return false;
            if (settled && WaitsOnItsOwn(task.path())) return false;
        }
        // A descendant may exit during the scan without harm; only the loss of the process asked
        // about makes the answer false.
        if (error && member == pid) return false;
    }
    return true;
}

// Bytes the process and its descendants have read so far (from files, pipes
// and terminals).
int64_t ReadChars(pid_t pid) {
    // The kernel's rchar counts what read calls returned, terminals included. SendKeys takes a
    // mark from it, and the waits compare its growth with the number of bytes sent.
    int64_t total = 0;
    for (pid_t member : ProcessTree(pid)) {
        std::ifstream file("/proc/" + std::to_string(member) + "/io");
        std::string name;
        int64_t count = 0;
        // The file has lines of the form "rchar: 1234", so the name is read with its colon.
        while (file >> name >> count)
            if (name == "rchar:") total += count;
    }
    return total;
}

// Bytes waiting to be read from `fd`, or -1.
int BytesQueued(int fd) {
    // Callers differ in how the -1 works out: InputTaken compares with 0, so a failure there means
    // not taken, while the checks for waiting output treat it as nothing queued.
    int queued = -1;
    return ioctl(fd, FIONREAD, &queued) == 0 ? queued : -1;
}

// PC colour numbers of the ANSI colours 0..7.
const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives 0..15 in PC order for the sixteen basic colours, a higher palette index unchanged, and -1
// for an RGB colour that matches none of the sixteen.
int PcColour(VTerm* vt, const VTermColor& colour, bool foreground) {
    // The default is a flag on top of the colour's kind, so it is tested before the index: light
    // grey on black, whatever colours libvterm keeps for it.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return foreground ? 7 : 0;
    int index = -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        index = colour.indexed.idx;
    } else {
        VTermState* state = vterm_obtain_state(vt);
        // A colour held as RGB is traced back to its palette number by value; the first equal
        // entry wins.
        for (int i = 0; i < 16 && state; ++i) {
            VTermColor palette;
            vterm_state_get_palette_color(state, i, &palette);
            if (palette.rgb.red == colour.rgb.red && palette.rgb.green == colour.rgb.green &&
                palette.rgb.blue == colour.rgb.blue) {
                index = i;
                break;
            }
        }
    }
    // These have no place in the table below and would index outside it.
    if (index < 0 || index > 15) return index;
    // ANSI and PC numbering swap red and blue, that is bits 0 and 2. Index 1 (red) becomes 4, and
    // index 9 becomes kAnsiToPc[1] + 8 = 12.
    return index < 8 ? kAnsiToPc[index] : kAnsiToPc[index - 8] + 8;
}

// libvterm calls this with its answers to queries, such as a cursor position report, and they go
// to the program as if typed. `user` points at the master field itself, not at a copy, so a
// descriptor set or cleared later counts at the next call.
void OutputToMaster(const char* bytes, size_t length, void* user) {
    int fd = *static_cast<int*>(user);
    if (fd < 0) return;
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        // The rest of the answer is dropped when the descriptor fails; there is no retry.
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

Cell ReadCell(VTerm* vt, VTermScreen* screen, int row, int column) {
    VTermScreenCell vc;
    Cell cell;
    // A position outside the screen gives a default Cell, not an error.
    if (!vterm_screen_get_cell(screen, VTermPos{row, column}, &vc)) return cell;
    cell.ch = FromUnicode(vc.chars[0]);
    cell.fg = PcColour(vt, vc.fg, true);
    cell.bg = PcColour(vt, vc.bg, false);
    // The swap comes before the brightening below, so bold lightens the colour the glyph is really
    // drawn in.
    if (vc.attrs.reverse) std::swap(cell.fg, cell.bg);
    cell.bold = vc.attrs.bold;
    cell.blink = vc.attrs.blink;
    // Bold stands for the bright half of the PC colours: red 4 becomes 12. A colour already at 8
    // or above stays.
    if (cell.bold && cell.fg >= 0 && cell.fg < 8) cell.fg += 8;
    return cell;
}

std::string ReadRow(VTerm* vt, VTermScreen* screen, int row) {
    int rows, cols;
    vterm_get_size(vt, &rows, &cols);
    std::string text;
    // A row outside the screen gives an empty string, so the text searches find nothing there.
    if (row < 0 || row >= rows) return text;
    for (int col = 0; col < cols; ++col) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
        // Exactly one byte for each column, blanks included. The callers rely on a string index
        // being the column number.
        text.push_back(static_cast<char>(FromUnicode(cell.chars[0])));
    }
    return text;
}

// A BBS caller's terminal follows ANSI.SYS, where ESC[2J also homes the
// cursor, and clears on a form feed; libvterm follows the VT100, where
// neither does. Adds the ESC[H, also across chunks (`matched` carries the
// state), and turns a form feed into a clear.
std::string HomeAfterClear(const char* bytes, size_t length, int* matched) {
    static const char kClear[] = "\x1b[2J";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\f') {  // a plain-text terminal clears on a form feed
            // The pair is written out whole, and the form feed itself is not passed on.
            out += "\x1b[2J\x1b[H";
            *matched = 0;
            continue;
        }
        out.push_back(bytes[i]);
        // `*matched` counts how many bytes of the sequence have been seen. A chunk that ends in
        // ESC[2 leaves 3, and a J at the start of the next completes it. On a mismatch the byte
        // may itself be an ESC that starts a new match, so the count goes to 1 and not 0.
        if (bytes[i] == kClear[*matched]) {
            if (++*matched == 4) {
                // The clear has already been copied byte by byte, so only the home is added after
                // it.
                out += "\x1b[H";
                *matched = 0;
            }
        } else {
            *matched = bytes[i] == kClear[0] ? 1 : 0;
        }
    }
    return out;
}

// What a telnet client shows of the bytes it receives: commands and
// subnegotiations read off, IAC IAC a 255. `state` carries a command across
// reads: 0 data, 1 after IAC, 2 an option byte to come, 3 in a
// subnegotiation, 4 after IAC in it.
std::string TelnetData(const std::string& bytes, int* state) {
    std::string data;
    // The unsigned type matters: with a signed char the comparisons with 0xFF and 0xFB could not
    // be true.
    for (unsigned char c : bytes) {
        switch (*state) {
            case 0:
                if (c == 0xFF)
                    *state = 1;
                else
                    data.push_back(static_cast<char>(c));
                break;
            case 1:
                // A doubled 255 is data. FB to FE are followed by an option byte, FA opens a
                // subnegotiation, and the other commands end here. The bytes FF FB 01 41 pass
                // through states 1, 2 and 0, and only the 41 comes out.
                if (c == 0xFF) data.push_back(static_cast<char>(c));
                *state = c == 0xFF ? 0 : c >= 0xFB ? 2 : c == 0xFA ? 3 : 0;
                break;
            case 2:
                *state = 0;
                break;
            case 3:
                // The contents of a subnegotiation are dropped; only an IAC can lead out of it.
                if (c == 0xFF) *state = 4;
                break;
            // IAC SE (F0) ends the subnegotiation. Anything else, an escaped 255 included, goes
            // back to its contents.
            default:
                *state = c == 0xF0 ? 0 : 3;
                break;
        }
    }
    return data;
}

// setupterm fills state that is global to the process, so it runs once, with the terminal name of
// the Door that first asks for a key.
std::once_flag terminfoOnce;
// Serialises the tigetstr lookups of several Doors; KeySequence copies the result before it lets
// go.
std::mutex terminfoMutex;

// Kills a child not yet reaped, then stops its pump thread: the flag set
// under the lock, a byte on the wake-up pipe for a pump in poll.
void StopChildAndPump(pid_t pid, bool reaped, std::mutex& mutex, bool& stopping, int wakeFd,
                      std::thread& pump) {
    // A reaped child's number may already belong to another process, so the kill is skipped for
    // it. The waitpid keeps the killed child from staying behind as a zombie.
    if (pid > 0 && !reaped) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    // Without the byte the pump would notice the flag only when its poll runs out, up to 100 ms
    // later.
    if (wakeFd >= 0) {
        char c = 1;
        (void)!write(wakeFd, &c, 1);
    }
    // The callers free the libvterm objects and close the descriptors next, so the pump must have
    // ended by then. No thread exists if the start failed early.
    if (pump.joinable()) pump.join();
}

}  // namespace

// Bytes below 0x80, controls and escape sequences among them, pass unchanged. The others go
// through the global function of the same name, which fills the buffer and returns the length;
// inside this namespace it needs the leading colons.
std::string Cp437ToUtf8(const std::string& cp437) {
    std::string out;
    for (unsigned char byte : cp437) {
        char utf8[3];
        if (byte < 0x80)
            out.push_back(static_cast<char>(byte));
        else
            out.append(utf8, ::Cp437ToUtf8(byte, utf8));
    }
    return out;
}

// A screen with no program behind it, for judging a captured stream of bytes. With bbsStyle it
// gets the same treatment of clears as the caller's line.
AnsiScreen::AnsiScreen(int rows, int cols, bool bbsStyle)
    : vt_(vterm_new(rows, cols)), screen_(vterm_obtain_screen(vt_)), bbsStyle_(bbsStyle) {
    vterm_set_utf8(vt_, 1);
    vterm_screen_reset(screen_, 1);
}

AnsiScreen::~AnsiScreen() {
    // The screen and state objects belong to the VTerm and go with it.
    vterm_free(vt_);
}

void AnsiScreen::Feed(const std::string& cp437) {
    // The count starts afresh at each call, so a clear sequence gets its added home only when it
    // lies whole within one Feed.
    int matched = 0;
    std::string utf8 =
        Cp437ToUtf8(bbsStyle_ ? HomeAfterClear(cp437.data(), cp437.size(), &matched) : cp437);
    vterm_input_write(vt_, utf8.data(), utf8.size());
}

Cell AnsiScreen::CellAt(int row, int column) const {
    return ReadCell(vt_, screen_, row, column);
}

std::string AnsiScreen::RowText(int row) const {
    return ReadRow(vt_, screen_, row);
}

// Row and column both count from 0.
void AnsiScreen::CursorAt(int* row, int* column) const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    *row = pos.row;
    *column = pos.col;
}

// The pointer registered in OpenScreen is the address of the bells field itself, which is what
// makes the cast to int valid.
int Door::OnBell(void* user) {
    // user is the Pty; its bell count is read under the harness mutex, and
    // this runs inside FeedLocked, which holds it.
    ++*static_cast<int*>(user);
    return 1;
}

Door::Door() {
    char pattern[] = "/tmp/gb53e2e.XXXXXX";
    char* made = mkdtemp(pattern);
    if (made == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        // root_ stays empty here, and the destructor then removes nothing.
        return;
    }
    root_ = made;
    // The work directory is one level down, so the harness's own stdout.txt does not show up among
    // the door's files.
    dir_ = root_ + "/work";
    mkdir(dir_.c_str(), 0755);
    // Non-blocking, so that EndRun can drain the pipe until it is empty and a wake-up write cannot
    // hang on a full one.
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
}

Door::~Door() {
    // Has to come first: the pump still polls the wake-up pipe until EndRun has joined it.
    EndRun();
    for (int fd : wakePipe_)
        if (fd >= 0) close(fd);
    const char* keep = std::getenv("GB53_KEEP_E2E");
    // Unset, empty or starting with 0 means delete; a value such as 1 keeps the whole tree.
    if (keep && *keep && *keep != '0') {
        std::fprintf(stderr, "e2e: kept %s\n", dir_.c_str());
    } else if (!root_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

void Door::EndRun() {
    // The pump feeds the libvterm objects and reads the masters, so it must be joined before the
    // loop below frees and closes them.
    StopChildAndPump(pid_, exited_, mutex_, stopping_, wakePipe_[1], pump_);
    for (Pty& pty : ptys_) {
        if (pty.vt) vterm_free(pty.vt);
        if (pty.master >= 0) close(pty.master);
        if (pty.slave >= 0) close(pty.slave);
        // Clears the raw output, bell count, held flag and decoder states, so nothing of this run
        // shows up in the next.
        pty = Pty();
    }
    // Drain the wake-up bytes of this run.
    char drain[16];
    // The pipe is non-blocking, so the loop ends with a failed read once it is empty.
    while (wakePipe_[0] >= 0 && read(wakePipe_[0], drain, sizeof drain) > 0) {
    }
    pid_ = -1;
    exited_ = false;
    exitStatus_ = -1;
    stopping_ = false;
}

// Only lines closed by CR LF count. "a\r\nb" gives just "a", and a lone "\r\n" gives one empty
// line, so a last line without its ending can be noticed.
std::vector<std::string> CrLfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, at - start));
        start = at + 2;
    }
    return lines;
}

// Runs a program to its end and collects its output. A negative uid keeps the current user;
// otherwise the same number is used for user and group.
RunResult RunProgram(const std::string& dir, std::vector<std::string> args, int uid) {
    RunResult result;
    std::vector<char*> argv;
    // The pointers lead into `args`, which is taken by value and lives until the return.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        // The group goes first, because after setuid the process may no longer have the right to
        // change it.
        if (uid >= 0 &&
            (setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0))
            _exit(126);
        // Both streams share the pipe, so errors appear in the output in the order they were
        // written.
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        // No search of PATH takes place, and a relative program name is resolved against `dir`
        // after the chdir.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent still held a write end, the read loop would never see the end of the
    // output.
    close(out[1]);
    char buffer[4096];
    ssize_t n;
    // Reads to the end before the waitpid: a child with more output than the pipe holds would
    // otherwise block, and both sides would wait for each other.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is reported as a shell does: signal 9 gives 137. 126 and 127 come from the
    // child branch above, when its preparation or the exec failed.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult Door::Setup(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {GB53SETUP_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(dir_, all);
}

void Door::CreateConfig(const std::vector<std::string>& fields, const std::string& file) const {
    std::vector<std::string> args = {"config", "create", file};
    args.insert(args.end(), fields.begin(), fields.end());
    RunResult r = Setup(args);
    // The assertion leaves only this method; the test itself goes on unless it checks for a fatal
    // failure.
    ASSERT_EQ(r.status, 0) << "gb53setup config create: " << r.output;
}

void Door::SetConfig(const std::vector<std::string>& fields, const std::string& file) const {
    std::vector<std::string> args = {"config", "set", file};
    args.insert(args.end(), fields.begin(), fields.end());
    RunResult r = Setup(args);
    ASSERT_EQ(r.status, 0) << "gb53setup config set: " << r.output;
}

void Door::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream file(PathOf(name), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) ADD_FAILURE() << "cannot write " << name;
}

// A missing file reads as an empty string; Exists tells the two apart.
std::string Door::ReadFile(const std::string& name) const {
    std::ifstream file(PathOf(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// lstat does not follow links, so a COM1 link counts as present even when its target is gone.
bool Door::Exists(const std::string& name) const {
    struct stat st;
    return lstat(PathOf(name).c_str(), &st) == 0;
}

// The child writes this file when it runs without a console. With the caller on its standard
// streams, only standard error lands there.
std::string Door::Stdout() const {
    std::ifstream file(root_ + "/stdout.txt", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void Door::OpenPty(Pty& pty, int rows, int cols) {
    pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) {
        ADD_FAILURE() << "posix_openpt: " << std::strerror(errno);
        return;
    }
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    // Set before the program starts, so it finds the right size at its first look.
    ioctl(pty.master, TIOCSWINSZ, &size);
    OpenScreen(pty, rows, cols);
}

// Keeps the caller's end in pty.master, so that pump and SendKeys treat it like a pty, and returns
// the door's end for Start to hand on, or -1 on failure.
int Door::OpenCallerSocket(CallerSocket kind) {
    Pty& pty = ptys_[kCaller];
    OpenScreen(pty, 25, 80);
    if (kind == CallerSocket::kPair) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            ADD_FAILURE() << "socketpair: " << std::strerror(errno);
            return -1;
        }
        pty.master = pair[0];
        return pair[1];
    }
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays 0, so the kernel picks a free one; getsockname then reads it back for the
    // connect.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "listen on 127.0.0.1: " << std::strerror(errno);
        if (listener >= 0) close(listener);
        return -1;
    }
    pty.master = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // One thread can connect before it accepts, because the kernel completes the connection in the
    // listener's backlog.
    if (pty.master < 0 ||
        connect(pty.master, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "connect: " << std::strerror(errno);
    int one = 1;  // as telnet clients do: each key leaves at once
    setsockopt(pty.master, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) ADD_FAILURE() << "accept: " << std::strerror(errno);
    close(listener);
    return accepted;
}

void Door::OpenScreen(Pty& pty, int rows, int cols) {
    pty.vt = vterm_new(rows, cols);
    vterm_set_utf8(pty.vt, 1);
    pty.screen = vterm_obtain_screen(pty.vt);
    // libvterm keeps the pointer and does not copy the table, so it must outlive every screen.
    static VTermScreenCallbacks callbacks = {};
    callbacks.bell = &Door::OnBell;
    vterm_screen_set_callbacks(pty.screen, &callbacks, &pty.bells);
    vterm_screen_reset(pty.screen, 1);
    // OpenCallerSocket calls this before it has a descriptor. Passing the field's address lets the
    // later assignment take effect.
    vterm_output_set_callback(pty.vt, OutputToMaster, &pty.master);
}

void Door::Start(const std::vector<std::string>& args, const StartOptions& options) {
    if (pid_ > 0) {
        // exited_ is set only by Running, which WaitExit also uses. An exit nobody has asked about
        // still counts as running here.
        ASSERT_TRUE(exited_) << "Start while the door still runs";
        EndRun();  // a new call in the same work dir
    }
    term_ = options.term;
    unread_ = 0;
    // Set after EndRun, which resets the terminals to their defaults.
    ptys_[kCaller].utf8 = options.utf8Caller;
    std::string consoleSlave;
    std::string callerSlave;
    if (options.console) {
        OpenPty(ptys_[kConsole], options.rows, options.cols);
        // As an xterm: the full-screen mode has a screen of its own.
        vterm_screen_enable_altscreen(ptys_[kConsole].screen, 1);
        consoleSlave = ptsname(ptys_[kConsole].master);
    } else {
        // A screen that stays blank, so the readers need no special case.
        ptys_[kConsole].vt = vterm_new(options.rows, options.cols);
        ptys_[kConsole].screen = vterm_obtain_screen(ptys_[kConsole].vt);
        vterm_screen_reset(ptys_[kConsole].screen, 1);
    }
    int callerSocket = -1;
    if (options.callerSocket != CallerSocket::kNone) {
        callerSocket = OpenCallerSocket(options.callerSocket);
        ptys_[kCaller].telnet = options.telnetClient;
    } else if (options.callerLine) {
        OpenPty(ptys_[kCaller], 25, 80);
        std::string slave = ptsname(ptys_[kCaller].master);
        // The harness holds the slave open too, so the master never sees a
        // hang-up between the door's opens; HangUp() closes the master.
        ptys_[kCaller].slave = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        struct termios raw;
        // Raw mode stops the line discipline from echoing keys, translating line ends or turning
        // control bytes into signals, so the bytes pass as on a serial line.
        if (tcgetattr(ptys_[kCaller].slave, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(ptys_[kCaller].slave, TCSANOW, &raw);
        }
        callerSlave = slave;
        // With /dev/fd/0 the link leads to whatever the door has as its standard input, here the
        // same slave.
        std::string target = options.callerOnStdin ? "/dev/fd/0" : slave;
        // symlink fails on an existing name, and an earlier run in this directory may have left
        // one.
        std::filesystem::remove(PathOf("COM1"));
        if (options.comLink && symlink(target.c_str(), PathOf("COM1").c_str()) != 0)
            ADD_FAILURE() << "symlink COM1";
    } else {
        ptys_[kCaller].vt = vterm_new(25, 80);
        ptys_[kCaller].screen = vterm_obtain_screen(ptys_[kCaller].vt);
        vterm_screen_reset(ptys_[kCaller].screen, 1);
    }

    // Plays a terminal that does not answer queries: libvterm still works out its replies, but
    // they go nowhere.
    if (!options.callerAnswers && ptys_[kCaller].vt)
        vterm_output_set_callback(ptys_[kCaller].vt, nullptr, nullptr);

    // Environment and arguments, built before the fork.
    std::map<std::string, std::string> env;
    // A map holds each name once, so the assignments below replace inherited values.
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    // ncurses would prefer these two to the pty's real size.
    env.erase("LINES");
    env.erase("COLUMNS");
    env["TERM"] = options.term;
    env["LANG"] = "C.UTF-8";
    env["LC_ALL"] = "C.UTF-8";
    if (!options.faketime.empty()) {
        env["LD_PRELOAD"] = options.faketimeLibrary;
        env["FAKETIME"] = options.faketime;
        env["FAKETIME_NO_CACHE"] = "1";
        env["DONT_FAKE_MONOTONIC"] = options.dontFakeMonotonic ? "1" : "0";
        // Keeps options already set and joins with a colon: "a=1" becomes
        // "a=1:verify_asan_link_order=0". The preloaded library comes ahead of the sanitizer's
        // runtime, which that check would refuse.
        std::string asan = env.count("ASAN_OPTIONS") ? env["ASAN_OPTIONS"] + ":" : "";
        env["ASAN_OPTIONS"] = asan + "verify_asan_link_order=0";
    }
    // Applied last, so a test can override anything set above.
    for (const auto& [name, value] : options.env) env[name] = value;
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers lead into envStrings, which must not change from here on. Building all this
    // ahead also spares the child from allocating memory, as another thread may have held the
    // allocator's lock at the fork.
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = {options.program.empty() ? GB53_PATH : options.program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string stdoutPath = root_ + "/stdout.txt";

    // Until the door has its end of the console, the harness holds one: a
    // master with no slave open reads as closed to the pump. The pipe closes
    // once the door has opened it.
    int consoleHeld = -1;
    // Nothing is ever written to this pipe. The child's copy of the write end closes in its loop
    // over descriptors, after it has opened the console, and the parent reads that as end of file.
    int opened[2] = {-1, -1};
    if (options.console) {
        consoleHeld = open(consoleSlave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (consoleHeld < 0 || pipe2(opened, O_CLOEXEC) != 0) ADD_FAILURE() << "console pty";
    }
    pid_ = fork();
    if (pid_ == 0) {
        // Only a session leader without a terminal can take one as its controlling terminal, which
        // the TIOCSCTTY below needs.
        setsid();
        int in, out;
        if (options.console) {
            in = out = open(consoleSlave.c_str(), O_RDWR);  // becomes the controlling terminal
            ioctl(in, TIOCSCTTY, 0);
        } else {
            in = open("/dev/null", O_RDONLY);
            out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        int err = out;
        // The caller's line replaces whatever was chosen above; a console, if there is one, stays
        // the controlling terminal.
        if (options.callerOnStdin && !callerSlave.empty()) {
            in = out = open(callerSlave.c_str(), O_RDWR | O_NOCTTY);
            err = options.stderrToCaller
                      ? in
                      : open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (callerSocket >= 0 && options.callerFd == 0) {
            in = out = callerSocket;
            err = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        int kept = -1;
        // dup2 onto the same number does nothing and would leave close-on-exec set, so in that
        // case the flag is cleared by hand.
        if (callerSocket >= 0 && options.callerFd > 2) {
            if (callerSocket == options.callerFd)
                fcntl(callerSocket, F_SETFD, 0);
            else
                dup2(callerSocket, options.callerFd);  // without close-on-exec
            kept = options.callerFd;
        }
        // Keeps the door from inheriting the harness's masters and pipes. This is also what closes
        // the `opened` pipe and lets the parent go on.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != kept) close(fd);
        if (chdir(dir_.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // With a copy left open here, the caller's end would not see the connection close when the
    // door exits.
    if (callerSocket >= 0) close(callerSocket);
    if (opened[1] >= 0) {
        // The parent's own write end has to go first, or the read below would never return.
        close(opened[1]);
        char c;
        while (read(opened[0], &c, 1) < 0 && errno == EINTR) {
        }
        close(opened[0]);
    }
    if (consoleHeld >= 0) close(consoleHeld);
    ASSERT_GT(pid_, 0) << "fork: " << std::strerror(errno);
    // Started last, because the pump reads the terminals set up above. The parent has no output
    // thread until then.
    pump_ = std::thread(&Door::Pump, this);
}

// The caller holds mutex_. `raw` keeps the bytes just as they came, telnet commands included; only
// the screen gets the decoded ones.
void Door::FeedLocked(Pty& pty, const char* bytes, size_t length) {
    pty.raw.append(bytes, length);
    pty.lastOutputMs = NowMs();
    if (&pty == &ptys_[kCaller]) {
        std::string data(bytes, length);
        // The telnet layer comes off first, since a command in the middle of an escape sequence
        // would otherwise break it. The state fields carry half sequences over to the next read.
        if (pty.telnet) data = TelnetData(data, &pty.telnetState);
        if (pty.utf8) {
            // A UTF-8 caller gets neither the code page conversion nor the added home after a
            // clear.
            vterm_input_write(pty.vt, data.data(), data.size());
            return;
        }
        // The line carries code page 437 bytes, not UTF-8.
        std::string homed =
            Cp437ToUtf8(HomeAfterClear(data.data(), data.size(), &pty.clearMatched));
        vterm_input_write(pty.vt, homed.data(), homed.size());
        return;
    }
    vterm_input_write(pty.vt, bytes, length);
}

void Door::Pump() {
    // A terminal whose other end has closed would make poll return at once, over and over, so it
    // is marked dead and left out.
    bool dead[2] = {ptys_[0].master < 0, ptys_[1].master < 0};
    for (;;) {
        struct pollfd fds[3];
        int which[3];
        int count = 0;
        fds[count] = {wakePipe_[0], POLLIN, 0};
        which[count++] = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            for (int i = 0; i < 2; ++i)
                if (!dead[i] && ptys_[i].master >= 0 && !ptys_[i].held) {
                    fds[count] = {ptys_[i].master, POLLIN, 0};
                    which[count++] = i;
                }
        }
        // The timeout is a fallback; changes normally arrive through the wake-up pipe.
        int ready = poll(fds, static_cast<nfds_t>(count), 100);
        if (ready < 0 && errno != EINTR) return;
        for (int k = 0; k < count; ++k) {
            if (fds[k].revents == 0) continue;
            if (which[k] < 0) {
                char c;
                (void)!read(wakePipe_[0], &c, 1);
                continue;
            }
            // Read under the lock: what has left the pty is on the screen
            // for anyone who holds it (WaitIdle).
            char buffer[8192];
            std::lock_guard<std::mutex> lock(mutex_);
            ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                FeedLocked(ptys_[which[k]], buffer, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // On Linux a master fails with EIO once no slave is open, and a socket returns 0.
                // Both end up here.
                dead[which[k]] = true;
                if (which[k] == kConsole) ptys_[kConsole].lastOutputMs = -1;  // marks "closed"
            }
            // Also sent after a close, so that WaitExit sees the mark.
            changed_.notify_all();
        }
    }
}

template <class Pred>
bool Door::WaitUntil(int timeoutMs, Pred pred) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition runs under the lock, once at the start, after each notification and at the
    // timeout, and its last value is the result. It must not lock mutex_ itself, hence the helpers
    // with Locked in their names.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

std::string Door::RowTextLocked(Pty& pty, int row) {
    return ReadRow(pty.vt, pty.screen, row);
}

// The text must stand within one row; a phrase that wraps onto the next is not found.
bool Door::WaitForText(Which which, const std::string& text, int timeoutMs) {
    Pty& pty = ptys_[which];
    return WaitUntil(timeoutMs, [&] {
        int rows, cols;
        vterm_get_size(pty.vt, &rows, &cols);
        for (int row = 0; row < rows; ++row)
            if (RowTextLocked(pty, row).find(text) != std::string::npos) return true;
        return false;
    });
}

bool Door::WaitForBytes(Which which, const std::string& bytes, int timeoutMs) {
    Pty& pty = ptys_[which];
    // Searches everything received in this run, so bytes from before the call match too.
    return WaitUntil(timeoutMs, [&] { return pty.raw.find(bytes) != std::string::npos; });
}

bool Door::PassStartScreens(Which which, const std::string& statsMark) {
    if (!WaitForText(which, "Press RETURN:")) return false;
    SendKeys(which, "\r");
    if (!WaitForText(which, statsMark)) return false;
    // The mark may be visible while the rest is still being drawn; the second RETURN goes out only
    // once the door waits for it.
    WaitIdle();
    SendKeys(which, "\r");
    return WaitForPrompt(which, "Enter Choice:");
}

// Also true at once if the text was never on the screen, so a test first waits for it to appear.
bool Door::WaitForTextGone(Which which, const std::string& text, int timeoutMs) {
    Pty& pty = ptys_[which];
    return WaitUntil(timeoutMs, [&] {
        int rows, cols;
        vterm_get_size(pty.vt, &rows, &cols);
        for (int row = 0; row < rows; ++row)
            if (RowTextLocked(pty, row).find(text) != std::string::npos) return false;
        return true;
    });
}

bool Door::WaitForTextAt(Which which, int row, int column, const std::string& text, int timeoutMs) {
    Pty& pty = ptys_[which];
    return WaitUntil(timeoutMs, [&] {
        std::string line = RowTextLocked(pty, row);
        // The length is checked first because compare throws when the column lies past the end of
        // the string.
        return line.size() >= column + text.size() &&
               line.compare(static_cast<size_t>(column), text.size(), text) == 0;
    });
}

bool Door::WaitForPrompt(Which which, const std::string& text, int timeoutMs) {
    Pty& pty = ptys_[which];
    if (!WaitUntil(timeoutMs, [&] { return CursorAfterLocked(pty, text); })) return false;
    // The cursor may pass behind the text while drawing goes on, so the position is checked again
    // once the door is quiet. Together the two waits can take twice timeoutMs.
    WaitIdle(timeoutMs);
    std::lock_guard<std::mutex> lock(mutex_);
    return CursorAfterLocked(pty, text);
}

bool Door::CursorAfterLocked(Pty& pty, const std::string& text) {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(pty.vt), &pos);
    std::string row = RowTextLocked(pty, pos.row).substr(0, static_cast<size_t>(pos.col));
    // Blanks before the cursor are ignored. With "Enter Choice: " and the cursor in column 14,
    // `end` is 13 and the 13 characters before it match. In an all-blank stretch npos + 1 wraps to
    // 0, so only an empty text fits. A text that ends in a blank cannot match.
    size_t end = row.find_last_not_of(' ') + 1;
    return end >= text.size() && row.compare(end - text.size(), text.size(), text) == 0;
}

bool Door::InputTaken(Which which) {
    Pty& pty = ptys_[which];
    if (pty.master < 0) return true;
    // The harness's own slave shows the same input queue as the door's, so no further open is
    // needed.
    if (pty.slave >= 0) return BytesQueued(pty.slave) == 0;
    const char* name = ptsname(pty.master);
    if (name == nullptr) {
        // A socket: what the door has not read yet is still in its queue.
        int unsent = 0;
        return ioctl(pty.master, TIOCOUTQ, &unsent) != 0 || unsent == 0;
    }
    int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) return true;  // the door has closed it
    bool taken = BytesQueued(slave) == 0;
    close(slave);
    return taken;
}

bool Door::SettledOnce() {
    // Growth since the mark must reach the number of bytes sent. Reads of files count too, so this
    // alone proves little, and the input queues are checked next.
    if (unread_ > 0 && ReadChars(pid_) - readMark_ < unread_) return false;
    unread_ = 0;
    if (!InputTaken(kConsole) || !InputTaken(kCaller) || !Asleep(pid_, true)) return false;
    // The order matters: a door found asleep has finished its writes, so output can now only wait
    // in the master. Held terminals are skipped, as nobody reads them.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Pty& pty : ptys_)
        if (pty.master >= 0 && !pty.held && BytesQueued(pty.master) > 0) return false;
    return true;
}

void Door::WaitIdle(int timeoutMs) {
    // Seen twice with nothing received between: a pty passes the door's
    // last bytes on a moment after its write returned.
    size_t seen = std::string::npos;
    for (int64_t end = NowMs() + timeoutMs; NowMs() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
        // A door that has ended counts as idle, without a failure.
        if (exited_ || !Running()) return;
        if (!SettledOnce()) {
            seen = std::string::npos;
            continue;
        }
        size_t received;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received = ptys_[kConsole].raw.size() + ptys_[kCaller].raw.size();
        }
        // Two settled looks in a row must see the same total: 500 then 500 returns, while 500 then
        // 520 needs another look. The start value npos matches no real size.
        if (received == seen) return;
        seen = received;
    }
    ADD_FAILURE() << "the door did not settle in " << timeoutMs << " ms";
}

Cell Door::CellAt(Which which, int row, int column) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadCell(ptys_[which].vt, ptys_[which].screen, row, column);
}

std::string Door::RowText(Which which, int row) {
    std::lock_guard<std::mutex> lock(mutex_);
    return RowTextLocked(ptys_[which], row);
}

std::string Door::ScreenText(Which which) {
    std::lock_guard<std::mutex> lock(mutex_);
    Pty& pty = ptys_[which];
    int rows, cols;
    vterm_get_size(pty.vt, &rows, &cols);
    std::string text;
    for (int row = 0; row < rows; ++row) text += RowTextLocked(pty, row) + "\n";
    return text;
}

void Door::CursorAt(Which which, int* row, int* column) {
    std::lock_guard<std::mutex> lock(mutex_);
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(ptys_[which].vt), &pos);
    *row = pos.row;
    *column = pos.col;
}

int Door::BellCount(Which which) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ptys_[which].bells;
}

std::string Door::RawOutput(Which which) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ptys_[which].raw;
}

void Door::HoldOutput(Which which, bool hold) {
    {
        // Held output stays in the kernel's buffer, and once that is full the door's writes block,
        // as on a stalled line.
        std::lock_guard<std::mutex> lock(mutex_);
        ptys_[which].held = hold;
    }
    char c = 1;  // a pump in poll looks at its list again
    (void)!write(wakePipe_[1], &c, 1);
}

void Door::SendKeys(Which which, const std::string& bytes) {
    int fd = ptys_[which].master;
    ASSERT_GE(fd, 0) << "no such terminal";
    // Keys on a pty reach the door's end a moment after they are written:
    // WaitIdle waits until the door has read as many bytes.
    if (pid_ > 0 && !exited_ && (which == kConsole || ptys_[which].slave >= 0)) {
        // The mark is taken before the write and only when nothing is outstanding, so sends add
        // up: "abc" and then a RETURN wait for 4 bytes from the first mark. Socket callers are
        // left out, because InputTaken can see their queue.
        if (unread_ == 0) readMark_ = ReadChars(pid_);
        unread_ += static_cast<int64_t>(bytes.size());
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0) << "write: " << std::strerror(errno);
        done += static_cast<size_t>(n);
    }
}

std::string Door::KeySequence(Key key) const {
    struct Entry {
        Key key;
        const char* capability;
        const char* fallback;
    };
    static const Entry kKeys[] = {
        {Key::F1, "kf1", "\033OP"},
        {Key::F5, "kf5", "\033[15~"},
        {Key::F8, "kf8", "\033[19~"},
        {Key::F10, "kf10", "\033[21~"},
        {Key::Left, "kcub1", "\033OD"},
        {Key::Right, "kcuf1", "\033OC"},
        {Key::Up, "kcuu1", "\033OA"},
        {Key::Down, "kcud1", "\033OB"},
        {Key::CtrlLeft, "kLFT5", "\033[1;5D"},
        {Key::CtrlRight, "kRIT5", "\033[1;5C"},
        {Key::Enter, nullptr, "\r"},
        {Key::Esc, nullptr, "\033"},
        {Key::Backspace, "kbs", "\177"},
    };
    // The -1 stands for no output descriptor, and passing `error` keeps setupterm from ending the
    // process when the terminal is unknown.
    std::call_once(terminfoOnce, [this] {
        int error = 0;
        setupterm(term_.c_str(), -1, &error);
    });
    for (const Entry& entry : kKeys) {
        if (entry.key != key) continue;
        if (entry.capability) {
            std::lock_guard<std::mutex> lock(terminfoMutex);
            char* s = tigetstr(entry.capability);
            // tigetstr returns null for a capability the terminal lacks and -1 for a name that is
            // not a string capability; both lead to the fallback.
            if (s != nullptr && s != reinterpret_cast<char*>(-1)) return s;
        }
        return entry.fallback;
    }
    // A key missing from the table gives an empty string, so nothing would be sent.
    return "";
}

void Door::SendKey(Which which, Key key) {
    if (which == kCaller) {
        // A caller's ANSI terminal in normal cursor mode.
        static const std::map<Key, std::string> kCallerKeys = {
            {Key::F1, "\033OP"},           {Key::F5, "\033OT"},   {Key::F8, "\033[19~"},
            {Key::F10, "\033[21~"},        {Key::Left, "\033[D"}, {Key::Right, "\033[C"},
            {Key::Up, "\033[A"},           {Key::Down, "\033[B"}, {Key::CtrlLeft, "\033[1;5D"},
            {Key::CtrlRight, "\033[1;5C"}, {Key::Enter, "\r"},    {Key::Esc, "\033"},
            {Key::Backspace, "\b"},
        };
        // at() throws for a key missing from the map, unlike the console's lookup.
        SendKeys(which, kCallerKeys.at(key));
        return;
    }
    SendKeys(which, KeySequence(key));
}

// Runs under the lock, so the pump is not in the middle of a read. The -1 left behind makes
// SendKeys fail its assertion, InputTaken report true and libvterm's answers go nowhere.
void Door::HangUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    Pty& pty = ptys_[kCaller];
    if (pty.slave >= 0) close(pty.slave);
    pty.slave = -1;
    if (pty.master >= 0) close(pty.master);
    pty.master = -1;
}

void Door::Signal(int signal) {
    // After the exit has been collected the number may belong to another process.
    if (pid_ > 0 && !exited_) kill(pid_, signal);
}

bool Door::Running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    // Collects the child's status, which the kernel hands out only once, so it is stored and later
    // calls answer from exited_.
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exited_ = true;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

// Returns -1 when the time runs out or nothing was started, otherwise the exit code, or 128 plus
// the signal: 143 for signal 15.
int Door::WaitExit(int timeoutMs) {
    int64_t end = NowMs() + timeoutMs;
    while (Running()) {
        if (NowMs() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!exited_) return -1;
    // Let the pump take the last output: the console closes with the door.
    if (ptys_[kConsole].master >= 0)
        WaitUntil(1000, [&] { return ptys_[kConsole].lastOutputMs == -1; });
    // The harness holds the caller's slave open, so no close is reported there; an empty queue is
    // the sign instead. Held output is not waited for.
    if (ptys_[kCaller].master >= 0)
        WaitUntil(1000,
                  [&] { return ptys_[kCaller].held || BytesQueued(ptys_[kCaller].master) <= 0; });
    return exitStatus_;
}

Terminal::Terminal(const std::string& dir, const std::vector<std::string>& argv, int rows, int cols,
                   const std::string& term) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ADD_FAILURE() << "pty: " << std::strerror(errno);
        return;
    }
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, OutputToMaster, &master_);
    std::string slave = ptsname(master_);
    // exec wants pointers to writable strings, so the arguments are copied from the const list.
    std::vector<std::string> all = argv;
    std::vector<char*> args;
    for (std::string& a : all) args.push_back(a.data());
    args.push_back(nullptr);
    std::string termVar = "TERM=" + term;
    pid_ = fork();
    if (pid_ == 0) {
        // As in Door::Start, a new session lets the pty become the controlling terminal.
        setsid();
        int fd = open(slave.c_str(), O_RDWR);
        ioctl(fd, TIOCSCTTY, 0);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        for (int other = 3; other < 1024; ++other) close(other);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", term.c_str(), 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("LINES");
        unsetenv("COLUMNS");
        // The name must be a path, taken relative to `dir` if it does not start with a slash.
        execv(args[0], args.data());
        _exit(127);
    }
    pump_ = std::thread(&Terminal::Pump, this);
}

Terminal::~Terminal() {
    // Here a known exit status is the sign that the child has been reaped.
    StopChildAndPump(pid_, exitStatus_ >= 0, mutex_, stopping_, wakePipe_[1], pump_);
    if (vt_) vterm_free(vt_);
    for (int fd : {master_, wakePipe_[0], wakePipe_[1]})
        if (fd >= 0) close(fd);
}

void Terminal::Pump() {
    for (;;) {
        struct pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {master_, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        if (poll(fds, 2, 100) < 0 && errno != EINTR) return;
        // Only the destructor writes to this pipe, so any byte ends the thread, unlike in
        // Door::Pump.
        if (fds[0].revents) return;
        if (fds[1].revents == 0) continue;
        char buffer[8192];
        std::lock_guard<std::mutex> lock(mutex_);  // as in Door::Pump
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            vterm_input_write(vt_, buffer, static_cast<size_t>(n));
            lastOutputMs_ = NowMs();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // This mark also tells WaitIdle not to look for queued output any more.
            lastOutputMs_ = -1;  // closed
            changed_.notify_all();
            return;
        }
        changed_.notify_all();
    }
}

template <class Pred>
bool Terminal::WaitUntil(int timeoutMs, Pred pred) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

bool Terminal::WaitForText(const std::string& text, int timeoutMs) {
    return WaitUntil(timeoutMs, [&] {
        int rows, cols;
        vterm_get_size(vt_, &rows, &cols);
        for (int row = 0; row < rows; ++row)
            if (ReadRow(vt_, screen_, row).find(text) != std::string::npos) return true;
        return false;
    });
}

bool Terminal::WaitForTextGone(const std::string& text, int timeoutMs) {
    return WaitUntil(timeoutMs, [&] {
        int rows, cols;
        vterm_get_size(vt_, &rows, &cols);
        for (int row = 0; row < rows; ++row)
            if (ReadRow(vt_, screen_, row).find(text) != std::string::npos) return false;
        return true;
    });
}

bool Terminal::WaitForTextAt(int row, int column, const std::string& text, int timeoutMs) {
    return WaitUntil(timeoutMs, [&] {
        std::string line = ReadRow(vt_, screen_, row);
        return line.size() >= column + text.size() &&
               line.compare(static_cast<size_t>(column), text.size(), text) == 0;
    });
}

// `door` may be another process than the one on this terminal, for instance one it talks to; both
// must be asleep. Zero or less means the terminal's own program.
void Terminal::WaitIdle(pid_t door, int timeoutMs) {
    if (door <= 0) door = pid_;
    for (int64_t end = NowMs() + timeoutMs; NowMs() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
        // `continue` still runs the loop's 1 ms sleep, so a failed check does not spin.
        if (unread_ > 0 && ReadChars(pid_) - readMark_ < unread_) continue;
        unread_ = 0;
        if (!Asleep(door, true) || !Asleep(pid_, true)) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (lastOutputMs_ != -1 && BytesQueued(master_) > 0) continue;
        }
        // Looks at the door again after the output check, in case it woke up in between.
        if (Asleep(door, true)) return;
    }
    ADD_FAILURE() << "the terminal did not settle in " << timeoutMs << " ms";
}

Cell Terminal::CellAt(int row, int column) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadCell(vt_, screen_, row, column);
}

std::string Terminal::RowText(int row) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadRow(vt_, screen_, row);
}

std::string Terminal::ScreenText() {
    std::lock_guard<std::mutex> lock(mutex_);
    int rows, cols;
    vterm_get_size(vt_, &rows, &cols);
    std::string text;
    for (int row = 0; row < rows; ++row) text += ReadRow(vt_, screen_, row) + "\n";
    return text;
}

void Terminal::CursorAt(int* row, int* column) {
    std::lock_guard<std::mutex> lock(mutex_);
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    *row = pos.row;
    *column = pos.col;
}

void Terminal::SendKeys(const std::string& bytes) {
    // As Door::SendKeys: WaitIdle waits until the program has read them.
    if (unread_ == 0) readMark_ = ReadChars(pid_);
    unread_ += static_cast<int64_t>(bytes.size());
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0) << "write: " << std::strerror(errno);
        done += static_cast<size_t>(n);
    }
}

int Terminal::WaitExit(int timeoutMs) {
    int64_t end = NowMs() + timeoutMs;
    // A status collected earlier is returned straight away, since waitpid would not deliver it a
    // second time.
    while (exitStatus_ < 0 && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (NowMs() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitStatus_;
}

FrozenClock::FrozenClock(const std::string& path) : path_(path), now_(time(nullptr)) {
    // Creates the file if needed and leaves its contents alone; only its times matter.
    close(open(path_.c_str(), O_WRONLY | O_CREAT, 0644));
    Set(now_);
}

void FrozenClock::Advance(int seconds) {
    // Counts from the stored time, not from the real clock, so the door's time moves only by what
    // the tests add.
    Set(now_ + seconds);
}

void FrozenClock::Options(StartOptions* options) const {
    // The percent sign makes libfaketime take the time from the followed file's timestamp.
    // Monotonic time stays real, so timeouts and sleeps in the door still run out.
    options->faketime = "%";
    options->env["FAKETIME_FOLLOW_FILE"] = path_;
    options->dontFakeMonotonic = true;
}

void FrozenClock::Set(time_t when) {
    now_ = when;
    // Access and modification time are both set, in whole seconds.
    struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path_.c_str(), times, 0);
}

double CpuSeconds(pid_t pid) {
    double total = 0;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // Adds up the threads alive now; one that has ended no longer counts. Without an error
    // argument the iterator throws if the process is gone.
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream file(task.path() / "schedstat");
        unsigned long long onCpu = 0;
        // The first number is the time on a CPU in nanoseconds: 2500000000 adds 2.5 seconds.
        if (file >> onCpu) total += static_cast<double>(onCpu) / 1e9;
    }
    return total;
}

int64_t BytesRead(pid_t pid) {
    return ReadChars(pid);
}

bool WaitAsleep(pid_t pid, int timeoutMs) {
    // Unlike WaitIdle this accepts a thread that sleeps in a write. A timeout of 0 returns false
    // without a look.
    for (int64_t end = NowMs() + timeoutMs; NowMs() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(1)))
        if (Asleep(pid)) return true;
    return false;
}

std::string Dorinfo(bool ansi, int minutes) {
    // The reader goes by position, so no line may be added or left out. COM1 is also the name of
    // the link that Start makes; the tenth line turns on ANSI and the twelfth holds the minutes.
    const std::vector<std::string> lines = {"TEST BBS",
                                            "JANE",
                                            "DOE",
                                            "COM1",
                                            "9600 BAUD,N,8,1",
                                            "0",
                                            "BOB",
                                            "SMITH",
                                            "SOMEWHERE",
                                            ansi ? "2" : "0",
                                            "100",
                                            std::to_string(minutes),
                                            "-1"};
    std::string text;
    // The last line gets its CR LF too.
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return 0;
    }
    // Nothing holds the port after this; the number only says that it was free a moment ago. 0
    // means that none was found.
    close(fd);
    return ntohs(address.sin_port);
}

// The lock lives as long as the returned descriptor, so the caller keeps it open and closes it to
// release the byte. -1 means the file could not be opened or the byte is taken.
int HoldLockByte(const std::string& path, int byte) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // The zeroed l_pid is required for this kind of lock.
    struct flock hold {};
    hold.l_type = F_WRLCK;
    hold.l_whence = SEEK_SET;
    hold.l_start = byte;
    hold.l_len = 1;
    // The lock belongs to this open of the file and not to the process, so it also conflicts with
    // other opens within the test itself. It does not wait for a holder.
    if (fcntl(fd, F_OFD_SETLK, &hold) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace e2e
