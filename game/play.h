// Playing a puzzle: the board, the letters still to try, the gallows, the
// play's clock and the wait for a guess.
#pragma once
#include <cstdint>

#include "game/game_screen.h"
#include "state/types.h"

// The visit's clock: the limit, the figure last shown and its unit word
// (' ' none yet, 'm' minutes, 's' seconds).
struct PlayClock {
    uint16_t timeLimit;
    uint16_t shownTimerValue;
    char timerUnit;
};

void PrepareBoard(const char* puzzle);
void DrawPlayFrame(const PuzzleSlot* slot, PlayClock* clock);
void DrawBoard();
void DrawGallows(int misses, const PlayClock* clock);
void DrawTimerLine(PlayClock* clock);
// The next key that matters: a letter not yet guessed, RETURN, '1' to '7' or
// 7; 0 when the time has run out (timeRanOut is then set).
int WaitForGuess(PlayClock* clock);
void ApplyGuess(const char* puzzle, char letter);
// The quit question; the answer key, a to z given as A to Z.
int AskQuitPlay();
void ClearPlayFields(const char* puzzle);

// Whole seconds since the play's clock started.
int32_t PlayElapsed();
// The figure the timer shows now.
int TimerFigure(const PlayClock* clock);
// The three field lines of a slot: champion, topic and failures.
void DrawSlotLines(const PuzzleSlot* slot, Look look);
