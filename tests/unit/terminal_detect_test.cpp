// Which telnet terminal-type names are UTF-8 terminals and which BBS ones.
#include "term/terminal_detect.h"

#include <gtest/gtest.h>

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

}  // namespace
