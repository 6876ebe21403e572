// The sysop's key table and the help row made from it.
#include "term/sysop_keys.h"

#include <cstring>

#include "platform/keys.h"

namespace {

// Decides which key does what during the call and in the chat; the lookup and the help row both
// walk these rows, so their order is the order of the help, and a row without help text works
// unlisted.
const SysopKey kSysopKeys[] = {
    {kKeyF5, kSysopShell, true, true, "F5-Shell To Dos"},
    {kKeyF8, kSysopToBbs, true, true, "F8-Force To BBS"},
    {kKeyF10, kSysopChat, true, false, "F10-Chat Mode"},
    {kKeyEsc, kSysopEndChat, false, true, "ESC-EXIT CHAT"},
    {kKeyCtrlRight, kSysopTime, true, true, "(Ctrl)- \x1b \x1a Time Left"},
    {kKeyCtrlLeft, kSysopTime, true, true, nullptr},
    {kKeyRight, kSysopTime, true, true, nullptr},
    {kKeyLeft, kSysopTime, true, true, nullptr},
    {kKeyF1, kSysopHelp, true, true, nullptr},
};

}  // namespace

const SysopKey* FindSysopKey(uint16_t key, bool inChat) {
    for (const SysopKey& entry : kSysopKeys)
        if (entry.key == key && (inChat ? entry.inChat : entry.inCall)) return &entry;
    return nullptr;
}

void FormatSysopHelp(char* line, size_t size, bool inChat) {
    if (size == 0) return;
    line[0] = '\0';
    for (const SysopKey& entry : kSysopKeys) {
        if (entry.help == nullptr || !(inChat ? entry.inChat : entry.inCall)) continue;
        // The count leaves a byte for the NUL that strncat adds: with size 80 and 20 characters
        // written, at most 59 more fit, and longer help is cut off.
        std::strncat(line, "   ", size - 1 - std::strlen(line));
        std::strncat(line, entry.help, size - 1 - std::strlen(line));
    }
    std::strncat(line, "   ", size - 1 - std::strlen(line));
}
