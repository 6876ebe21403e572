// Records one scripted /LOCAL /TEST call per display mode on a frozen clock:
// the caller's stream (OUT.), the local screen after each step and the files
// the call leaves, into <dir>/ansi and <dir>/text. tools/check-stream.sh
// compares two recordings byte for byte, to show a change kept the door's
// output as it was.
//
// Usage: record_call <dir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "state/types.h"
#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;

// Plays one fixed script against the door, once in ANSI and once in text. Record fills a working
// directory with players, slots and a record, starts the door and walks it through Recorder's
// steps, each waiting for its answer before the next key goes out. Results are copied out only
// when the call reached its scripted end. The fixed time keeps dates in the output equal between
// runs.
const time_t kWhen = 1797933600;  // 2026-12-22 10:00:00 UTC

// ALPHA needs a record as the champion of puzzles 1 to 3: a credit for a name not in the file goes
// to no one.
std::string Players() {
    std::string bytes = e2e::PlayerFileHead();
    for (const char* name : {"ALPHA", "SYSOP"}) {
        PlayerRecord r = fixtures::NewPlayer(name);
        r.solved = 2;
        r.currentRun = 1;
        bytes += fixtures::Bytes(r);
    }
    return bytes;
}

std::string Slot(const std::string& puzzle, const std::string& champion,
                 const std::string& lock = "") {
    fixtures::SlotLines slot;
    slot.puzzle = puzzle;
    slot.champion = champion;
    slot.timesFailed = "4";
    slot.lock = lock;
    return slot.Bytes();
}

// Once ok is false, later steps do nothing, so the script needs no check after each line and only
// the first failed step is printed.
struct Recorder {
    e2e::Door door;
    std::string screens;
    bool ok = true;

    // Sends keys and waits for the answer: new output, then `expected` on the
    // screen, then the door settled.
    void Step(const std::string& keys, const std::string& expected) {
        if (!ok) return;
        Send(keys);
        if (!door.WaitForText(kConsole, expected)) {
            std::fprintf(stderr, "no \"%s\" after \"%s\":\n%s", expected.c_str(), keys.c_str(),
                         door.ScreenText(kConsole).c_str());
            ok = false;
            return;
        }
        // The expected text can appear before the rest of the screen is drawn, and a snapshot
        // taken then could differ between runs.
        door.WaitIdle();
        screens += "=== " + keys + "\n" + door.ScreenText(kConsole);
    }
    // Sends all but the last key one at a time and gives the last to Step, so EABFGHI adds one
    // snapshot, not seven. The string must hold at least one key.
    void Keys(const std::string& letters, const std::string& expected) {
        for (size_t i = 0; ok && i + 1 < letters.size(); i++) {
            Send(letters.substr(i, 1));
            door.WaitIdle();
        }
        Step(letters.substr(letters.size() - 1), expected);
    }
    // Measures the output before sending, so even an instant answer counts as new. Without the
    // wait, Step could match text left from the previous screen. After 500 tries of 10 ms, about 5
    // seconds, it returns without an error and leaves the verdict to Step.
    void Send(const std::string& keys) {
        size_t before = door.RawOutput(kConsole).size();
        door.SendKeys(kConsole, keys);
        for (int i = 0; i < 500 && door.RawOutput(kConsole).size() == before; i++) usleep(10000);
    }
};

