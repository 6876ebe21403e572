// The league's standings screen, in the score board's style: the players of
// every board ranked by the league's points, ten to a page, the caller's own
// line marked and his place told at the end.
#pragma once

void ShowLeagueStandings();
