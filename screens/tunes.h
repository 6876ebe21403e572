#pragma once

// Kind 1 plays one of the celebration tunes 1-8, any other kind one of the
// commiseration tunes 9-17; ANSI callers only.
void PlayTune(int tune);
void PlayTitleTune();
// The tune number PlayTune plays for a kind, from the seeded generator.
int PickTune(int kind);
// Plays tune 1 to 17 as PlayTune would.
void PlayTuneNumber(int number);
