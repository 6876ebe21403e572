// gb53setup league import (a member): standings from the hub, checked whole
// and installed by rename as league/standings; nothing else is touched.
#pragma once

// Run in the door's working directory; 0 done, 1 refused or failed (logged).
int ImportStandings();
