// The gallows: the platform's forms and the figure's rows and pieces, shared
// by the main menu, the play and its outcome.
#include "screens/gallows.h"

#include "term/output.h"

const char kFullPlatform[] = "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xB2\xB2\xB1\xB1\xB0\xB0";
const char* const kShrunkPlatform[3] = {
    "  \xB1\xB1\xB2\xB2\xDB\xB2\xB2\xB1\xB1  ",
    "    \xB2\xB2\xDB\xB2\xB2    ",
    "    \xB2\xB2 \xB2\xB2    ",
};

namespace {

// The figure's four rows (7 to 10) for 0 to 6 misses.
struct FigureRow {
    int row;
    int column;
    const char* byMisses[7];
};
const FigureRow kFigureRows[4] = {
    {7, 14, {" ", "o", "o", "o", "o", "o", "o"}},
    {8, 13, {"   ", "   ", " \xDB ", "\xDD\xDB ", "\xDD\xDB\xDE", "\xDD\xDB\xDE", "\xDD\xDB\xDE"}},
    {9, 13, {"   ", "   ", " \xDB ", " \xDB ", " \xDB ", "\xDC\xDB ", "\xDC\xDB\xDC"}},
    {10, 13, {"   ", "   ", "   ", "   ", "   ", "\xDD  ", "\xDD \xDE"}},
};

// The piece a miss adds to the figure (a second one or none).
struct FigurePiece {
    int row;
    int column;
    const char* text;
};
const FigurePiece kMissPieces[6][2] = {
    {{7, 14, "o"}, {0, 0, nullptr}},     {{8, 14, "\xDB"}, {9, 14, "\xDB"}},
    {{8, 13, "\xDD"}, {0, 0, nullptr}},  {{8, 15, "\xDE"}, {0, 0, nullptr}},
    {{9, 13, "\xDC"}, {10, 13, "\xDD"}}, {{9, 15, "\xDC"}, {10, 15, "\xDE"}},
};

void PutAt(int row, int column, const char* text, Look look) {
    GotoXY(row, column);
    Put(text, look);
}

}  // namespace

void DrawPlatform(const char* platform, Look look) {
    PutAt(11, 8, platform, look);
}

void DrawFigure(int misses, Look look) {
    int m = misses > 6 ? 6 : misses < 0 ? 0 : misses;
    for (const FigureRow& row : kFigureRows) PutAt(row.row, row.column, row.byMisses[m], look);
}

void DrawMissPiece(int miss, Look look) {
    if (miss < 1 || miss > 6) return;
    for (const FigurePiece& piece : kMissPieces[miss - 1])
        if (piece.text != nullptr) PutAt(piece.row, piece.column, piece.text, look);
}
