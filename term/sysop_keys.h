// The sysop's keys on the local keyboard: one table of what each does during
// the call and in the chat, with its help, walked by GetKey, the chat and the
// help row of the status line.
#pragma once
#include <cstddef>
#include <cstdint>

struct ChatState;  // the chat in progress (term/sysop_chat.cpp)

struct SysopKey {
    uint16_t key;  // platform/keys.h
    // In GetKey: acts and gives what GetKey returns for it; nullptr where
    // the key is no sysop key during the call.
    int (*inCall)(const SysopKey& row, float left);
    // In the chat: acts, true when the chat ends there; nullptr where the
    // key is no sysop key in the chat.
    bool (*inChat)(const SysopKey& row, ChatState* chat);
    const char* help;  // its part of the help row, or nullptr
    int minutes = 0;   // a time key: the minutes it gives (below 0: takes)
    float limit = 0;   // while the minutes left are below (above) this
};

// The key's row for the call or the chat, or nullptr when it does nothing
// there.
const SysopKey* FindSysopKey(uint16_t key, bool inChat);
// The help row for the call or the chat: each key's help three blanks
// apart, three blanks before and after.
void FormatSysopHelp(char* line, size_t size, bool inChat);

// What the rows do during the call (term/input.cpp)...
int ForceToBbs(const SysopKey& row, float left);
int ChangeTime(const SysopKey& row, float left);
int ShowKeyHelp(const SysopKey& row, float left);
int StartChat(const SysopKey& row, float left);
int StartShell(const SysopKey& row, float left);
// ...and in the chat (term/sysop_chat.cpp).
bool ChatForceToBbs(const SysopKey& row, ChatState* chat);
bool ChatChangeTime(const SysopKey& row, ChatState* chat);
bool ChatShowKeyHelp(const SysopKey& row, ChatState* chat);
bool ChatShell(const SysopKey& row, ChatState* chat);
bool EndChat(const SysopKey& row, ChatState* chat);
