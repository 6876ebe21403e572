// The harness itself: a program on the console pty, read back through vterm.
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>

TEST(Harness, KeySequencesComeFromTerminfo) {
    e2e::Door door;
    EXPECT_EQ(door.KeySequence(e2e::Key::F1), "\033OP");
    EXPECT_EQ(door.KeySequence(e2e::Key::CtrlRight), "\033[1;5C");
    EXPECT_EQ(door.KeySequence(e2e::Key::Enter), "\r");
}

TEST(Harness, WorkDirFilesAndSetup) {
    e2e::Door door;
    door.WriteFile("a.txt", std::string("x\0y", 3));
    EXPECT_EQ(door.ReadFile("a.txt"), std::string("x\0y", 3));
    EXPECT_TRUE(door.Exists("a.txt"));
    EXPECT_FALSE(door.Exists("b.txt"));
    e2e::RunResult r = door.Setup({"no-such-group"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("usage"), std::string::npos);
}

// A shell on the console pty writes colours, a CP437 glyph (as UTF-8) and a
// bell; the harness reads them back as PC colours and CP437 bytes.
TEST(Harness, ConsoleCellsColoursBellsAndExit) {
    e2e::Door door;
    e2e::StartOptions options;
    options.program = "/bin/sh";
    door.Start({"-c",
                "printf '\\033[2;3H\\033[31;1mX\\033[0;44;33m\\342\\225\\220\\a'; "
                "stty size; read k; exit 3"},
               options);
    ASSERT_TRUE(door.WaitForText(e2e::kConsole, "25 80"));
    e2e::Cell x = door.CellAt(e2e::kConsole, 1, 2);
    EXPECT_EQ(x.ch, 'X');
    EXPECT_EQ(x.fg, 12);  // bright red
    EXPECT_EQ(x.bg, 0);
    e2e::Cell line = door.CellAt(e2e::kConsole, 1, 3);
    EXPECT_EQ(line.ch, 0xCD);  // double horizontal
    EXPECT_EQ(line.fg, 6);
    EXPECT_EQ(line.bg, 1);
    EXPECT_EQ(door.BellCount(e2e::kConsole), 1);
    door.SendKeys(e2e::kConsole, "\r");
    EXPECT_EQ(door.WaitExit(), 3);
}
