// The top-ten bulletins and the closing screen.
#pragma once

// Rewrites the plain and the ANSI bulletin (a path of "NONE" is not written),
// the league's, and the web pages when webFolder names a folder.
void WriteBulletins();
// The end of a call by the main menu: record saved, bulletins, farewell.
void ClosingScreen();
