// The outcome of a play: the lost play with its counters and the champion's
// credit, the won play that leads into the new puzzle's entry.
#pragma once

#include "state/types.h"

void LostPlay(PuzzleSlot* slot);
void WonPlay(PuzzleSlot* slot);
