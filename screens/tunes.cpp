// The tunes: ANSI music sent black on black to a remote caller (unless the
// sysop turned it off), or the same melody on the local speaker; text callers
// hear nothing.
#include "screens/tunes.h"

#include <cstdlib>

#include "screens/tune_data.h"
#include "state/door_state.h"
#include "term/local_screen.h"
#include "term/output.h"

namespace {

// Each sequence on the caller's bottom row (term/output's SendMusic).
void SendSequences(const Tune& tune) {
    if (door.musicOn != 1) return;
    int row = 0;
    int column = 0;
    GetCursor(&row, &column);
    for (int i = 0; i < tune.sequenceCount; i++) SendMusic(tune.sequences[i]);
    // The caller's colours are the defaults now: the next text sends its own.
    ResetSentColours();
    GotoXY(row + 1, column + 1);
}

void PlayNotes(const Tune& tune) {
    bool hasRests = false;
    for (int i = 0; i < tune.noteCount; i++) {
        if (tune.notes[i].frequency == 0) hasRests = true;
    }
    // Tone is silent without sound, but the rests would still pause.
    if (hasRests && door.soundOn != 1) return;
    for (int i = 0; i < tune.noteCount; i++) {
        const TuneNote& note = tune.notes[i];
        if (note.frequency == 0) {
            Delay(note.milliseconds);
        } else {
            Tone(note.frequency, note.milliseconds);
        }
    }
}

void Play(const Tune& tune) {
    if (!AnsiMode()) return;
    if (door.comPort != 0) {
        SendSequences(tune);
    } else {
        PlayNotes(tune);
    }
}

}  // namespace

int PickTune(int kind) {
    if (kind == 1) return std::rand() % 8 + 1;
    return std::rand() % 9 + 9;
}

void PlayTuneNumber(int number) {
    if (number < 1 || number >= kTuneCount) return;
    Play(kTunes[number - 1]);
}

void PlayTune(int tune) {
    PlayTuneNumber(PickTune(tune));
}

void PlayTitleTune() {
    Play(kTunes[kTitleTuneIndex]);
}