bool Record(const std::string& dir, bool ansi) {
    Recorder r;
    e2e::FrozenClock clock(r.door.PathOf("clock"));
    struct timespec when[2] = {{kWhen, 0}, {kWhen, 0}};
    utimensat(AT_FDCWD, r.door.PathOf("clock").c_str(), when, 0);
    e2e::StartOptions options;
    clock.Options(&options);
    options.env["TZ"] = "UTC";
    r.door.CreateConfig({"puzzleCount=4", "solvePoints=20", "failPoints=10", "champPoints=5",
                         "puzzleLogPath=puzzles.log", "logPath=gb53.log"});
    r.door.WriteFile("Gibb.USR", Players());
    r.door.WriteFile("record", "ALPHA\r\nOLD ONE\r\n11/01/26 at 10:00:00\r\n4\r\n");
    r.door.WriteFile("champ1", Slot("LOCKED ONE", "ALPHA", "LOCK"));
    r.door.WriteFile("champ2", Slot("SECRET WORD", "ALPHA"));
    r.door.WriteFile("champ3", Slot("HELLO WORLD", "ALPHA"));
    r.door.WriteFile("champ4", Slot("MY OWN PUZZLE", "SYSOP"));
    r.door.WriteFile("Gibb.LCK", "");
    // A LOCK line without a live holder is cleared as stale, so this held byte is what keeps
    // puzzle 1 locked during the call.
    int lockFd = e2e::HoldLockByte(r.door.PathOf("Gibb.LCK"), 101);
    r.door.Start({"gb53.cfg", "/LOCAL", "/TEST", "/S"}, options);
    if (!r.door.PassStartScreens(kConsole)) return false;
    if (!ansi) {
        r.Step("5", "Use (A)nsi or (T)ext");
        r.Step("T", "(8)0 columns?");
        r.Step("8", "Enter Choice:");
    }
    r.door.SendKey(kConsole, e2e::Key::Right);
    r.door.SendKey(kConsole, e2e::Key::CtrlLeft);
    r.Step("4", "The puzzle failed most was:");
    r.Step("\r", "Enter Choice:");
    r.Step("6", "ENTER=Puzzle #1");
    r.Step("1\r", "Sorry, that puzzle is LOCKED");
    r.Step("\r", "ENTER=Puzzle #2");
    r.Step("\r", "Press RETURN - Q To Quit");
    r.Step("\r", "Guess Letter:");
    r.Step("6", "Do you wish to quit [Y/N]?");
    r.Step("N", "Guess Letter:");
    r.Step("4", "The puzzle failed most was:");
    r.Step("\r", "Guess Letter:");
    r.Step("2", "Press RETURN:");
    r.Step("\r", "Guess Letter:");
    // SECRET WORD has an E but none of the other six letters, so the sixth miss, I, loses the
    // puzzle.
    r.Keys("EABFGHI", "Sorry, you missed that one!");
    r.Step("\r", "ENTER=Puzzle #3");
    r.Step("2\r", "Play again tomorrow.");
    r.Step("\r", "ENTER=Puzzle #3");
    r.Step("\r", "Press RETURN - Q To Quit");
    r.Step("\r", "Guess Letter:");
    r.Keys("LZHEOWRD", "Congratulations, you solved it!");
    r.Step("\r", "Enter an acceptable puzzle now");
    r.Keys("a new one", "A NEW ONE");
    r.Step("6", "Do you wish to quit [Y/N]?");
    r.Step("N", "Enter an acceptable puzzle now");
    r.Step("3", "-Press Any Key-");
    r.Step(" ", "H I G H");
    r.Step(" ", "Enter an acceptable puzzle now");
    r.Step("1", "-Press Any Key");
    r.Step("Q", "Enter an acceptable puzzle now");
    // Goes on from the A NEW ONE typed above, across the detours in between.
    r.Keys(" here\r", "Is this correct [Y,N]?");
    r.Step("Y", "Good Job!");
    r.Step("\r", "ENTER=Puzzle #4");
    r.Step("\r", "CHAMPION");
    r.Step("\r", "ENTER=Puzzle #1");
    r.Step("Q", "Enter Choice:");
    r.Step("2", "Press RETURN:");
    r.Step("\r", "Enter Choice:");
    r.Step("3", "-Press Any Key-");
    r.Step(" ", "H I G H");
    r.Step(" ", "Enter Choice:");
    r.Step("7", "Return To BBS");
    if (r.ok) r.door.SendKeys(kConsole, "Y");
    int status = r.door.WaitExit();
    // Closed only after the door has ended, since closing gives the byte back.
    close(lockFd);
    if (!r.ok || status != 8) {
        std::fprintf(stderr, "the call did not end as scripted (status %d)\n", status);
        return false;
    }
    mkdir(dir.c_str(), 0755);
    std::ofstream(dir + "/screens.txt", std::ios::binary) << r.screens;
    for (const char* name : {"OUT.", "Gibb.USR", "record", "today.usr", "champ2", "champ3",
                             "champ4", "gb53.log", "puzzles.log"})
        std::ofstream(dir + "/" + name, std::ios::binary) << r.door.ReadFile(name);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_call <dir>\n");
        return 2;
    }
    std::string dir = argv[1];
    // Made first because the mkdir in Record creates only the last part of its path.
    mkdir(dir.c_str(), 0755);
    bool ok = Record(dir + "/ansi", true) && Record(dir + "/text", false);
    return ok ? 0 : 1;
}
