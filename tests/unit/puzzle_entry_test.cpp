// The new puzzle's characters: of every key GetKey can give, only letters
// (in upper case), the blank and !&'*,.? are stored.
#include <gtest/gtest.h>

#include <cstring>

#include "game/new_puzzle.h"

namespace {

TEST(PuzzleEntry, EveryKeyOutsideTheSetIsRefused) {
    const char kPunctuation[] = " !&'*,.?";
    for (int key = 0; key < 512; ++key) {
        int expected = 0;
        if (key >= 'A' && key <= 'Z') expected = key;
        if (key >= 'a' && key <= 'z') expected = key - 'a' + 'A';
        if (key > 0 && key < 128 && std::strchr(kPunctuation, key) != nullptr) expected = key;
        EXPECT_EQ(PuzzleEntryByte(key), expected) << key;
    }
}

}  // namespace
