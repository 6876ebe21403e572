// The main menu's screen and its prompt.
#pragma once

void DrawMainMenu();
// WaitForReturn over a screen drawn on the menu: after the sysop's chat the
// menu is drawn again in ANSI mode.
void WaitForReturnAtMenu();
void PromptChoice();
