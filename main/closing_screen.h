// The end of a call by the main menu.
#pragma once

// The caller's record saved, the bulletins written (shown as they are), the
// farewell.
void ClosingScreen();
