// The one DoorState of the process and its values at program start.
#include "state/door_state.h"

#include <new>

DoorState door{};

void ResetDoorState() {
    door.~DoorState();
    new (&door) DoorState{};
    door.config.biosVideo = 1;
    door.soundOn = 1;
    door.musicOn = 1;
    door.halfWidth = 40;
    door.logHandle = -1;
    door.captureHandle = -1;
    door.logSyncHandle = -1;
    door.localFg = 7;
    door.lastLocalRow = 24;
    door.sentFg = 255;
    door.sentBg = 255;
    door.sentBold = 255;
    door.nextDefaultSlot = 1;
    door.lineHandle = -1;
}
