// The main menu's screen and its prompt.
#pragma once
#include <cstddef>

// One choice of the main menu: main/ holds the table (SetMainMenu), the
// screen draws the choices it shows, the loop finds the key's row and runs it.
struct MenuChoice {
    int key;
    const char* label;  // as the menu shows it ("1) Instructions"); nullptr: not shown
    bool leagueOnly;    // shown and taken only with a league
    int (*action)();    // 1 ends the menu loop
    int after;          // main/: what becomes of the menu on screen after it
};

// The table DrawMainMenu shows, given once at start-up.
void SetMainMenu(const MenuChoice* choices, size_t count);
// The choice of `key` there is now (with or without a league), or nullptr.
const MenuChoice* FindMenuChoice(int key);
void DrawMainMenu();
// WaitForReturn over a screen drawn on the menu: after the sysop's chat the
// menu is drawn again in ANSI mode.
void WaitForReturnAtMenu();
void PromptChoice();
