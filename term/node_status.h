// The node as the sysop's tools see it: its socket opened at start-up, the
// status line it answers with, and what the caller is doing.
#pragma once
#include <cstdint>

enum Activity : uint8_t {
    kStarting,
    kAtMenu,
    kAtScoreBoard,
    kEnteringPuzzle,
    kInChat,
};

// Opens the node's socket in the node folder; refusals go to the log.
void OpenNodeSocket();
// Sets what the caller is doing and gives what it was, to be put back.
uint8_t SetActivity(uint8_t activity);
// The status line: node number, caller, line, activity, minutes left and
// seconds connected, separated by tabs.
void FormatNodeStatus(char* text, unsigned long size);
