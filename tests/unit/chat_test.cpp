// The chat's typing: word wrap past the line's end, long words broken, the
// backspace that cannot pass the ">" and the bytes the chat ignores.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "state/door_state.h"
#include "term/local_screen.h"
#include "term/sysop_chat.h"
#include "tests/unit/video_cells.h"

namespace {

using video_test::AttrAt;
using video_test::RowText;

int Column() {
    int row, column;
    GetCursor(&row, &column);
    return column;
}

int Row() {
    int row, column;
    GetCursor(&row, &column);
    return row;
}

class ChatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
        door.displayMode = 1;
        door.halfWidth = 40;
        door.lastLocalRow = 22;
        LocalClear();
        SetCursor(4, 0);
        ChatChar(13, 6, word_);  // a fresh ">" line on row 5
    }
    void Type(const std::string& text, uint8_t colour = 6) {
        for (char c : text) ChatChar(static_cast<uint8_t>(c), colour, word_);
    }
    char word_[77] = "";
};

}  // namespace

TEST_F(ChatTest, WordCrossingColumn75MovesToANewPromptLine) {
    ASSERT_EQ(RowText(5, 0, 0), ">");
    std::string words;
    for (int i = 0; i < 14; i++) words += "aaaa ";  // columns 1 to 70
    Type(words + "wrapme");
    EXPECT_EQ(Row(), 6);
    EXPECT_EQ(RowText(6, 0, 7), ">wrapme ");
    EXPECT_EQ(Column(), 7);
    // The start of the word is wiped from the line it left.
    EXPECT_EQ(RowText(5, 66, 79), "aaaa          ");
    EXPECT_EQ(RowText(5, 0, 5), ">aaaa ");
    EXPECT_EQ(std::string(word_), "wrapme");
    // The sysop's yellow, the prompt's light red.
    EXPECT_EQ(AttrAt(6, 1), 14);
    EXPECT_EQ(AttrAt(6, 0), 12);
}

TEST_F(ChatTest, WordOf74OrMoreIsBrokenNotMoved) {
    Type(std::string(75, 'b'), 2);
    EXPECT_EQ(RowText(5, 0, 76), ">" + std::string(75, 'b') + " ");
    EXPECT_EQ(RowText(6, 0, 1), "> ");
    EXPECT_EQ(Column(), 1);
    EXPECT_STREQ(word_, "");
    EXPECT_EQ(AttrAt(5, 10), 10);  // the caller's light green
    Type("c", 2);
    EXPECT_EQ(RowText(6, 0, 2), ">c ");
}

TEST_F(ChatTest, FortyColumnLineWrapsPastColumn35) {
    door.halfWidth = 20;
    Type("one two three four five six seven");  // 33 characters, to column 34
    EXPECT_EQ(Row(), 5);
    Type("ab");  // 'b' lands at column 35: the word "sevenab" moves
    EXPECT_EQ(Row(), 6);
    EXPECT_EQ(RowText(6, 0, 8), ">sevenab ");
}

TEST_F(ChatTest, BackspaceStopsAtThePrompt) {
    ChatChar(8, 6, word_);
    EXPECT_EQ(Column(), 1);
    EXPECT_EQ(RowText(5, 0, 0), ">");
    Type("ab");
    ChatChar(127, 6, word_);  // DEL, as most terminals send for backspace
    EXPECT_EQ(Column(), 2);
    EXPECT_EQ(RowText(5, 0, 2), ">a ");
    EXPECT_STREQ(word_, "a");
    ChatChar(8, 6, word_);
    ChatChar(8, 6, word_);
    ChatChar(8, 6, word_);
    EXPECT_EQ(Column(), 1);
    EXPECT_EQ(RowText(5, 0, 0), ">");
    EXPECT_STREQ(word_, "");
}

TEST_F(ChatTest, ControlBytesAreIgnoredExceptOneToThree) {
    for (int c : {0, 4, 7, 9, 10, 27, 31}) ChatChar(static_cast<uint8_t>(c), 6, word_);
    EXPECT_EQ(Column(), 1);
    EXPECT_EQ(Row(), 5);
    ChatChar(1, 6, word_);
    ChatChar(200, 6, word_);
    EXPECT_EQ(Column(), 3);
    EXPECT_EQ(RowText(5, 1, 2), "\x01\xC8");
    EXPECT_STREQ(word_, "\x01\xC8");
}

TEST_F(ChatTest, SeventyThreeLettersMoveSeventyFourDoNot) {
    struct Case {
        int blanks;  // typed first, so the word crosses column 75 at its full length
        int letters;
        bool moved;
    };
    for (Case c : {Case{2, 73, true}, Case{1, 74, false}}) {
        SCOPED_TRACE(c.letters);
        SetUp();
        Type(std::string(c.blanks, ' ') + std::string(c.letters, 'w'));
        EXPECT_EQ(Row(), 6);
        if (c.moved) {
            EXPECT_EQ(RowText(6, 0, c.letters + 1),
                      std::string(">") + std::string(c.letters, 'w') + " ");
            EXPECT_EQ(RowText(5, 0, 79), ">" + std::string(79, ' '));
        } else {
            EXPECT_EQ(RowText(6, 0, 1), "> ");
            EXPECT_EQ(RowText(5, c.blanks + 1, c.blanks + c.letters), std::string(c.letters, 'w'));
        }
    }
}
