/*
 * Pins a few start values of the global door record, mostly nonzero ones, right after
 * ResetDoorState.
 */
#include "state/door_state.h"

#include <gtest/gtest.h>

TEST(DoorState, StartValues) {
    ResetDoorState();
    EXPECT_EQ(door.logHandle, -1);
    EXPECT_EQ(door.captureHandle, -1);
    EXPECT_EQ(door.sentFg, 255);
    EXPECT_EQ(door.sentBlink, 0);
    EXPECT_EQ(door.lastLocalRow, 24);
    EXPECT_EQ(door.nextDefaultSlot, 1);
}
