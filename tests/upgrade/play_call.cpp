// Plays one local call of any build of the door on a pseudo-terminal, for the
// upgrade check and the fixtures: the caller the configuration's drop file
// names (a local one, COM0) solves a slot with the given guesses and enters
// the slot's next puzzle.
//
// Usage: play_call <gb53> <dir> <configuration> <slot> <guesses> <new puzzle>
// Exit status 0 when the call went as planned to the return to the BBS.
#include <cstdio>
#include <string>

#include "tests/e2e/harness.h"

namespace {

struct Call {
    e2e::Terminal& screen;
    bool ok = true;

    void Press(const std::string& keys, const std::string& expected) {
        if (!ok) return;
        screen.SendKeys(keys);
        if (screen.WaitForText(expected, 10000)) {
            screen.WaitQuiet(150);
            return;
        }
        std::fprintf(stderr, "play_call: no \"%s\" after \"%s\":\n%s", expected.c_str(),
                     keys.c_str(), screen.ScreenText().c_str());
        ok = false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: play_call <gb53> <dir> <configuration> <slot> <guesses> <new "
                     "puzzle>\n");
        return 2;
    }
    const std::string guesses = argv[5];
    // The local speaker silent (/S), as the end-to-end calls play.
    e2e::Terminal screen(argv[2], {argv[1], argv[3], "/S"});
    Call call{screen};
    if (!screen.WaitForText("Press RETURN:", 10000)) {
        std::fprintf(stderr, "play_call: no title:\n%s", screen.ScreenText().c_str());
        return 1;
    }
    call.Press("\r", "User Name:");
    call.Press("\r", "Enter Choice:");
    call.Press("6", "ENTER=Puzzle #");
    call.Press(std::string(argv[4]) + "\r", "Press RETURN - Q To Quit");
    call.Press("\r", "Guess Letter:");
    for (size_t i = 0; call.ok && i + 1 < guesses.size(); i++) {
        screen.SendKeys(guesses.substr(i, 1));
        screen.WaitQuiet(100);
    }
    call.Press(guesses.substr(guesses.size() - 1), "Congratulations, you solved it!");
    call.Press("\r", "Enter an acceptable puzzle now");
    call.Press(std::string(argv[6]) + "\r", "Is this correct [Y,N]?");
    call.Press("Y", "Good Job!");
    call.Press("\r", "ENTER=Puzzle #");
    call.Press("Q", "Enter Choice:");
    call.Press("7", "Return To BBS");
    if (!call.ok) return 1;
    screen.SendKeys("Y");
    int status = screen.WaitExit(10000);
    if (status != 8) {
        std::fprintf(stderr, "play_call: the door ended with %d, not 8\n", status);
        return 1;
    }
    return 0;
}
