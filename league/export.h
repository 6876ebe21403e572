// gb53setup league export: this board's month (and a month that ended and
// was kept by the monthly reset) as packets attached to the hub.
#pragma once

// Run in the door's working directory; 0 done, 1 refused or failed (logged).
int ExportLeagueMonths();
