// The puzzle store's files: slot files with their repair, tidying, rewrite and
// lock between nodes; today.usr; the most-failed record; the file layer under them.
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "players/player_file.h"
#include "puzzles/catalog.h"
#include "puzzles/daily_limit.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_slot.h"
#include "store_fixture.h"
#include "tests/two_clients_mount.h"

using store_test::Exists;
using store_test::ReadBytes;
using store_test::WriteBytes;

namespace {

// The twelve lines of a fresh slot file, in file order: last puzzle, time entered, puzzle,
// champion, times failed, topic, lock (empty), seconds-or-other time allowed as "0", plays per
// day, fewest and most letters, word list path. Tests compare it byte for byte, so each line's CR
// LF counts.
constexpr char kDefaultSlot[] =
    "<none>\r\n00/00/00 at 00:00:00\r\n<none>\r\nNo "
    "Body\r\n0\r\nGeneral\r\n\r\n0\r\n1\r\n8\r\n25\r\n"
    "NONE\r\n";
// The four lines of a fresh record: who entered the puzzle, the puzzle, since when it stands, and
// how often it failed.
constexpr char kDefaultRecord[] = "No Body\r\n<none>\r\n00/00/00 at 00:00:00\r\n0\r\n";

// A slot file from its lines, each ended by CR LF.
std::string SlotText(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// The parameters do not follow the file's order: lock is the seventh line, after the topic, though
// topic comes last here. The last puzzle, the time entered, the time allowed (90) and the plays
// per day (3) are fixed, so expected files can be built with the same call as the input.
std::string Slot(const char* puzzle, const char* champion, const char* timesFailed,
                 const char* lock = "", const char* minLetters = "8", const char* maxLetters = "25",
                 const char* topic = "General") {
    return SlotText({"LAST", "01/02/26 at 10:11:12", puzzle, champion, timesFailed, topic, lock,
                     "90", "3", minLetters, maxLetters, "NONE"});
}

// The local date as MM/DD/YY, the form of the first line of today.usr.
std::string Today() {
    char date[16];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%m/%d/%y", &local);
    return date;
}

// A second process that holds Gibb.LCK byte `byte` until Release().
struct OtherNode {
    // -1 while no child runs. Release() sets it back, so the destructor after an explicit
    // Release() does nothing.
    pid_t pid = -1;
    int release[2] = {-1, -1};

    // Returns only once the child has the byte: the child writes to `ready` after LockFileByte,
    // and the parent blocks on that pipe. LockFileByte waits for a held byte, so calling this for
    // a byte the test itself still holds would hang.
    void Hold(int byte) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            LockFileByte(byte);
            char c = 1;
            // _exit, not exit, ends the child: the fork copied the test program, and its exit
            // handlers and buffered output must not run a second time.
            if (write(ready[1], &c, 1) != 1) _exit(1);
            // Sleeps here with the byte held until Release() writes; the lock then goes with the
            // process.
            if (read(release[0], &c, 1) < 0) _exit(1);
            _exit(0);
        }
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        close(ready[1]);
    }
    // Waits for the child to end, not just for the write, so the byte is free when this returns.
    void Release() {
        if (pid <= 0) return;
        char c = 1;
        (void)!write(release[1], &c, 1);
        waitpid(pid, nullptr, 0);
        close(release[0]);
        close(release[1]);
        pid = -1;
    }
    // Also covers a test that returns early on a failed ASSERT, and a node made anew in each pass
    // of a loop.
    ~OtherNode() {
        Release();
    }
};

using SlotFileTest = store_test::StoreTest;

// Each pass checks two creators of the file: the read for a play, then the catalog's read, which
// starts from a missing or empty file again.
TEST_F(SlotFileTest, MissingOrEmptyFileGetsTheDefaultBytes) {
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        std::remove("champ3");
        if (empty) WriteBytes("champ3", "");
        PuzzleSlot slot;
        ASSERT_EQ(ReadPuzzleSlot(3, &slot), 1);
        EXPECT_EQ(ReadBytes("champ3"), kDefaultSlot);
        EXPECT_STREQ(slot.puzzle, "<none>");
        EXPECT_STREQ(slot.champion, "No Body");
        EXPECT_STREQ(slot.timeAllowed, "0");
        EXPECT_STREQ(slot.playsPerDay, "1");
        EXPECT_STREQ(slot.lock, "");
        EXPECT_STREQ(slot.wordListPath, "NONE");
        FreePuzzleSlot(&slot);

        // The catalog creates one without line 12, which a play's read adds.
        std::remove("champ3");
        if (empty) WriteBytes("champ3", "");
        CatalogSlot row;
        ASSERT_TRUE(ReadCatalogSlot(3, &row));
        // Takes off 1 for the terminating NUL and 6 for "NONE\r\n", which leaves eleven lines.
        EXPECT_EQ(ReadBytes("champ3"), std::string(kDefaultSlot, sizeof kDefaultSlot - 1 - 6));
        EXPECT_STREQ(row.lines[kChampionLine], "No Body");
        EXPECT_STREQ(row.lines[kTopicLine], "General");
        EXPECT_STREQ(row.lines[kMaxLettersLine], "25");
        // The caller owns the row's text, so the lines are compared before it is deleted.
        delete[] row.text;
    }
}

