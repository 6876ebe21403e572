// The sysop's key table and the help row made from it.
#include "term/sysop_keys.h"

#include <cstring>

#include "platform/keys.h"

namespace {

// The help row follows this order. A row without help still works: the Ctrl+Right text speaks for
// all four time keys.
const SysopKey kSysopKeys[] = {
    {kKeyF5, StartShell, ChatShell, "F5-Shell To Dos"},
    {kKeyF8, ForceToBbs, ChatForceToBbs, "F8-Force To BBS"},
    {kKeyF10, StartChat, nullptr, "F10-Chat Mode"},
    {kKeyEsc, nullptr, EndChat, "ESC-EXIT CHAT"},
    {kKeyCtrlRight, ChangeTime, ChatChangeTime, "(Ctrl)- \x1b \x1a Time Left", 10, 989},
    {kKeyCtrlLeft, ChangeTime, ChatChangeTime, nullptr, -10, 10},
    {kKeyRight, ChangeTime, ChatChangeTime, nullptr, 1, 999},
    {kKeyLeft, ChangeTime, ChatChangeTime, nullptr, -1, 1},
    {kKeyF1, ShowKeyHelp, ChatShowKeyHelp, nullptr},
};

// A null handler turns the key off in that mode, so SysopChat calls inChat on a found row without
// a check.
bool WorksIn(const SysopKey& entry, bool inChat) {
    return (inChat ? entry.inChat != nullptr : entry.inCall != nullptr);
}

}  // namespace

const SysopKey* FindSysopKey(uint16_t key, bool inChat) {
    for (const SysopKey& entry : kSysopKeys)
        if (entry.key == key && WorksIn(entry, inChat)) return &entry;
    return nullptr;
}

void FormatSysopHelp(char* line, size_t size, bool inChat) {
    // With size 0 even the terminator has no room, and size - 1 would wrap.
    if (size == 0) return;
    line[0] = '\0';
    for (const SysopKey& entry : kSysopKeys) {
        if (entry.help == nullptr || !WorksIn(entry, inChat)) continue;
        // strncat writes its terminator beyond the count: with size 80 and 77 characters held, 2
        // more fit, and a full line takes 0.
        std::strncat(line, "   ", size - 1 - std::strlen(line));
        std::strncat(line, entry.help, size - 1 - std::strlen(line));
    }
    std::strncat(line, "   ", size - 1 - std::strlen(line));
}
