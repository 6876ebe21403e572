// Reading back the local screen's video array in unit tests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "term/local_screen.h"

namespace video_test {

// The characters of `row` from column `from` to `to`, both included.
inline std::string RowText(int row, int from = 0, int to = kScreenCols - 1) {
    std::string text;
    for (int c = from; c <= to; ++c) {
        uint8_t ch, attr;
        VideoReadCell(row, c, &ch, &attr);
        text += static_cast<char>(ch);
    }
    return text;
}

inline uint8_t AttrAt(int row, int column) {
    uint8_t ch, attr;
    VideoReadCell(row, column, &ch, &attr);
    return attr;
}

// The local screen's text as one line, for a death test's stderr: FatalError
// shows its two lines there, and exit(1) runs this.
inline void DumpLocalScreen() {
    const uint8_t* cells = VideoArray();
    for (int cell = 0; cell < kScreenCols * 25; ++cell) {
        uint8_t c = cells[cell * 2];
        std::fputc(c >= ' ' && c < 127 ? c : ' ', stderr);
    }
    std::fputc('\n', stderr);
}

}  // namespace video_test
