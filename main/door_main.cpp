// Start-up and the main menu loop.
#include "main/door_main.h"

#include "state/door_state.h"

int DoorMain(int, char**) {
    ResetDoorState();
    return 1;
}
