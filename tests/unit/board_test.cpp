// The board of a play: what PrepareBoard hides and ApplyGuess uncovers, the
// counters a guess raises, and the moment the board equals the puzzle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/play.h"
#include "state/door_state.h"

namespace {

class Board : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
        door.displayMode = 0;
        door.halfWidth = 40;
    }
    // Plays the letters one at a time in the order given, so board and counters end up as after
    // that many separate turns.
    void Guess(const char* puzzle, const std::string& letters) {
        for (char letter : letters) ApplyGuess(puzzle, letter);
    }
};

TEST_F(Board, HidesLettersOnlyAndResetsTheLetterList) {
    struct Case {
        const char* puzzle;
        const char* board;
    } cases[] = {
        {"HELLO WORLD", "----- -----"}, {"DON'T STOP, OK?", "---'- ----, --?"},
        {"<none>", "<none>"},  // lower case is not hidden
        {"<NONE>", "<---->"},           {"!&*,.?", "!&*,.?"},
    };
    for (const Case& c : cases) {
        // Each case starts with the whole list used up: 27 bytes are 26 dashes and the closing
        // zero. PrepareBoard has to bring the alphabet back, not merely leave a fresh list alone.
        std::memcpy(door.remainingLetters, "--------------------------", 27);
        PrepareBoard(c.puzzle);
        EXPECT_STREQ(door.boardText, c.board) << c.puzzle;
        EXPECT_STREQ(door.remainingLetters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    }
}

TEST_F(Board, ALetterUncoversEveryPlaceAndCountsOnce) {
    const char* puzzle = "HELLO WORLD";
    PrepareBoard(puzzle);
    ApplyGuess(puzzle, 'L');
    EXPECT_STREQ(door.boardText, "--LL- ---L-");
    // Three places were uncovered, yet the guess counts as one right letter.
    EXPECT_EQ(int{door.callerRecord.lettersRight}, 1);
    EXPECT_EQ(int{door.callerRecord.lettersWrong}, 0);
    EXPECT_EQ(door.missCount, 0);
    EXPECT_EQ(door.remainingLetters['L' - 'A'], '-');
    ApplyGuess(puzzle, 'O');
    EXPECT_STREQ(door.boardText, "--LLO -O-L-");
    EXPECT_EQ(int{door.callerRecord.lettersRight}, 2);
}

TEST_F(Board, MissesCountUpToTheHanging) {
    const char* puzzle = "HELLO WORLD";
    PrepareBoard(puzzle);
    Guess(puzzle, "ZQXJK");
    EXPECT_EQ(door.missCount, 5);
    EXPECT_EQ(int{door.callerRecord.lettersWrong}, 5);
    EXPECT_STREQ(door.boardText, "----- -----");
    ApplyGuess(puzzle, 'V');
    EXPECT_EQ(door.missCount, 6);
    EXPECT_EQ(int{door.callerRecord.lettersRight}, 0);
    // A missed letter is struck from the list just as a found one is.
    for (char c : std::string("ZQXJKV")) EXPECT_EQ(door.remainingLetters[c - 'A'], '-');
}

// The all-time letter counters stop at the largest 32-bit value.
TEST_F(Board, LetterCountersStopAtTheirLargestValue) {
    PrepareBoard("AB");
    door.callerRecord.lettersRight = INT32_MAX;
    door.callerRecord.lettersWrong = INT32_MAX;
    // A is in the puzzle and Z is not, so each counter is raised once from INT32_MAX, where a
    // plain increment would overflow.
    Guess("AB", "AZ");
    // The plus hands EXPECT_EQ a plain value instead of a reference to the field.
    EXPECT_EQ(+door.callerRecord.lettersRight, INT32_MAX);
    EXPECT_EQ(+door.callerRecord.lettersWrong, INT32_MAX);
}

TEST_F(Board, SolvedWhenEveryLetterIsFound) {
    const char* puzzle = "<NONE>";
    PrepareBoard(puzzle);
    Guess(puzzle, "NO");
    // N fills both its places and O one, giving "<NON->"; the hidden E still keeps the board from
    // matching.
    EXPECT_STRNE(door.boardText, puzzle);
    ApplyGuess(puzzle, 'E');
    EXPECT_STREQ(door.boardText, puzzle);
    // Four places were filled by three different letters.
    EXPECT_EQ(int{door.callerRecord.lettersRight}, 3);
    // A puzzle without letters is solved from the start.
    PrepareBoard("!?");
    EXPECT_STREQ(door.boardText, "!?");
}

}  // namespace
