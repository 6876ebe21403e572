// The melodies of the tunes: each tune's ANSI music sequences for a remote
// caller and its notes and rests for the local speaker.
#pragma once
#include <cstdint>

// One note of a local melody; a frequency of 0 is a rest (a Delay).
struct TuneNote {
    uint16_t frequency;
    uint16_t milliseconds;
};

struct Tune {
    const char* const* sequences;  // ESC [ M ... SO, sent one after another
    int sequenceCount;
    const TuneNote* notes;
    int noteCount;  // notes and rests
};

// Tunes 1 to 17 at indexes 0 to 16 (1-8 celebrate, 9-17 commiserate), then
// the title tune.
constexpr int kTuneCount = 18;
constexpr int kTitleTuneIndex = 17;
extern const Tune kTunes[kTuneCount];
