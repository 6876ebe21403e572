// The top-ten bulletins.
#pragma once

// Rewrites the plain and the ANSI bulletin (a path of "NONE" is not written),
// the league's, and the web pages when webFolder names a folder.
void WriteBulletins();
// A plain or an ANSI bulletin is configured (not "NONE").
bool BulletinsWanted();
