// Files the benchmarks hand the door or read themselves.
#pragma once

#include <string>

#include "tests/fixtures.h"

namespace bench {

// A DOOR.SYS of 52 lines: JOE CALLER on COM1 at 38400 baud, 60 minutes left,
// ANSI graphics; the other lines empty.
inline std::string DoorSys() {
    std::string text;
    for (int n = 1; n <= 52; ++n) {
        const char* line = n == 1    ? "COM1:"
                           : n == 5  ? "38400"
                           : n == 10 ? "JOE CALLER"
                           : n == 19 ? "60"
                           : n == 20 ? "GR"
                                     : "";
        text += std::string(line) + "\r\n";
    }
    return text;
}

// Active player `i` of a large month, "PLAYER i", with solved, failed and
// champion counts spread so that scores both differ and tie.
inline PlayerRecord SpreadPlayer(int i) {
    PlayerRecord r = fixtures::NewPlayer(("PLAYER " + std::to_string(i)).c_str());
    r.solved = static_cast<uint16_t>((i * 7919u) % 1000u);
    r.failed = static_cast<uint16_t>((i * 104729u) % 300u);
    r.champScores = static_cast<uint16_t>(i % 17);
    return r;
}

}  // namespace bench
