// The title screens shown once per call: the block-letter banner for text
// callers, the noose, tune and skippable picture for ANSI callers.
#include "screens/title.h"

#include <cstring>
#include <string>

#include "screens/screen_table.h"
#include "screens/tunes.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"

namespace {

const char kDashes[] = "-----------------------------------";
const char* const kCredits[] = {
    "Guess Letters Before The Trap Drops!",
    "A Multi-Node Hangman Door For BBSes",
    "Champions Write The Next Puzzle",
};

// The product name in block letters ('#' stands for a full block).
const char* const kBanner[2][5] = {
    {
        " ####  ###  ####   #### ",
        "#       #   #   #  #   #",
        "#  ##   #   ####   #### ",
        "#   #   #   #   #  #   #",
        " ####  ###  ####   #### ",
    },
    {
        "##### ##### ####   ###  #   #",
        "#       #   #   # #   # ##  #",
        "####    #   ####  #   # # # #",
        "#       #   #  #  #   # #  ##",
        "#####   #   #   #  ###  #   #",
    },
};

// Reads keys until Enter; the chat's redraw code counts as Enter.
void FlushThenWaitForReturn() {
    FlushInput();
    for (;;) {
        int key = GetKey(kWaitForKey);
        if (key == kReturnKey || key == kChatEnded) return;
    }
}

void Centred(const char* text) {
    PutText(text, kCentredLine, Plain(kLightGray));
}

const ScreenRow kAnsiName[] = {
    {10, 44, "\xFE ", {kBlue, kBlack, 1, 0}},
    {0, 0, "Gibbetron Online Game ", {kCyan, kBlack, 1, 0}},
    {0, 0, "\xFE", {kBlue, kBlack, 1, 0}},
};

const ScreenRow kNoose[] = {
    {4, 55, "\xB1\xB2\xB2", {kRed, kBlack, 0, 0}},
    {5, 55, "\xB1\xB2\xB2", {kRed, kBlack, 0, 0}},
    {6, 55, "\xB1\xB1\xB2", {kRed, kBlack, 0, 0}},
    {7, 55, "\xDC\xDF\xDC", {kRed, kBlack, 0, 0}},
    {8, 53, "\xDC\xDF   \xDF\xDC", {kRed, kBlack, 0, 0}},
    {9, 52, "\xDF       \xDF", {kRed, kBlack, 0, 0}},
    {11, 52, "\xDC       \xDC", {kRed, kBlack, 0, 0}},
    {12, 53, "\xDF\xDC   \xDC\xDF", {kRed, kBlack, 0, 0}},
    {13, 55, "\xDF\xDF\xDF", {kRed, kBlack, 0, 0}},
};

const ScreenRow kAnsiCredits[] = {
    {15, 41, kCredits[0], {kLightGray, kBlack, 1, 0}},
    {16, 41, kCredits[1], {kMagenta, kBlack, 1, 0}},
    {17, 42, kCredits[2], {kMagenta, kBlack, 0, 0}},
    {19, 50, "Press RETURN: ", {kGreen, kBlack, 0, 0}},
};

// The picture, rows 3 to 22 from column 8. Each letter stands for a glyph
// in its colour: ':' shading, '\' shading strokes, '/' blue strokes, 'G'
// blinking green blocks, 'Y' and 'y' yellow blocks; anything else is itself
// in white.
constexpr int kPictureTop = 3;
constexpr int kPictureColumn = 8;
const char* const kPicture[] = {
    "::::::::::::::::::::::::::::::",    ":\\                          \\:",
    ":\\   yyyyyyyyyyyyyyyyyy     \\:",  ":\\   YY  /          Y       \\:",
    ":\\   YY /           Y       \\:",  ":\\   YY/            G       \\:",
    ":\\   YY            GGG      \\:",  ":\\   YY           G G G     \\:",
    ":\\   YY             G       \\:",  ":\\   YY  v.5.3     G G      \\:",
    ":\\   YY           G   G     \\:",  ":\\   YY                     \\:",
    ":\\   YY       yyyyyyyyyyy   \\:",  ":\\   YY       Y         Y   \\:",
    ":\\   YY      /Y         Y\\  \\:", ":\\   YY     / Y         Y \\ \\:",
    ":\\ yyYYyy  /  Y         Y  \\\\:", ":\\ YYYYYY /   Y         Y   \\:",
    ":\\                          \\:",  "::::::::::::::::::::::::::::::",
};

struct PictureInk {
    char letter;
    char glyph;
    uint8_t fg;
    uint8_t bold;
    uint8_t blink;
};

const PictureInk kInks[] = {
    {':', '\xB0', kBlack, 1, 0}, {'\\', '\\', kBlack, 1, 0},  {'/', '/', kBlue, 0, 0},
    {'G', '\xDB', kGreen, 0, 1}, {'Y', '\xDB', kBrown, 1, 0}, {'y', '\xDC', kBrown, 1, 0},
};

PictureInk InkOf(char letter) {
    for (const PictureInk& ink : kInks) {
        if (ink.letter == letter) return ink;
    }
    if (letter == ' ') return {' ', ' ', kKeep, kKeep, kKeep};
    return {letter, letter, kLightGray, 1, 0};
}

// One row of the picture, a piece of PutText for each run of one ink.
void DrawPictureRow(int row, const char* letters) {
    GotoXY(row, kPictureColumn);
    size_t length = std::strlen(letters);
    for (size_t start = 0; start < length;) {
        PictureInk ink = InkOf(letters[start]);
        std::string piece;
        size_t end = start;
        while (end < length && InkOf(letters[end]).fg == ink.fg &&
               InkOf(letters[end]).bold == ink.bold && InkOf(letters[end]).blink == ink.blink) {
            piece += InkOf(letters[end]).glyph;
            end++;
        }
        PutText(piece.c_str(), kAtCursor, Look{ink.fg, kBlack, ink.bold, ink.blink});
        start = end;
    }
}

}  // namespace

void ShowTextTitle() {
    NewLine();
    NewLine();
    for (const auto& block : kBanner) {
        for (const char* line : block) {
            std::string text(line);
            for (char& c : text) {
                if (c == '#') c = '\xDB';
            }
            Centred(text.c_str());
        }
        NewLine();
    }
    Centred("BBS Door Game  Version 5.3!");
    Centred(kDashes);
    for (const char* credit : kCredits) Centred(credit);
    Centred(kDashes);
    NewLine();
    PutText("Press RETURN:", kCentred, Plain(kLightGray));
    FlushThenWaitForReturn();
}

void ShowAnsiTitle() {
    DrawRows(kAnsiName);
    DrawRows(kNoose);
    PlayTitleTune();

    // The caller may skip the picture with a space or Ctrl-K.
    door.outputSkip = 1;
    int row = kPictureTop;
    for (const char* letters : kPicture) {
        if (OutputSkipped()) break;
        DrawPictureRow(row++, letters);
    }
    door.outputSkip = 0;

    DrawRows(kAnsiCredits);
    FlushThenWaitForReturn();
}
