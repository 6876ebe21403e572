/*
 * Checks that the file at GB53_PATH exists and may be executed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Door, BinaryExists) {
    EXPECT_EQ(access(GB53_PATH, X_OK), 0);
}