TEST_F(SlotFileTest, SevenLineFileIsCompletedAndOtherCountsAreReset) {
    std::string seven =
        SlotText({"OLD", "03/01/91 at 12:00:00", "KEEP ME", "ANN", "4", "Films", ""});
    // Lines are counted by their ends: a full slot less its final CR LF has eleven, not twelve,
    // and is reset although all its text is there.
    const struct {
        const char* label;
        std::string before;
        std::string after;
    } cases[] = {
        {"seven lines", seven, seven + "0\r\n1\r\n8\r\n25\r\nNONE\r\n"},
        {"thirteen lines", Slot("LOST", "ANN", "4") + "EXTRA\r\n", kDefaultSlot},
        {"last line without its CR",
         Slot("LOST", "ANN", "4").substr(0, Slot("LOST", "ANN", "4").size() - 2), kDefaultSlot},
        {"one line", "JUST ONE\r\n", kDefaultSlot},
        {"no CR at all", std::string(5000, 'x'), kDefaultSlot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes("champ4", c.before);
        PuzzleSlot slot;
        ASSERT_EQ(ReadPuzzleSlot(4, &slot), 1);
        EXPECT_EQ(ReadBytes("champ4"), c.after);
        FreePuzzleSlot(&slot);
    }
    // The file is written in its short form again, so this read both completes it and must return
    // the kept and the added values together.
    WriteBytes("champ4", seven);
    PuzzleSlot slot;
    ASSERT_EQ(ReadPuzzleSlot(4, &slot), 1);
    EXPECT_STREQ(slot.puzzle, "KEEP ME");
    EXPECT_STREQ(slot.champion, "ANN");
    EXPECT_STREQ(slot.timesFailed, "4");
    EXPECT_STREQ(slot.puzzleMaxLetters, "25");
    FreePuzzleSlot(&slot);
}

// The puzzle is cut to the file's maximum, so "ELEVEN CHARS   " with 5 becomes "ELEVE"; the topic
// is cut to 25 characters, which drops "ERS!!" from the thirty. The file changes only at the next
// rewrite.
TEST_F(SlotFileTest, TidyingCutsThePuzzleAndTopicInMemoryOnly) {
    // Minimum 3, maximum 5: the puzzle is cut to five characters.
    std::string file =
        Slot("ELEVEN CHARS   ", "ANN", "0", "", "3", "5", "A TOPIC OF THIRTY CHARACTERS!!");
    WriteBytes("champ2", file);
    PuzzleSlot slot;
    ASSERT_EQ(ReadPuzzleSlot(2, &slot), 1);
    EXPECT_STREQ(slot.puzzle, "ELEVE");
    EXPECT_STREQ(slot.topic, "A TOPIC OF THIRTY CHARACT");
    EXPECT_EQ(ReadBytes("champ2"), file);
    // WritePuzzleSlot takes no slot number: door.currentSlot names the file it rewrites, so it
    // must be set first.
    door.currentSlot = 2;
    WritePuzzleSlot(0, &slot);
    FreePuzzleSlot(&slot);
    std::string stored = ReadBytes("champ2");
    EXPECT_NE(stored.find("\r\nELEVE\r\n"), std::string::npos);
    EXPECT_NE(stored.find("\r\nA TOPIC OF THIRTY CHARACT\r\n"), std::string::npos);

    // Nine characters fit the limits of 8 and 25, so here only the trailing blanks go.
    WriteBytes("champ2", Slot("BLANKS   ", "ANN", "0"));
    ASSERT_EQ(ReadPuzzleSlot(2, &slot), 1);
    EXPECT_STREQ(slot.puzzle, "BLANKS");
    FreePuzzleSlot(&slot);
}

TEST_F(SlotFileTest, LetterLimitsAreClamped) {
    // The minimum is held to 5..38, then the maximum to at least five more than that and at most
    // 43. So "12","12" gives 12 and 17, and "40","30" gives 38 and 43. Text that is no number
    // counts as 0 and gives 5 and 10.
    const struct {
        const char* minLetters;
        const char* maxLetters;
        int low, high;
    } cases[] = {
        {"40", "30", 38, 43}, {"0", "4", 5, 10},     {"8", "25", 8, 25},  {"-3", "50", 5, 43},
        {"12", "12", 12, 17}, {"300", "20", 38, 43}, {"junk", "", 5, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.minLetters) + " " + c.maxLetters);
        WriteBytes("champ1", Slot("A PUZZLE", "ANN", "0", "", c.minLetters, c.maxLetters));
        PuzzleSlot slot;
        ASSERT_EQ(ReadPuzzleSlot(1, &slot), 1);
        int low = 0, high = 0;
        SlotLetterLimits(&slot, &low, &high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        FreePuzzleSlot(&slot);
    }
}

// The count rises for a missCount of exactly 6 or for timeRanOut: 8 misses leave it at 9. A first
// argument of 1 writes LOCK, while 0 and 2 leave the lock line empty.
TEST_F(SlotFileTest, RewriteCountsAFailureOnlyForHangedOrTimedOut) {
    const struct {
        int lock;
        int missCount;
        int timeRanOut;
        const char* timesFailed;
        const char* lockLine;
    } cases[] = {
        {0, 6, 0, "10", ""}, {0, 2, 1, "10", ""},    {0, 8, 0, "9", ""},
        {0, 0, 0, "9", ""},  {1, 0, 0, "9", "LOCK"}, {2, 6, 0, "10", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missCount);
        SCOPED_TRACE(c.timeRanOut);
        // The door's state outlasts a pass, so each case sets both timeRanOut and missCount before
        // the rewrite that reads them.
        door.timeRanOut = static_cast<uint8_t>(c.timeRanOut);
        WriteBytes("champ5", Slot("A PUZZLE", "ANN", "9"));
        PuzzleSlot slot;
        ASSERT_EQ(ReadPuzzleSlot(5, &slot), 1);
        door.currentSlot = 5;
        door.missCount = static_cast<uint8_t>(c.missCount);
        WritePuzzleSlot(c.lock, &slot);
        FreePuzzleSlot(&slot);
        // Comparing the whole file also shows that a rewrite leaves the other lines as they were.
        EXPECT_EQ(ReadBytes("champ5"), Slot("A PUZZLE", "ANN", c.timesFailed, c.lockLine));
    }
}

// A loss on a slot failed 2147483647 times keeps that count rather than
// overflow; the record it sets holds it too.
TEST_F(SlotFileTest, FailureCountStopsAtTheLargest32BitValue) {
    const struct {
        const char* timesFailed;
        const char* written;
    } cases[] = {
        {"2147483646", "2147483647"},
        {"2147483647", "2147483647"},
        {"99999999999", "2147483647"},
        {"-5", "-4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timesFailed);
        WriteBytes("champ5", Slot("A PUZZLE", "ANN", c.timesFailed));
        WriteBytes("record", kDefaultRecord);
        // Zeroed because LockPuzzleSlot gets it without a claim having filled it first.
        PuzzleSlot slot{};
        ASSERT_EQ(LockPuzzleSlot(5, &slot), kSlotPlayable);
        door.missCount = 6;
        // "-5" goes to -4, which is not above the default record's 0, so that case alone sets no
        // record.
        bool positive = c.timesFailed[0] != '-';
        // UpdateFailRecord adds the present loss to slot.timesFailed itself, and the unlock after
        // it adds the same loss to the slot file. That is why both files must end with the same
        // number, 2147483647 for the three large counts.
        EXPECT_EQ(UpdateFailRecord(&slot), positive ? 1 : 0);
        UnlockPuzzleSlot(&slot);
        FreePuzzleSlot(&slot);
        EXPECT_EQ(ReadBytes("champ5"), Slot("A PUZZLE", "ANN", c.written));
        if (positive) {
            EXPECT_EQ(ReadBytes("record"), std::string("ANN\r\nA PUZZLE\r\n01/02/26 at "
                                                       "10:11:12\r\n") +
                                               c.written + "\r\n");
        }
    }
}

// Overlong lines of a damaged slot file are cut to what the door writes
// there; counts that are no number read as 0; a rewrite stores them so.
TEST_F(SlotFileTest, DamagedLinesAreCutToTheirWidths) {
    // Far longer than any line the door writes, so the reads must cut it rather than keep it
    // whole.
    const std::string huge(10'000'000, '9');
    const std::string letters(300, 'X');
    WriteBytes("champ4",
               SlotText({huge.c_str(), letters.c_str(), "A PUZZLE", letters.c_str(), huge.c_str(),
                         letters.c_str(), "LOCKED", "ninety", "3", "8", "25", letters.c_str()}));
    // The catalog shows them as a play reads them.
    CatalogSlot row;
    ASSERT_TRUE(ReadCatalogSlot(4, &row));
    // The index counts from 0: 3 is the champion, 4 the times failed, 5 the topic and 7 the time
    // allowed, where "ninety" reads as "0".
    EXPECT_EQ(std::string(row.lines[3]), std::string(25, 'X'));
    EXPECT_EQ(std::string(row.lines[4]), std::string(11, '9'));
    EXPECT_EQ(std::string(row.lines[5]), std::string(25, 'X'));
    EXPECT_STREQ(row.lines[7], "0");
    delete[] row.text;

    PuzzleSlot slot;
    ASSERT_EQ(ReadPuzzleSlot(4, &slot), 1);
    // The widths are 43 for a puzzle, 20 for a time such as "01/02/26 at 10:11:12", 25 for a name
    // or topic, 11 for a count (enough for "-2147483648") and 79 for the path.
    EXPECT_EQ(std::string(slot.lastPuzzle), std::string(43, '9'));
    EXPECT_EQ(std::string(slot.enteredAt), std::string(20, 'X'));
    EXPECT_STREQ(slot.puzzle, "A PUZZLE");
    EXPECT_EQ(std::string(slot.champion), std::string(25, 'X'));
    EXPECT_EQ(std::string(slot.timesFailed), std::string(11, '9'));
    EXPECT_EQ(std::string(slot.topic), std::string(25, 'X'));
    EXPECT_STREQ(slot.lock, "");  // only "LOCK" locks
    EXPECT_STREQ(slot.timeAllowed, "0");
    EXPECT_EQ(std::string(slot.wordListPath), std::string(79, 'X'));
    door.currentSlot = 4;
    WritePuzzleSlot(0, &slot);
    FreePuzzleSlot(&slot);
    // The twelve widths in file order, then 2 bytes of CR LF for each line: 216 + 24 = 240. The
    // lock adds 0, since "LOCKED" was read as no lock. The eleven nines go back unchanged because
    // no failure is counted; a counted one would write the ten digits of 2147483647.
    EXPECT_EQ(ReadBytes("champ4").size(),
              43u + 20 + 8 + 25 + 11 + 25 + 0 + 1 + 1 + 1 + 2 + 79 + 12 * 2);
}

TEST_F(SlotFileTest, FindSlotByPuzzleGivesTheLowestSlot) {
    // Slots 4, 7 and 8 lie within this count. The search compares case, so "once" finds nothing
    // and gives 0.
    door.config.puzzleCount = 9;
    WriteBytes("champ4", Slot("TWICE", "ANN", "0"));
    WriteBytes("champ7", Slot("TWICE", "BOB", "0"));
    WriteBytes("champ8", Slot("ONCE", "BOB", "0"));
    EXPECT_EQ(FindSlotByPuzzle("TWICE"), 4);
    EXPECT_EQ(FindSlotByPuzzle("ONCE"), 8);
    EXPECT_EQ(FindSlotByPuzzle("once"), 0);
}

// LOCK in the file is not enough to make a slot locked: some process must also hold the byte
// kLockSlotInPlay plus the slot number. Without a holder the lock is stale, and the claim empties
// that line and logs it, even when the slot then turns out to be the caller's own puzzle.
TEST_F(SlotFileTest, ClaimTellsLockedOwnAndFreeAndClearsAStaleLock) {
    OpenLog();
    // A slot whose champion equals this name is the caller's own, which a claim answers with
    // kSlotOwnPuzzle.
    std::strcpy(door.callerName, "ZED");
    const std::string locked = Slot("P", "ANN", "0", "LOCK");
    const std::string ownLocked = Slot("P", "ZED", "0", "LOCK");
    const struct {
        const char* label;
        std::string file;
        bool held;
        int result;
        std::string cleared;  // the file after a stale lock was cleared
    } cases[] = {
        {"free", Slot("P", "ANN", "0"), false, kSlotPlayable, ""},
        {"lower-case lock", Slot("P", "ANN", "0", "lock"), false, kSlotPlayable, ""},
        {"blank before LOCK", Slot("P", "ANN", "0", " LOCK"), false, kSlotPlayable, ""},
        {"locked by a node", locked, true, kSlotLocked, ""},
        {"stale lock", locked, false, kSlotPlayable, Slot("P", "ANN", "0")},
        {"own puzzle", Slot("P", "ZED", "0"), false, kSlotOwnPuzzle, ""},
        {"stale lock on own puzzle", ownLocked, false, kSlotOwnPuzzle, Slot("P", "ZED", "0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes("champ6", c.file);
        // Emptied for each case, so that a line logged by an earlier one cannot be found below.
        WriteBytes("test.log", "");
        OtherNode other;
        // The byte for slot 6, taken by another process because a node's own lock does not count
        // as held elsewhere.
        if (c.held) other.Hold(kLockSlotInPlay + 6);
        PuzzleSlot slot;
        EXPECT_EQ(ClaimPuzzleSlot(6, &slot), c.result);
        FreePuzzleSlot(&slot);
        bool logged = Log().find("\t\t\tCleared stale lock on puzzle #6\r\n") != std::string::npos;
        EXPECT_EQ(logged, !c.cleared.empty());
        // Unless a stale lock was cleared, a claim leaves the file as it was; in particular it
        // writes no LOCK of its own.
        EXPECT_EQ(ReadBytes("champ6"), c.cleared.empty() ? c.file : c.cleared);
    }
}

TEST_F(SlotFileTest, LockIsHeldUntilUnlockAndRefusesASecondNode) {
    std::strcpy(door.callerName, "ZED");
    WriteBytes("champ9", Slot("FIRST", "ANN", "2"));
    PuzzleSlot slot;
    ASSERT_EQ(ClaimPuzzleSlot(9, &slot), kSlotPlayable);
    // Between the claim and the lock another node stored a new puzzle.
    WriteBytes("champ9", Slot("SECOND", "BOB", "0"));
    // The lock reads the file again, so the slot now holds SECOND and not the claimed FIRST. A
    // play that kept the claimed copy would write the old puzzle back over the new one.
    ASSERT_EQ(LockPuzzleSlot(9, &slot), kSlotPlayable);
    EXPECT_EQ(door.currentSlot, 9);
    EXPECT_STREQ(slot.puzzle, "SECOND");
    EXPECT_EQ(ReadBytes("champ9"), Slot("SECOND", "BOB", "0", "LOCK"));

    // Another node sees the slot in play and cannot lock it.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The fork copied currentSlot as 9; the child stands for a node that has no slot in play.
        door.currentSlot = 0;
        PuzzleSlot theirs;
        int claim = ClaimPuzzleSlot(9, &theirs);
        FreePuzzleSlot(&theirs);
        int lock = LockPuzzleSlot(9, &theirs);
        // All three must hold: the claim sees the slot locked, the lock is refused, and the byte
        // itself is held by the parent.
        _exit(claim == kSlotLocked && lock == kSlotLocked &&
                      FileByteHeldElsewhere(kLockSlotInPlay + 9)
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Makes the unlock's rewrite count a failure, so BOB's 0 becomes 1 while LOCK is taken out.
    door.timeRanOut = 1;
    UnlockPuzzleSlot(&slot);
    FreePuzzleSlot(&slot);
    EXPECT_EQ(door.currentSlot, 0);
    EXPECT_EQ(ReadBytes("champ9"), Slot("SECOND", "BOB", "1"));
    OtherNode other;
    other.Hold(kLockSlotInPlay + 9);  // released by the unlock, so this returns
    other.Release();
}

using DailyLimitTest = store_test::StoreTest;

TEST_F(DailyLimitTest, FirstTestOfTheDayStartsTheFile) {
    std::strcpy(door.callerName, "ANN");
    // A day's file that had to be started gives 0 even with three plays allowed, whereas an
    // existing file of today without entries gives 2 for the same allowance.
    EXPECT_EQ(CheckDailyLimit(5, 3), 0);
    EXPECT_EQ(ReadBytes("today.usr"), Today() + "\r\n");
    // Both of ANN's plays on slot 5 belong to an old day. If they still counted, an allowance of 1
    // would give 1 instead of 0.
    WriteBytes("today.usr", "01/01/80\r\n5\r\nANN\r\n5\r\nANN\r\n");
    EXPECT_EQ(CheckDailyLimit(5, 1), 0);
    EXPECT_EQ(ReadBytes("today.usr"), Today() + "\r\n");
}

TEST_F(DailyLimitTest, PlaysOfThisCallerOnThisSlotAreCounted) {
    std::strcpy(door.callerName, "ANN");
    // With today's file in place the result follows from the plays left: none left gives 1,
    // exactly one gives 0, two or more give 2. With 3 allowed, one play leaves two (2), two leave
    // one (0) and three leave none (1). A play counts only if both slot and name match, the name
    // with its case; "05" does match slot 5.
    const struct {
        int playsPerDay;
        const char* entries;
        int result;
    } cases[] = {
        {1, "", 0},
        {1, "5\r\nANN\r\n", 1},
        {1, "6\r\nANN\r\n5\r\nBOB\r\n5\r\nann\r\n", 0},
        {0, "5\r\nANN\r\n", 1},
        {3, "", 2},
        {3, "5\r\nANN\r\n", 2},
        {3, "5\r\nANN\r\n4\r\nANN\r\n5\r\nANN\r\n", 0},
        {3, "5\r\nANN\r\n5\r\nANN\r\n5\r\nANN\r\n", 1},
        {256 + 2, "5\r\nANN\r\n", 0},             // taken as a signed byte: 2
        {3, "5\r\nANN\r\n5\r\nANN\r\n5\r\n", 0},  // a number without its name
        {2, "05\r\nANN\r\n5\nANN\n", 1},          // lines ending in LF alone
        {2,
         "5\r\nANN\r\n\x1a"
         "5\r\nANN\r\n",
         0},  // byte 26 ends the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.playsPerDay) + " " + c.entries);
        // Must start with today's date, or the file would be started afresh and the entries would
        // not be counted.
        std::string file = Today() + "\r\n" + c.entries;
        WriteBytes("today.usr", file);
        EXPECT_EQ(DailyLimitResult(5, c.playsPerDay), c.result);
        // Counting alone leaves the file untouched; plays are added by RecordPlay.
        EXPECT_EQ(ReadBytes("today.usr"), file);
        if (c.result != 1) {
            EXPECT_EQ(CheckDailyLimit(5, c.playsPerDay), c.result);
        }
    }
}

// Overlong entries of a damaged today.usr are read cut: a 10 MB line is no
// play, a name longer than a caller's can be is cut to 25.
TEST_F(DailyLimitTest, DamagedEntriesAreReadCut) {
    std::strcpy(door.callerName, "ANN");
    WriteBytes("today.usr", Today() + "\r\n" + std::string(10'000'000, '7') +
                                "\r\nANN\r\n7\r\nANN" + std::string(40, 'X') + "\r\n");
    // Two plays are allowed and both are left: neither the line of ten million sevens nor the name
    // starting with ANN counts as ANN's play on slot 7.
    EXPECT_EQ(DailyLimitResult(7, 2), 2);
    std::strcpy(door.callerName, "ANNXXXXXXXXXXXXXXXXXXXXXX");  // 25 characters
    // The stored name has 43 characters; its first 25 equal this caller's name, so the entry now
    // counts and uses up the one play allowed.
    EXPECT_EQ(DailyLimitResult(7, 1), 1);
}

TEST_F(DailyLimitTest, RecordPlayAppendsOnePairToTheDaysFile) {
    std::strcpy(door.callerName, "ANN");
    door.currentSlot = 12;
    RecordPlay();
    // RecordPlay creates no file: the day must have been started by a limit check before a play
    // can be recorded.
    EXPECT_FALSE(Exists("today.usr"));
    EXPECT_EQ(CheckDailyLimit(12, 2), 0);  // the day's file started afresh
    RecordPlay();
    EXPECT_EQ(ReadBytes("today.usr"), Today() + "\r\n12\r\nANN\r\n");
    // One of two plays is left, which gives 0; the second RecordPlay below uses it up and gives 1.
    EXPECT_EQ(DailyLimitResult(12, 2), 0);
    RecordPlay();
    EXPECT_EQ(DailyLimitResult(12, 2), 1);
}

// A machine whose clock is behind the file's day starts no new day: the
// day's entries stay and count, and the log says why.
TEST_F(DailyLimitTest, AClockBehindTheFilesDayWipesNothing) {
    std::strcpy(door.callerName, "ANN");
    time_t now = time(nullptr);
    auto date = [](time_t at) {
        char text[16];
        struct tm local;
        localtime_r(&at, &local);
        strftime(text, sizeof text, "%m/%d/%y", &local);
        return std::string(text);
    };
    const std::string entries = "5\r\nANN\r\n5\r\nBOB\r\n";
    // One day, 31 days and 366 days ahead: the last two surely reach a later month and a later
    // year, so a comparison that looks at the day or month alone is caught.
    for (time_t ahead : {time_t{86400}, time_t{31 * 86400}, time_t{366 * 86400}}) {
        SCOPED_TRACE(date(now + ahead));
        std::string file = date(now + ahead) + "\r\n" + entries;
        WriteBytes("today.usr", file);
        OpenLog();
        // ANN's one entry uses up the allowance of 1; a wiped file would give 0.
        EXPECT_EQ(DailyLimitResult(5, 1), 1) << "the file's day counts";
        EXPECT_EQ(ReadBytes("today.usr"), file);
        EXPECT_NE(Log().find("\t\t\tThe clock (" + date(now) + ") is behind today.usr (" +
                             date(now + ahead) + "): no new day.\r\n"),
                  std::string::npos)
            << Log();
        CloseLogFiles();
    }
    // A later clock, the next century included, does start the day.
    for (const char* stored : {"12/31/25", "12/31/99"}) {
        // As a bare number 99 is above the clock's year, yet it must be taken as past. Comparing
        // the two digits alone would find the file ahead of the clock and keep its entries.
        WriteBytes("today.usr", std::string(stored) + "\r\n" + entries);
        EXPECT_EQ(DailyLimitResult(5, 1), 0) << stored;
        EXPECT_EQ(ReadBytes("today.usr"), Today() + "\r\n") << stored;
    }
}

using FailRecordTest = store_test::StoreTest;

TEST_F(FailRecordTest, MissingOrDamagedRecordReadsAsTheDefault) {
    // Three line ends are enough for a record: a last count without its CR LF is accepted and the
    // file is not rewritten. With only two ends the file is replaced by the default.
    const struct {
        const char* label;
        bool present;
        std::string bytes;
        std::string after;
    } cases[] = {
        {"missing", false, "", kDefaultRecord},
        {"two lines", true, "ANN\r\nPUZZLE\r\n", kDefaultRecord},
        {"three lines, no count line end", true, "ANN\r\nPUZZLE\r\nSINCE\r\n12",
         "ANN\r\nPUZZLE\r\nSINCE\r\n12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove("record");
        if (c.present) WriteBytes("record", c.bytes);
        FailRecord record;
        ASSERT_EQ(ReadFailRecord(&record), 1);
        EXPECT_EQ(ReadBytes("record"), c.after);
        FreeFailRecord(&record);
    }
    // Reads the last case's file once more, to check that the count "12" is taken although no line
    // end follows it.
    FailRecord record;
    ASSERT_EQ(ReadFailRecord(&record), 1);
    EXPECT_STREQ(record.enteredBy, "ANN");
    EXPECT_STREQ(record.puzzle, "PUZZLE");
    EXPECT_STREQ(record.since, "SINCE");
    EXPECT_STREQ(record.failCount, "12");
    FreeFailRecord(&record);
}

TEST_F(FailRecordTest, ReplacedOnlyByAStrictlyHigherCount) {
    WriteBytes("record", "ANN\r\nOLD ONE\r\n01/01/90 at 00:00:00\r\n10\r\n");
    // Its champion, puzzle and time entered become the first three lines of the record if the slot
    // takes it over.
    PuzzleSlot slot = fixtures::ReadSlot("BOB", "NEW ONE", "9", "02/02/26 at 01:02:03");
    EXPECT_EQ(UpdateFailRecord(&slot), 0);  // 9 + 1 equals the record
    EXPECT_EQ(ReadBytes("record"), "ANN\r\nOLD ONE\r\n01/01/90 at 00:00:00\r\n10\r\n");
    // 10 + 1 is above the record's 10, so the record is replaced and stores 11, the count with the
    // present loss in it.
    std::strcpy(slot.timesFailed, "10");
    EXPECT_EQ(UpdateFailRecord(&slot), 1);
    EXPECT_EQ(ReadBytes("record"), "BOB\r\nNEW ONE\r\n02/02/26 at 01:02:03\r\n11\r\n");
    // The stored -40 is read as a number with its sign, so a first loss, 0 + 1, beats it.
    WriteBytes("record", "ANN\r\nOLD ONE\r\nSINCE\r\n-40\r\n");  // a negative count
    std::strcpy(slot.timesFailed, "0");
    EXPECT_EQ(UpdateFailRecord(&slot), 1);
    EXPECT_EQ(ReadBytes("record"), "BOB\r\nNEW ONE\r\n02/02/26 at 01:02:03\r\n1\r\n");
}

TEST_F(FailRecordTest, DamagedLinesAreCutToTheirWidths) {
    const std::string huge(10'000'000, 'Z');
    WriteBytes("record", huge + "\r\n" + huge + "\r\n" + huge + "\r\nlots\r\n");
    FailRecord record;
    ASSERT_EQ(ReadFailRecord(&record), 1);
    // The same widths as in a slot file, 25 for the name, 43 for the puzzle and 20 for the time;
    // "lots" is no number and reads as "0".
    EXPECT_EQ(std::string(record.enteredBy), std::string(25, 'Z'));
    EXPECT_EQ(std::string(record.puzzle), std::string(43, 'Z'));
    EXPECT_EQ(std::string(record.since), std::string(20, 'Z'));
    EXPECT_STREQ(record.failCount, "0");
    FreeFailRecord(&record);
}

using FilesTest = store_test::StoreTest;

// Fresh slots hold "<none>" (slot 1 here, unwritten): the record's "<none>"
// must not be taken for it, whatever its count.
TEST_F(FailRecordTest, OnlyARealFailedPuzzleIsLookedForInTheSlots) {
    door.config.puzzleCount = 3;
    WriteBytes("champ3", Slot("STILL HERE", "ANN", "0"));
    const struct {
        const char* record;
        int slot;
    } cases[] = {
        {kDefaultRecord, 0},
        {"ANN\r\n<none>\r\nSINCE\r\n4\r\n", 0},
        {"ANN\r\nSTILL HERE\r\nSINCE\r\n4\r\n", 3},
        {"ANN\r\nSTILL HERE\r\nSINCE\r\n0\r\n", 3},  // a count of 0 by hand
        {"ANN\r\nSTILL HERE\r\nSINCE\r\n-3\r\n", 3},
        {"ANN\r\nGONE\r\nSINCE\r\n4\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        WriteBytes("record", c.record);
        FailRecord record;
        ASSERT_EQ(ReadFailRecord(&record), 1);
        EXPECT_EQ(SlotOfRecordPuzzle(record), c.slot);
        FreeFailRecord(&record);
    }
}

TEST_F(FilesTest, PathsAreMatchedWithoutRegardToCase) {
    std::filesystem::create_directories("Door/Data");
    WriteBytes("Door/Data/door.sys", "x");
    char resolved[256];
    // Each part takes the spelling found on disk. A last part that does not exist keeps the given
    // spelling inside the matched folders, so new files land in Door/Data; when a folder is not
    // found the path stays as given.
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"Door/Data/door.sys", "Door/Data/door.sys"},
        {"DOOR/DATA/DOOR.SYS", "Door/Data/door.sys"},
        {"door/data/NEW.TXT", "Door/Data/NEW.TXT"},
        {"NOPE/DATA/DOOR.SYS", "NOPE/DATA/DOOR.SYS"},
    };
    for (const auto& c : cases) {
        ResolvePath(c.given, resolved, sizeof resolved);
        EXPECT_STREQ(resolved, c.expected);
    }
    // The same match must work from the root, not just from the current folder.
    std::string absolute =
        (std::filesystem::path(dir_.Path()) / "DOOR" / "data" / "Door.Sys").string();
    ResolvePath(absolute.c_str(), resolved, sizeof resolved);
    EXPECT_EQ(std::string(resolved),
              (std::filesystem::path(dir_.Path()) / "Door" / "Data" / "door.sys").string());
    // FileOpen resolves the path as well: no second folder DOOR appears, and the new file is read
    // back from Door/Data.
    int handle = FileOpen("DOOR/DATA/NEW.TXT", kFileWriteTruncCreate);
    ASSERT_GE(handle, 0);
    // The result counts the bytes written, not those given: four characters, with a CR added
    // before each of the two LF, make 6.
    EXPECT_EQ(FileWriteText(handle, "a\nb\n"), 6);
    FileClose(handle);
    EXPECT_EQ(ReadBytes("Door/Data/NEW.TXT"), "a\r\nb\r\n");
}

TEST_F(FilesTest, ReplaceLeavesOnlyTheNewFile) {
    WriteBytes("champ1", "old");
    // A replacement puts a new file in place of the old one, so the old mode has to be carried
    // over; 0640 differs from what a newly made file usually gets.
    std::filesystem::permissions("champ1", std::filesystem::perms(0640));
    ASSERT_TRUE(FileReplace("champ1", "new contents", 12));
    EXPECT_EQ(ReadBytes("champ1"), "new contents");
    EXPECT_EQ(std::filesystem::status("champ1").permissions(), std::filesystem::perms(0640));
    // Counts the entries of the test's own folder, which include names starting with a dot, as the
    // new files of a replacement have.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        (void)entry;
        files++;
    }
    EXPECT_EQ(files, 1);  // no temporary file left beside it
    long length = 0;
    // Finds champ1 under another case, ends the text with a NUL that length does not count, and
    // leaves the deleting to the caller.
    char* text = FileReadAll("CHAMP1", &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 12);
    EXPECT_STREQ(text, "new contents");
    delete[] text;
}

// A writer killed during a replacement leaves its new file behind; the next
// replacement of the same file removes it, unless a writer still holds it.
// In a folder of this machine, then in a network client's view of one.
void ExpectStraysOfKilledWritersOnlyCleared(bool network) {
    WriteBytes("champ1", "old");
    // A stray is cleared only if its name is a dot, the exact file name, two numbers and ".tmp".
    // So champ10's file, one with "x" for a number, one with a trailing "~" and one without the
    // leading dot all stay.
    const struct {
        const char* name;
        bool held;     // by a live writer
        bool cleared;  // by the next replacement of champ1
    } cases[] = {
        {".champ1.4242.0.tmp", false, true},   {".champ1.77.12.tmp", true, false},
        {".champ10.4242.0.tmp", false, false}, {".champ1.x.0.tmp", false, false},
        {".champ1.4242.0.tmp~", false, false}, {"champ1.tmp", false, false},
    };
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (const auto& c : cases) {
            if (!c.held) continue;
            int fd = open(c.name, O_WRONLY | O_CREAT | O_EXCL, 0666);
            // The flock marks the writer as alive; a file of the same pattern without it counts as
            // left behind.
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        }
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        // Nothing is written to this pipe, so the child sits here with its lock until it is
        // killed.
        if (read(release[0], &byte, 1) < 0) _exit(1);
        _exit(0);
    }
    char byte;
    // The held file must exist and be locked before the replacement looks at the folder.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    for (const auto& c : cases)
        if (!c.held) WriteBytes(c.name, "torn");
    ASSERT_TRUE(FileReplace("champ1", "new", 3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Exists(c.name), !c.cleared);
    }
    EXPECT_EQ(ReadBytes("champ1"), "new");

    // Once its writer is killed, the held one goes too (a network client
    // gives a dead process's lock back a moment later).
    kill(writer, SIGKILL);
    // Once the process is reaped, the kernel of this machine has dropped its flock, so without a
    // network no further wait is needed.
    waitpid(writer, nullptr, 0);
    // Tries for up to 200 times 10 ms, about two seconds, until the dead writer's lock can be
    // taken.
    for (int i = 0; network && i < 200; i++) {
        int fd = open(".champ1.77.12.tmp", O_RDWR);
        bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Closing also gives back the lock just taken by the probe, which would otherwise make the
        // stray look held to the next replacement.
        if (fd >= 0) close(fd);
        if (free) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(FileReplace("CHAMP1", "newer", 5));
    EXPECT_FALSE(Exists(".champ1.77.12.tmp"));
    EXPECT_TRUE(Exists(".champ10.4242.0.tmp"));
    EXPECT_EQ(ReadBytes("champ1"), "newer");
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// A move to another file system (a tmpfs) is a copy under the target's
// name, a link kept a link; the original goes only once the copy is there.
TEST_F(FilesTest, AMoveAcrossFileSystemsCopiesWholeAndKeepsALinkALink) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/dev/shm/gb53-move-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string other = pattern;
    WriteBytes("packet", std::string(300000, 'p'));
    // Points at a file outside both folders: a move that followed the link would leave a copy of
    // that file's contents at the target.
    std::filesystem::create_symlink("/etc/passwd", "link");
    EXPECT_TRUE(FileMove("packet", (other + "/packet").c_str()));
    EXPECT_TRUE(FileMove("link", (other + "/link").c_str()));
    EXPECT_EQ(ReadBytes(other + "/packet"), std::string(300000, 'p'));
    EXPECT_EQ(std::filesystem::read_symlink(other + "/link"), "/etc/passwd");
    // symlink_status looks at the name itself and does not follow a link.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("packet")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("link")));
    // Into a folder that is not there: nothing moved, the original kept.
    WriteBytes("kept", "k");
    // Cleared so that the ENOENT checked below can only come from this move.
    errno = 0;
    EXPECT_FALSE(FileMove("kept", (other + "/none/kept").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ReadBytes("kept"), "k");
    // This folder lies outside the test's own, so it is removed here.
    std::filesystem::remove_all(other);
}

// A list line goes whole or not at all: a cut last line is taken back
// before it, a link is never written through.
TEST_F(FilesTest, ADurableAppendTakesBackACutLineAndFollowsNoLink) {
    // The second line has no LF and so counts as cut. The append takes the file back to the end of
    // the first line before it writes, or the two paths would run together as
    // "^/a/tw^/a/three.gsc".
    WriteBytes("list.flo", "^/a/one.gsc\n^/a/tw");
    ASSERT_TRUE(FileAppendDurably("list.flo", "^/a/three.gsc\n", 14));
    EXPECT_EQ(ReadBytes("list.flo"), "^/a/one.gsc\n^/a/three.gsc\n");
    WriteBytes("victim", "untouched");
    std::filesystem::create_symlink("victim", "linked.flo");
    EXPECT_FALSE(FileAppendDurably("linked.flo", "^/x\n", 4));
    EXPECT_EQ(ReadBytes("victim"), "untouched");
}

TEST_F(FilesTest, ReplaceClearsTheNewFilesOfKilledWritersOnly) {
    ExpectStraysOfKilledWritersOnlyCleared(false);
    std::string unavailable = fixtures::TwoClientsMount::Unavailable();
    // Skips only from here on: the check in the local folder has already run.
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    // Kept as an absolute path, since the current folder changes below.
    std::string top = std::filesystem::current_path().string();
    std::filesystem::create_directory("folder");
    std::filesystem::create_directory("mount");
    fixtures::TwoClientsMount mount;
    ASSERT_TRUE(mount.Mount(top + "/folder", top + "/mount"));
    std::filesystem::current_path(mount.View('a'));
    ExpectStraysOfKilledWritersOnlyCleared(true);
    // Has to come before the unmount, as a file system cannot be unmounted normally while it is a
    // process's current folder.
    std::filesystem::current_path(top);
    mount.Unmount();
}

TEST_F(FilesTest, ByteLocksAreSeenByOtherProcessesOnly) {
    EXPECT_TRUE(TryLockFileByte(3));
    EXPECT_FALSE(FileByteHeldElsewhere(3));  // our own lock
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child must see byte 3 as held and fail to take it, yet get byte 4: a lock covers its own
    // byte and not its neighbours.
    if (pid == 0)
        _exit(FileByteHeldElsewhere(3) && !TryLockFileByte(3) && TryLockFileByte(4) ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Needed before the next Hold(3), whose child would otherwise wait for this process without
    // end.
    UnlockFileByte(3);
    OtherNode other;
    other.Hold(3);
    EXPECT_TRUE(FileByteHeldElsewhere(3));
    EXPECT_FALSE(TryLockFileByte(3));
    other.Release();
    EXPECT_TRUE(TryLockFileByte(3));
}

// A waiter has the byte as soon as its holder gives it back, not at the next
// look of a poll: over holds of several lengths the median delay stays far
// below a backoff's sleeps (which reach 32 ms).
TEST_F(FilesTest, AWaitEndsAtTheRelease) {
    // The steady clock is shared by the processes of one machine, so the child's time of release
    // can be subtracted from the parent's time of taking.
    auto nowUs = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    std::vector<long long> delays;
    // Holds of 60 ms to 126 ms in steps of 11 ms, so that a poll with fixed sleeps cannot happen
    // to look just at the release each time.
    for (int hold = 0; hold < 7; hold++) {
        int ready[2];
        int released[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(released), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            LockFileByte(7);
            char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(1);
            usleep(static_cast<useconds_t>(60000 + 11000 * hold));
            // Taken just before the unlock, so the measured delay includes the unlock itself and
            // cannot miss a part of it.
            long long at = nowUs();
            UnlockFileByte(7);
            _exit(write(released[1], &at, sizeof at) == sizeof at ? 0 : 1);
        }
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        ASSERT_TRUE(LockFileByte(7));
        long long taken = nowUs();
        long long at = 0;
        ASSERT_EQ(read(released[0], &at, sizeof at), static_cast<ssize_t>(sizeof at));
        delays.push_back(taken - at);
        // The next pass's child takes the same byte and reports ready only then, so the parent
        // must have given it back.
        UnlockFileByte(7);
        waitpid(pid, nullptr, 0);
        for (int fd : {ready[0], ready[1], released[0], released[1]}) close(fd);
    }
    std::sort(delays.begin(), delays.end());
    // The fourth of seven sorted delays: up to three passes slowed by a busy machine do not fail
    // the test.
    EXPECT_LT(delays[delays.size() / 2], 4000) << "median delay in microseconds";
}

// Nested takes of a byte hold it once: another process sees it held until the
// give-back that matches the first take, a failed try taking nothing.
TEST_F(FilesTest, NestedTakesOfAByteEndWithTheLastGiveBack) {
    // Asks from a forked child, since a process does not see its own locks as held elsewhere.
    auto heldForOthers = [](int byte) {
        pid_t pid = fork();
        if (pid == 0) _exit(FileByteHeldElsewhere(byte) ? 0 : 1);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    // Three takes and two give-backs leave one take open, so others still see the byte held; the
    // third give-back frees it.
    LockFileByte(5);
    EXPECT_TRUE(TryLockFileByte(5));
    LockFileByte(5);
    UnlockFileByte(5);
    UnlockFileByte(5);
    EXPECT_TRUE(heldForOthers(5));
    UnlockFileByte(5);
    EXPECT_FALSE(heldForOthers(5));
    // Must not push the count below zero, or the next take would not bring it back to one and the
    // last checks would go wrong.
    UnlockFileByte(5);  // one too many: nothing to give back
    OtherNode other;
    other.Hold(5);
    // If this failed try were counted, the LockFileByte after the release would look like a nested
    // take and would not really lock the byte for others.
    EXPECT_FALSE(TryLockFileByte(5));
    other.Release();
    LockFileByte(5);
    EXPECT_TRUE(heldForOthers(5));
    UnlockFileByte(5);
    EXPECT_FALSE(heldForOthers(5));
}

// A node running as another user may read the shared files but not open them
// for writing (the folder itself writable by both): it must never replace
// them by new defaults.
TEST_F(FilesTest, FilesThisNodeMayNotWriteAreNeverStartedAfresh) {
    char signature[25] = "Gibbetron v5.3! Users\r\n\x1a";
    PlayerFileHeader header{};
    std::memcpy(header.signature, signature, sizeof signature);
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // tm_mon counts from 0 and statsMonth from 1. June is 5, giving (5 + 11) % 12 + 1 = 5, May;
    // January is 0 and gives 12, December.
    header.statsMonth =
        static_cast<uint8_t>((local.tm_mon + 11) % 12 + 1);  // last month: a reset is due
    header.recordsOffset = 34;
    PlayerRecord ann{};
    std::strcpy(ann.name, "ANN");
    ann.active = 1;
    ann.solved = 3;
    const std::string players = std::string(reinterpret_cast<const char*>(&header), sizeof header) +
                                std::string(reinterpret_cast<const char*>(&ann), sizeof ann);
    const std::string slot = Slot("KEEP ME", "ANN", "4");
    const std::string record = "ANN\r\nKEEP ME\r\nSINCE\r\n7\r\n";
    WriteBytes("Gibb.USR", players);
    WriteBytes("champ2", slot);
    WriteBytes("record", record);
    // Whoever may write the folder can replace a file in it by another, whatever the file's own
    // mode. So 0444 on the files alone would not stop a replacement, and the code has to hold back
    // by itself.
    ASSERT_EQ(chmod(".", 0777), 0);
    for (const char* file : {"Gibb.USR", "champ2", "record"}) ASSERT_EQ(chmod(file, 0444), 0);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // Each step that goes wrong ends with its own code from 2 to 5, which the parent's check then
    // shows. The group is changed before the user, as a process that has given up root may no
    // longer change it.
    if (pid == 0) {
        // Root opens anything: the other node is another user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        std::strcpy(door.callerName, "bob");
        // The stored month makes a reset of the statistics due, so opening the file would normally
        // have a reason to write to it.
        OpenPlayerFile();
        PuzzleSlot theirs;
        if (ReadPuzzleSlot(2, &theirs) != 1 || std::strcmp(theirs.puzzle, "KEEP ME") != 0) _exit(3);
        door.currentSlot = 2;
        // Marks the play as lost, as a real failure would be when the record is checked.
        door.missCount = 6;
        // A failure of 4 + 1 does not beat the record's 7.
        if (UpdateFailRecord(&theirs) != 0) _exit(4);
        FreePuzzleSlot(&theirs);
        FailRecord mine;
        if (ReadFailRecord(&mine) != 1 || std::strcmp(mine.failCount, "7") != 0) _exit(5);
        FreeFailRecord(&mine);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // All three files must be unchanged to the byte: no reset statistics, no default slot and no
    // default record.
    EXPECT_EQ(ReadBytes("Gibb.USR"), players);
    EXPECT_EQ(ReadBytes("champ2"), slot);
    EXPECT_EQ(ReadBytes("record"), record);
}

}  // namespace
