// Terminal detection at the start of a call: the telnet terminal type, then
// a cursor position report after one multi-byte character.
#include "term/terminal_detect.h"

#include <cstring>

#include "comm/serial_port.h"
#include "platform/clock.h"
#include "platform/serial_device.h"
#include "platform/wait.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"

namespace {

// The whole wait, and the part of it the telnet client has to answer in
// before the terminal itself is asked.
constexpr int64_t kDetectMs = 1000;
constexpr int64_t kTypeMs = 500;

struct TypeRule {
    const char* name;
    bool prefix;  // names that start with it
    TerminalKind kind;
};

const TypeRule kTypeRules[] = {
    {"XTERM", true, kTerminalUtf8},      {"VT", true, kTerminalUtf8},
    {"LINUX", false, kTerminalUtf8},     {"SCREEN", true, kTerminalUtf8},
    {"TMUX", true, kTerminalUtf8},       {"ANSI", false, kTerminalCp437},
    {"ANSI-BBS", false, kTerminalCp437}, {"SYNCTERM", false, kTerminalCp437},
    {"PCANSI", false, kTerminalCp437},   {"PC-ANSI", false, kTerminalCp437},
    {"QANSI", false, kTerminalCp437},    {"SCOANSI", false, kTerminalCp437},
    {"NETRUNNER", false, kTerminalCp437}};

}  // namespace

void ReadCursorReport(CursorReport* report, int c) {
    switch (report->state) {
        case 0:
            if (c == 27) report->state = 1;
            return;
        case 1:
            // A second ESC (the caller's Esc key just before) starts afresh.
            if (c != 27) report->state = c == '[' ? 2 : 0;
            report->row = report->column = 0;
            return;
        case 2:
        case 3: {
            int& field = report->state == 2 ? report->row : report->column;
            if (c >= '0' && c <= '9' && field < 1000) {
                field = field * 10 + (c - '0');
            } else if (c == ';' && report->state == 2) {
                report->state = 3;
            } else if (c == 'R' && report->state == 3) {
                report->state = 4;
            } else {
                report->state = c == 27 ? 1 : 0;
            }
            return;
        }
        default:
            return;
    }
}

namespace {

// Waits until `done` says so or the time is `untilMs`; what arrives from the
// caller meanwhile goes to `report` (typed keys are dropped).
template <class Done>
void WaitForAnswer(int64_t untilMs, CursorReport* report, Done done) {
    while (!done() && MonotonicMillis() < untilMs) {
        CarrierCheck();
        int c = ReceiveChar();
        if (c != 0) {
            ReadCursorReport(report, c);
            continue;
        }
        WaitForInput(untilMs);
    }
}

TerminalKind TelnetKind(char* name, size_t size) {
    return SerialTerminalType(name, size) == 1 ? TerminalKindOfType(name) : kTerminalUnknown;
}

}  // namespace

TerminalKind TerminalKindOfType(const char* name) {
    char upper[41];
    size_t length = 0;
    for (; name[length] != '\0' && length < sizeof upper - 1; ++length) {
        char c = name[length];
        upper[length] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[length] = '\0';
    for (const TypeRule& rule : kTypeRules) {
        size_t n = std::strlen(rule.name);
        if (rule.prefix ? std::strncmp(upper, rule.name, n) == 0
                        : std::strcmp(upper, rule.name) == 0)
            return rule.kind;
    }
    return kTerminalUnknown;
}

void DetectTerminal() {
    if (door.comPort == 0) return;
    int64_t start = MonotonicMillis();
    CursorReport report{};
    char name[41] = "";
    TerminalKind kind = kTerminalUnknown;
    if (SerialSpeaksTelnet()) {
        SerialAskTerminalType();
        WaitForAnswer(start + kTypeMs, &report,
                      [&] { return SerialTerminalType(name, sizeof name) != 0; });
        kind = TelnetKind(name, sizeof name);
    }
    if (kind == kTerminalUnknown) {
        report = CursorReport{};
        SendWidthProbe();
        WaitForAnswer(start + kDetectMs, &report, [&] { return report.state == 4; });
        EraseWidthProbe();
        // A terminal type that came late still counts first.
        kind = TelnetKind(name, sizeof name);
        if (kind == kTerminalUnknown && report.state == 4) {
            if (report.column == 2) kind = kTerminalUtf8;
            if (report.column == 3) kind = kTerminalCp437;
        }
    }
    FlushInput();
    if (kind != kTerminalUtf8) return;
    door.utf8Line = 1;
    door.musicOn = 0;
    SerialUseUtf8(true);
}
