// The sysop's keys on the local keyboard: one table of what each does, where
// it works (during the call, in the chat) and its help, walked by GetKey,
// the chat and the help row of the status line.
#pragma once
#include <cstddef>
#include <cstdint>

enum SysopAction {
    kSysopNone,     // not a sysop key where it was pressed
    kSysopToBbs,    // F8: the caller goes back to the BBS
    kSysopTime,     // the arrows: a minute or ten given or taken
    kSysopHelp,     // F1: the help row for a few seconds
    kSysopChat,     // F10: chat with the caller
    kSysopShell,    // F5: a shell on the console
    kSysopEndChat,  // Esc: the chat ends
};

struct SysopKey {
    uint16_t key;  // platform/keys.h
    SysopAction action;
    bool inCall;       // works while the door runs (in GetKey)
    bool inChat;       // works in the chat
    const char* help;  // its part of the help row, or nullptr
};

// The key's row for the call or the chat, or nullptr when it does nothing
// there.
const SysopKey* FindSysopKey(uint16_t key, bool inChat);
// The help row for the call or the chat: each key's help three blanks
// apart, three blanks before and after.
void FormatSysopHelp(char* line, size_t size, bool inChat);
