// Which telnet terminal-type names are UTF-8 terminals and which BBS ones,
// and the cursor report among what else the caller sends.
#include "term/terminal_detect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The near misses matter as much as the matches: "SCREEN.xterm" and "tmux-256color" are accepted
// with what follows the family name, but "LINUXCONSOLE" and "ANSI-X" must stay unknown, so a bare
// prefix is not enough. The names come in both letter cases, and an empty name is unknown.
TEST(TerminalDetect, TerminalTypeNames) {
    const struct {
        const char* name;
        TerminalKind kind;
    } cases[] = {
        {"XTERM-256COLOR", kTerminalUtf8},  {"xterm", kTerminalUtf8},
        {"VT100", kTerminalUtf8},           {"linux", kTerminalUtf8},
        {"SCREEN.xterm", kTerminalUtf8},    {"tmux-256color", kTerminalUtf8},
        {"ANSI", kTerminalCp437},           {"ansi-bbs", kTerminalCp437},
        {"SYNCTERM", kTerminalCp437},       {"PCANSI", kTerminalCp437},
        {"LINUXCONSOLE", kTerminalUnknown}, {"ANSI-X", kTerminalUnknown},
        {"DUMB", kTerminalUnknown},         {"", kTerminalUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerminalKindOfType(c.name), c.kind);
    }
}

TEST(TerminalDetect, CursorReportAmongOtherBytes) {
    const struct {
        std::string bytes;
        int state, row, column;
    } cases[] = {
        {"\x1b[25;3R", 4, 25, 3},
        {"x\x1b\x1b[25;2R", 4, 25, 2},  // the caller's Esc just before the answer
        {"\x1b[1;\x1b[7;9R", 4, 7, 9},  // a broken report, then a whole one
        {"\x1b[12345;2R", 0, 0, 0},     // no terminal has a row that far down
        {"\x1b[25;3R\x1b[1;1R", 4, 25, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(1));
        CursorReport report{};
        for (char byte : c.bytes) ReadCursorReport(&report, static_cast<uint8_t>(byte));
        EXPECT_EQ(report.state, c.state);
        if (c.state == 4) {
            EXPECT_EQ(report.row, c.row);
            EXPECT_EQ(report.column, c.column);
        }
    }
}

}  // namespace
