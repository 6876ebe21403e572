// What the door writes to its own terminal, waited for the way the caller's
// line is: ncurses draws into a pseudo-terminal of the door's, a thread
// takes what it writes at once, and the wait for the real terminal to take
// it ends at a hang-up or at the call's limits. So a terminal that stops
// reading never holds the door for good.
#pragma once
#include <cstddef>

// Sets up the pseudo-terminal for the real terminal `realFd` (its modes and
// size copied), and gives the descriptor ncurses is to write to; -1 when it
// cannot be made (ncurses then writes to `realFd` itself).
int ConsoleOutputOpen(int realFd);
// Sends the real terminal everything written so far, waiting while it takes
// nothing; gives up (and drops the rest, and all that follows) at a hang-up
// or, after a second without headway, once the call's limits are reached.
void ConsoleOutputDeliver();
// The modes ncurses set on its pseudo-terminal, put on the real terminal.
void ConsoleOutputTakeModes();
// The real terminal's size, given to the pseudo-terminal.
void ConsoleOutputTakeSize();
// Sends what is left and closes the pseudo-terminal (after ncurses has
// closed its stream on it).
void ConsoleOutputClose();
// Writes `bytes` to `fd` (a terminal) with the same waits and limits.
void ConsoleWriteWaiting(int fd, const char* bytes, size_t length);
// Whether the call's limits are reached (term/ through main/); nullptr for
// none.
void SetConsoleLimitsHook(bool (*reached)());
