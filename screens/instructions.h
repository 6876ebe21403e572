/*
 * Entry points that show the instructions and change door's display settings.
 */
#pragma once

void ShowInstructions();
void SelectDisplayMode();
