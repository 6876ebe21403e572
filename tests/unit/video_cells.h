// Reading back the local screen's video array in unit tests.
#pragma once
#include <cstdint>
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

}  // namespace video_test
