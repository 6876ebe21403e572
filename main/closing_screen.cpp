// The closing screen of a caller who returns to the BBS from the main menu:
// his record saved, the bulletins written, the farewell.
#include "main/closing_screen.h"

#include <cstring>
#include <string>

#include "platform/web_text.h"
#include "players/bulletins.h"
#include "players/player_file.h"
#include "state/door_state.h"
#include "term/colours.h"
#include "term/input.h"
#include "term/output.h"
#include "term/save_failure.h"

namespace {

std::string BbsName() {
    return std::string(door.config.bbsName,
                       strnlen(door.config.bbsName, sizeof door.config.bbsName));
}

// The name with every letter after `last` (a to z) hidden as "-".
std::string RevealedName(const std::string& name, char last) {
    std::string line = name;
    for (char& c : line) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 128 && std::isalpha(u) && std::tolower(u) > last) c = '-';
    }
    return line;
}

bool NameHolds(const std::string& name, char letter) {
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 128 && std::tolower(u) == letter) return true;
    }
    return false;
}

void WriteRevealLine(const std::string& line, int linesBefore) {
    int length = static_cast<int>(line.size());
    int column = door.halfWidth - length / 2 - (length % 2);
    if (AnsiMode()) {
        GotoXY(7 + linesBefore, column);
    } else {
        char indent[100];
        PutText(MakeSpaces(column, indent), kAtCursor, Look{kKeep, kKeep, kKeep, kKeep});
    }
    for (char c : line) {
        char one[2] = {c, '\0'};
        PutText(one, kAtCursor, Bright(c == '-' ? kGreen : kLightGray));
    }
    if (!AnsiMode()) NewLine();
}

// The BBS name uncovered letter by letter, a line on every second pass that
// reveals something, and the whole name last when a pass is left over.
void RevealBbsName() {
    std::string name = BbsName();
    int revealing = 0;
    int sinceWritten = 0;
    int written = 0;
    for (char letter = 'a'; letter <= 'z'; letter++) {
        if (!NameHolds(name, letter)) continue;
        revealing++;
        sinceWritten++;
        if (revealing % 2 == 0) {
            WriteRevealLine(RevealedName(name, letter), written++);
            sinceWritten = 0;
        }
    }
    if (sinceWritten % 2 == 1) WriteRevealLine(RevealedName(name, 'z'), written);
}

void PutIndent(int count) {
    char spaces[100];
    PutText(MakeSpaces(count, spaces), kAtCursor, Look{kKeep, kKeep, kKeep, kKeep});
}

void WriteGoodbye() {
    const bool wide = WideScreen();
    if (wide) {
        PutIndent(15);
    } else if (BbsName().size() < 26) {
        PutIndent(10);
    }
    PutText("Returning To ", kAtCursor, Bright(kRed));
    PutText("BBS", kAtCursor, Bright(kCyan));
    PutText(". ", kAtCursor, Bright(kBrown));
    if (!wide) {
        NewLine();
        PutText("    ", kAtCursor, Look{kKeep, kKeep, kKeep, kKeep});
    }
    PutText("Wait While I ", kAtCursor, Plain(kBrown));
    PutText("Untie Your Noose!", kEndLine, Bright(kGreen));
    NewLine();
    NewLine();
}

}  // namespace

void ClosingScreen() {
    const bool ansi = AnsiMode();
    TellSaveLoss(SaveCallerRecord());
    EndCallOnLockError();  // a lock lost on the way out: the bulletins wait for a sound call
    const bool bulletins = BulletinsWanted();
    if (bulletins) {
        ClearScreen();
        if (ansi) {
            GotoXY(11, 28);
        } else {
            for (int i = 0; i < 11; i++) NewLine();
        }
        PutText("...Generating Bulletin...", ansi ? kAtCursor : kCentred, Bright(kGreen));
    }
    if (bulletins || WebFolderWanted(door.later.webFolder)) WriteBulletins();

    ClearScreen();
    NewLine();
    NewLine();
    PutText("Gibbetron v5.3!", kCentredLine, BrightBlinking(kRed));
    if (!ansi) {
        NewLine();
        NewLine();
    }
    RevealBbsName();
    if (ansi) NewLine();
    NewLine();
    NewLine();

    const char* sysop = door.config.sysopName;
    std::string name(sysop, strnlen(sysop, sizeof door.config.sysopName));
    if (name != "Not Shown In Door") {
        PutText(("Thank Your SysOp: " + name).c_str(), kCentredLine, Bright(kMagenta));
    }
    NewLine();
    NewLine();
    WriteGoodbye();
}
