#pragma once

void PlayTune(int tune);
void PlayTitleTune();
