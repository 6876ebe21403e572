#pragma once

// Start-up, the main menu loop and the closing sequence; returns only the
// start-up errors' status 1 (every other end goes through LeaveDoor).
int DoorMain(int argc, char** argv);

// "Return To BBS [Y],N? ": gives 'Y' or 'N'.
int ConfirmReturnToBbs();
