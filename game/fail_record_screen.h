// The most-failed puzzle's screen, from the main menu and the play's menu.
#pragma once

// The record (a puzzle still in a slot is not shown), told when its default
// could not be written.
void ShowFailRecord();
