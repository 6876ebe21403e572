// The spell checker of a new puzzle as the caller sees it: each word looked
// up (puzzles/dictionary), the words found nowhere listed and collected for
// the sysop.
#include "game/spell_checker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screens/screen_table.h"
#include "state/door_state.h"
#include "term/output.h"

int SpellCheckPuzzle(char* puzzle, int maxLen, char* wordListPath) {
    spellCheckFigures = {};
    Dictionary dict{};
    if (!OpenDictionary(dict, puzzle)) return 0;
    int collecting = OpenCollectingFile();
    if (AnsiMode()) GotoXY(18, 40);
    SayAt(0, 0, "Please wait..", Plain(kGreen), 0);

    int result = 0;
    int listed = 0;
    const char* at = puzzle;
    while (*at) {
        auto inWord = [](char c) { return (c >= 'A' && c <= 'Z') || c == '\''; };
        if (!inWord(*at)) {
            at++;
            continue;
        }
        const char* wordStart = at;
        while (*at && inWord(*at)) at++;
        long wordLength = std::min<long>(at - wordStart, kMaxWord);
        char word[kMaxWord + 1];
        std::memcpy(word, wordStart, static_cast<size_t>(wordLength));
        word[wordLength] = '\0';

        if (WordPasses(dict, word, wordLength, wordListPath)) continue;

        result = 1;
        if (listed == 0) {
            Bell();
            if (AnsiMode()) {
                GotoXY(13, 32);
                Blanks(30, kCurrentLook);
                GotoXY(14, 30);
                Blanks(34, kCurrentLook);
                GotoXY(16, 47 - (maxLen + 2) / 2);
                Blanks(maxLen + 2, kCurrentLook);
            } else {
                ClearScreen();
                Lines(3);
            }
            SayAt(13, 39, "Unknown Word(s):", BrightBlinking(kRed));
        }
        if (listed == 3) {
            SayAt(17, 41, "(And More)", BrightBlinking(kRed));
            break;
        }
        char shown[kMaxWord + 3];
        std::snprintf(shown, sizeof shown, "'%s'", word);
        CollectWord(collecting, shown);
        SayCentredOn(14 + listed, 47, shown, Bright(kMagenta));
        listed++;
    }

    if (AnsiMode()) {
        GotoXY(18, 40);
        Blanks(13, kCurrentLook);
    } else {
        NewLine();
    }
    NewLine();
    CloseDictionary(dict);
    return result;
}
