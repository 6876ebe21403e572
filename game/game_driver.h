#pragma once

// One visit from the slot prompt: 1 = call again, 0 = back to the menu.
int GameVisit();
