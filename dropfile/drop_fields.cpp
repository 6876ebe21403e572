// The rules every drop-file reader shares: numbered lines, numbers, the
// caller's name, the speed rule, local calls and the port check.
#include <cstdio>
#include <cstring>

#include "dropfile/drop_readers.h"
#include "platform/cp437.h"
#include "state/door_state.h"

// Turns the raw bytes of a drop file into the caller's fields of `door`, by rules the readers
// share. A text reader splits the buffer first and then takes numbers, characters and text out of
// the lines, which point into that buffer and so must not outlive it. The speed steps build on
// door.speedText: SetSpeedText fills it, FinishSpeedRule derives portSpeed from it, and
// MarkLocalCall has to follow, because a locked speed would overwrite its "Local". PortCheckFails
// comes after them, since it reads both the port and that text.
void SplitDropLines(char* buffer, long length, int wanted, DropLines* lines) {
    if (wanted > kMaxDropLines) wanted = kMaxDropLines;
    char* end = buffer + length;
    char* at = buffer;
    lines->line[0] = "";
    lines->count = 0;
    for (int n = 1; n <= kMaxDropLines; ++n) {
        if (n > wanted || at > end) {
            lines->line[n] = "";
            continue;
        }
        lines->line[n] = at;
        if (at < end) lines->count = n;  // not the empty rest after the last line end
        // A line ends at CR LF, or at a lone CR or LF (files written on Unix).
        while (at < end && *at != '\r' && *at != '\n') ++at;
        if (at == end) {
            at = end + 1;  // no further lines
            continue;
        }
        bool cr = *at == '\r';
        *at++ = '\0';
        if (cr && at < end && *at == '\n') ++at;
    }
}

char DropChar(const char* line, int position) {
    size_t length = std::strlen(line);
    if (position < 1 || static_cast<size_t>(position) > length) return 0;
    return line[position - 1];
}

namespace {

// Leading blanks, an optional sign, then digits; `fraction` takes ".digits".
double ParseDecimal(const char* text, bool fraction) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    if (*text < '0' || *text > '9') return 0;
    double value = 0;
    while (*text >= '0' && *text <= '9') {
        // Digits after the value reaches 1e12 are read over but not added, so a long run of digits
        // cannot grow it without bound.
        if (value < 1e12) value = value * 10 + (*text - '0');
        ++text;
    }
    if (fraction && *text == '.') {
        double scale = 0.1;
        for (++text; *text >= '0' && *text <= '9'; ++text, scale /= 10) {
            value += (*text - '0') * scale;
        }
    }
    return negative ? -value : value;
}

}  // namespace

long DropNumber(const char* text) {
    return static_cast<long>(ParseDecimal(text, false));
}

float DropMinutes(const char* text) {
    return static_cast<float>(ParseDecimal(text, true));
}

void CopyDropText(char* out, const char* text, size_t width) {
    size_t length = strnlen(text, width);
    for (size_t i = 0; i < length; ++i) out[i] = Cp437TextByte(text[i]);
    out[length] = '\0';
}

void SetCallerName(const char* text, size_t width) {
    if (width > sizeof(door.callerName) - 1) width = sizeof(door.callerName) - 1;
    CopyDropText(door.callerName, text, width);
}

void SetSpeedText(const char* text) {
    CopyDropText(door.speedText, text, sizeof(door.speedText) - 1);
}

void FinishSpeedRule(const char* fullSpeed, bool applyLockedSpeed) {
    if (std::strcmp(door.speedText, fullSpeed) == 0) std::strcpy(door.speedText, "1152");
    door.portSpeed = static_cast<uint16_t>(DropNumber(door.speedText));
    uint16_t locked = door.config.lockedSpeed;
    if (locked != 0 && applyLockedSpeed) {
        // A locked speed counts in hundreds, so 384 gives 38400. 1152 stays as it is, because
        // 115200 does not fit the 16-bit portSpeed.
        door.portSpeed = locked == 1152 ? 1152 : static_cast<uint16_t>(locked * 100);
        std::snprintf(door.speedText, sizeof(door.speedText), "%u", door.portSpeed);
    }
}

void MarkLocalCall() {
    door.comPort = 0;
    std::strcpy(door.speedText, "Local");
}

bool PortCheckFails() {
    // A port character missing from the file arrives as 0 - '0' = -48 and fails this range test.
    if (door.comPort < 0 || door.comPort > 4) return true;
    return door.comPort == 0 && std::strcmp(door.speedText, "Local") != 0;
}
