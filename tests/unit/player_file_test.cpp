// The player file Gibb.USR: its bytes at creation, the relabel of older
// versions, the monthly reset, finding the caller, merged writes and credits.
#include "players/player_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "log/activity_log.h"
#include "platform/files.h"
#include "state/counters.h"
#include "store_fixture.h"

using store_test::Exists;
using store_test::ReadBytes;
using store_test::WriteBytes;

namespace {

// Tests copy and compare all 25 bytes, so the closing NUL belongs to the format. The last digit of
// the version stands at index 13, which the relabel test relies on.
constexpr char kSignature[] = "Gibbetron v5.3! Users\r\n\x1a";  // + NUL = 25

// Gives the local month as 1 to 12, the range that the header's month byte holds; tm_mon counts
// from 0, hence the + 1.
int ThisMonth() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return local.tm_mon + 1;
}

// The month before this one: the file of a month that has ended.
int OtherMonth() {
    // Adding 10 and then 1 steps back one month without passing through zero: March gives (3 + 10)
    // % 12 + 1 = 2, and January gives (1 + 10) % 12 + 1 = 12.
    return (ThisMonth() + 10) % 12 + 1;
}

// Builds the 34 header bytes that begin a test file; holders and records are appended as strings.
// The signature's NUL is copied too, so it may have at most 24 characters, and the bytes after a
// shorter one stay zero.
std::string Header(const char* signature, int month, int32_t high, int32_t recordsOffset) {
    PlayerFileHeader header{};
    std::memcpy(header.signature, signature, std::strlen(signature) + 1);
    header.statsMonth = static_cast<uint8_t>(month);
    header.lastMonthHigh = high;
    header.recordsOffset = recordsOffset;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

// One 26-byte holder slot, padded with NULs because tests compare whole slots: "No One!" is 7
// characters and 19 NULs. The copy has no length check, so a name must fit the slot.
std::string Holder(const char* name) {
    std::string bytes(26, '\0');
    std::memcpy(bytes.data(), name, std::strlen(name));
    return bytes;
}

// The counters default to zero, so a test spells out just those it depends on. Fields without a
// parameter keep what NewPlayer gave them until the test sets them on the returned copy.
PlayerRecord Record(const char* name, uint8_t active, uint16_t solved = 0, uint16_t failed = 0,
                    uint16_t champScores = 0, int32_t highScore = 0) {
    PlayerRecord record = fixtures::NewPlayer(name, active);
    record.solved = solved;
    record.failed = failed;
    record.champScores = champScores;
    record.highScore = highScore;
    return record;
}

using fixtures::Bytes;

// Copies no more than the file holds, so a file shorter than a header gives zeros in the remaining
// fields instead of a read past the string's end.
PlayerFileHeader HeaderOf(const std::string& file) {
    PlayerFileHeader header{};
    std::memcpy(&header, file.data(), std::min(file.size(), sizeof header));
    return header;
}

// Gives an all-zero record, with an empty name, when the 114 bytes at the offset are not all in
// the file. A record missing from the file thus shows up as a failed comparison.
PlayerRecord RecordAt(const std::string& file, size_t offset) {
    PlayerRecord record{};
    if (offset + sizeof record <= file.size())
        std::memcpy(&record, file.data() + offset, sizeof record);
    return record;
}

// The copy is unchecked, so the name must fit door.callerName. Tests pass mixed case on purpose,
// since OpenPlayerFile turns the name into upper case.
void SetCaller(const char* name) {
    std::strcpy(door.callerName, name);
}

class PlayerFileTest : public store_test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Fixed points let scores be worked out by hand: 3 solved, 1 failed and 2 champion scores
        // make 3 x 10 - 1 x 5 + 2 x 2 = 29.
        door.config.solvePoints = 10;
        door.config.failPoints = 5;
        door.config.champPoints = 2;
    }
};

TEST_F(PlayerFileTest, MissingOrEmptyFileBecomesTheNewFileWithTheCaller) {
    const struct {
        const char* label;
        bool present;
        std::string bytes;
    } cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both the player file and the log of the previous round must go: the old file would hide
        // the creation, and its log lines would satisfy the searches below.
        std::remove("Gibb.USR");
        std::remove("test.log");
        if (c.present) WriteBytes("Gibb.USR", c.bytes);
        ResetDoorState();
        OpenLog();
        SetCaller("Sysop");
        OpenPlayerFile();

        std::string file = ReadBytes("Gibb.USR");
        // The 60 bytes are the 34-byte header and one 26-byte holder slot, and the 114 are the
        // caller's record.
        ASSERT_EQ(file.size(), 60u + 114u);
        EXPECT_EQ(file.substr(0, 25), std::string(kSignature, 25));
        EXPECT_EQ(file[25], ThisMonth());
        // The unary plus makes a promoted copy, so the macro does not bind a reference to a field
        // at an unaligned offset, and a one-byte field prints as a number and not as a character.
        EXPECT_EQ(+HeaderOf(file).lastMonthHigh, 0);
        EXPECT_EQ(+HeaderOf(file).recordsOffset, 60);
        // With no leader to name, the one holder slot carries this placeholder, so the records
        // begin at 60 and not at 34.
        EXPECT_EQ(file.substr(34, 26), Holder("No One!"));
        EXPECT_EQ(file.substr(60), Bytes(Record("SYSOP", 1)));
        EXPECT_EQ(door.callerRecordPos, 60);
        EXPECT_STREQ(door.callerName, "SYSOP");
        // The record in memory must equal the one on disk right after opening, because later
        // writes add only what has changed in memory since then.
        EXPECT_EQ(std::memcmp(&door.callerRecord, file.data() + 60, 114), 0);
        std::string log = Log();
        EXPECT_NE(log.find("\t\t\tCreating GIBB.USR file.\r\n"), std::string::npos);
        EXPECT_NE(log.find("\t\t\tAdding New Player: 'SYSOP'\r\n"), std::string::npos);
        // The log is closed before the next round deletes and reopens it.
        CloseLogFiles();
    }
}

// The file's bytes at the offsets of its format, written without the
// door's structures, read back field by field.
TEST_F(PlayerFileTest, FieldsStandAtTheOffsetsOfTheFileFormat) {
    // The other tests build their files from the structures themselves, so a field that moved
    // would move on both sides and go unnoticed there. Here the offsets are plain numbers and such
    // a change fails.
    std::string file(60 + 114, '\0');
    std::memcpy(file.data(), kSignature, 25);
    file[25] = static_cast<char>(ThisMonth());
    // Writes the low byte first: 80000 in 4 bytes becomes 80 38 01 00 in hex, and -1 in 2 bytes
    // becomes ff ff.
    auto put = [&file](size_t offset, int bytes, int64_t value) {
        for (int i = 0; i < bytes; i++) file[offset + i] = static_cast<char>(value >> (8 * i));
    };
    put(26, 4, -123456);  // lastMonthHigh
    put(30, 4, 60);       // recordsOffset
    std::memcpy(file.data() + 34, "No One!", 7);
    std::memcpy(file.data() + 60, "ANN", 3);
    // The name takes the record's first 26 bytes, so the active byte is at 26 and bestPuzzle
    // starts at 27.
    file[60 + 26] = 1;
    std::memcpy(file.data() + 60 + 27, "BEST ONE", 8);
    // Offsets count from the start of the record; 60 is added when they are written. Entries 72
    // and 88 are the first and last of nine 16-bit lastOn values. The values also test width and
    // sign: 65535 must not read back as -1, and 80000 needs more than 16 bits.
    const struct {
        size_t offset;
        int bytes;
        int64_t value;
        // Each reader widens its field to 64 bits, so signed and unsigned fields of either width
        // share one table and keep their sign.
        int64_t (*field)(const PlayerRecord&);
    } fields[] = {
        {72, 2, 59, [](const PlayerRecord& r) -> int64_t { return r.lastOn[0]; }},
        {88, 2, -1, [](const PlayerRecord& r) -> int64_t { return r.lastOn[8]; }},
        {90, 2, 65535, [](const PlayerRecord& r) -> int64_t { return r.solved; }},
        {92, 2, 2, [](const PlayerRecord& r) -> int64_t { return r.failed; }},
        {94, 2, 3, [](const PlayerRecord& r) -> int64_t { return r.bestPuzzleFails; }},
        {96, 2, 4, [](const PlayerRecord& r) -> int64_t { return r.mostInARow; }},
        {98, 2, 5, [](const PlayerRecord& r) -> int64_t { return r.currentRun; }},
        {100, 2, 6, [](const PlayerRecord& r) -> int64_t { return r.champScores; }},
        {102, 4, -7, [](const PlayerRecord& r) -> int64_t { return r.highScore; }},
        {106, 4, 80000, [](const PlayerRecord& r) -> int64_t { return r.lettersRight; }},
        {110, 4, -9, [](const PlayerRecord& r) -> int64_t { return r.lettersWrong; }},
    };
    for (const auto& f : fields) put(60 + f.offset, f.bytes, f.value);
    WriteBytes("Gibb.USR", file);
    SetCaller("ann");
    OpenPlayerFile();
    ASSERT_EQ(door.callerRecordPos, 60);
    EXPECT_EQ(+door.playerHeader.lastMonthHigh, -123456);
    EXPECT_EQ(+door.callerRecord.active, 1);
    EXPECT_STREQ(door.callerRecord.bestPuzzle, "BEST ONE");
    for (const auto& f : fields) EXPECT_EQ(f.field(door.callerRecord), f.value) << f.offset;
    EXPECT_EQ(ReadBytes("Gibb.USR"), file);  // an active caller's record is not rewritten
}

TEST_F(PlayerFileTest, OlderVersionsAreRelabelledKeepingEveryRecord) {
    // These signatures end after "Users", so the three bytes that follow are zero in the file.
    // They must still be zero afterwards, as the expected bytes differ from the old ones at a
    // single place.
    for (const char* version :
         {"Gibbetron v5.0! Users", "Gibbetron v5.1! Users", "Gibbetron v5.2! Users"}) {
        SCOPED_TRACE(version);
        PlayerRecord ann = Record("ANN", 1, 3, 1, 2);
        std::strcpy(ann.bestPuzzle, "A PUZZLE");
        // The high of 42 and the holder BOB differ from what a new file would have, so a file that
        // was rebuilt instead of relabelled would fail the comparison.
        std::string old = Header(version, ThisMonth(), 42, 60) + Holder("BOB") + Bytes(ann) +
                          Bytes(Record("BOB", 1, 7));
        WriteBytes("Gibb.USR", old);
        ResetDoorState();
        SetCaller("bob");
        OpenPlayerFile();

        std::string expected = old;
        // Index 13 is the digit after the point, so 5.0, 5.1 and 5.2 all become 5.3.
        expected[13] = '3';
        EXPECT_EQ(ReadBytes("Gibb.USR"), expected);
        // BOB's record is the second one, at 60 + 114 = 174; the same name in the holder slot at
        // 34 must not be taken for a record.
        EXPECT_EQ(door.callerRecordPos, 60 + 114);
        EXPECT_EQ(+door.callerRecord.solved, 7);
    }
}

TEST_F(PlayerFileTest, MonthlyResetListsTiedLeadersAndKeepsAllTimeFields) {
    // Points 10 / 5 / 2: ANN 1 solved = 10, CARL 1 solved = 10, DORA 1 failed
    // = -5 (high 3 stays), EVE 2 champ = 4 (high 20 stays), BOB inactive.
    PlayerRecord ann = Record("ANN", 1, 1, 0, 0, 4);
    // None of the fields set from here to lastOn belong to the month, so the reset must carry each
    // of them over unchanged.
    ann.lettersRight = 100;
    ann.lettersWrong = 7;
    ann.mostInARow = 5;
    ann.currentRun = 2;
    ann.bestPuzzleFails = 9;
    std::strcpy(ann.bestPuzzle, "HARD ONE");
    ann.lastOn[3] = 14;
    // His high of 50 is above every score of the month, but an inactive player does not compete:
    // he must not become a holder, and his record must come through byte for byte.
    PlayerRecord bob = Record("BOB", 0, 0, 0, 0, 50);
    bob.lettersRight = 12;
    PlayerRecord carl = Record("CARL", 1, 1);
    PlayerRecord dora = Record("DORA", 1, 0, 1, 0, 3);
    PlayerRecord eve = Record("EVE", 1, 0, 0, 2, 20);
    PlayerRecord caller = Record("ZED", 1, 0, 0, 1);  // 2 points
    // The file's month has ended, which makes the reset due. Its high of 99 is the month before's
    // and must give way to 10, the best score of the month now closing.
    WriteBytes("Gibb.USR", Header(kSignature, OtherMonth(), 99, 60) + Holder("No One!") +
                               Bytes(ann) + Bytes(bob) + Bytes(carl) + Bytes(dora) + Bytes(eve) +
                               Bytes(caller));
    OpenLog();
    SetCaller("Zed");
    OpenPlayerFile();

    std::string file = ReadBytes("Gibb.USR");
    PlayerFileHeader header = HeaderOf(file);
    EXPECT_EQ(+header.statsMonth, ThisMonth());
    EXPECT_EQ(+header.lastMonthHigh, 10);
    // Two tied leaders need two slots, 34 + 2 x 26 = 86, so each record moves up by 26 bytes from
    // its old place.
    ASSERT_EQ(+header.recordsOffset, 86);
    // Tied holders stand in the order of their records.
    EXPECT_EQ(file.substr(34, 52), Holder("ANN") + Holder("CARL"));
    ASSERT_EQ(file.size(), 86u + 6 * 114u);
    // No work file of the reset may be left in the folder.
    EXPECT_FALSE(Exists("Gibb usr.NEW"));

    PlayerRecord annAfter = ann;
    annAfter.highScore = 10;
    annAfter.active = 0;
    annAfter.solved = 0;
    PlayerRecord carlAfter = carl;
    carlAfter.highScore = 10;
    carlAfter.active = 0;
    carlAfter.solved = 0;
    PlayerRecord doraAfter = dora;  // -5 never replaces 3
    doraAfter.active = 0;
    doraAfter.failed = 0;
    PlayerRecord eveAfter = eve;  // 4 stays below 20
    eveAfter.active = 0;
    eveAfter.champScores = 0;
    // His active byte ends as it began, since the reset clears it and the activation sets it
    // again. The high becomes 2 because one champion score at 2 points beats 0.
    PlayerRecord zedAfter = caller;  // reset, then activated by this call
    zedAfter.highScore = 2;
    zedAfter.champScores = 0;
    EXPECT_EQ(file.substr(86 + 0 * 114, 114), Bytes(annAfter));
    EXPECT_EQ(file.substr(86 + 1 * 114, 114), Bytes(bob));
    EXPECT_EQ(file.substr(86 + 2 * 114, 114), Bytes(carlAfter));
    EXPECT_EQ(file.substr(86 + 3 * 114, 114), Bytes(doraAfter));
    EXPECT_EQ(file.substr(86 + 4 * 114, 114), Bytes(eveAfter));
    EXPECT_EQ(file.substr(86 + 5 * 114, 114), Bytes(zedAfter));
    EXPECT_EQ(door.callerRecordPos, 86 + 5 * 114);
    // The header in memory must follow the file: with the old offset of 60, later reads would
    // begin inside the second holder slot.
    EXPECT_EQ(door.playerHeader.recordsOffset, 86);
    std::string log = Log();
    size_t reset = log.find("\t\t\tReinitializing for new month.\r\n");
    size_t activated = log.find("\t\t\tActivating User's Account.\r\n");
    ASSERT_NE(reset, std::string::npos);
    ASSERT_NE(activated, std::string::npos);
    // The reset must come first: if the caller were activated before it, the reset would clear his
    // active byte again.
    EXPECT_LT(reset, activated);
}

TEST_F(PlayerFileTest, ResetWithNoActivePlayerLeavesNoHolders) {
    WriteBytes("Gibb.USR", Header(kSignature, OtherMonth(), 7, 60) + Holder("No One!") +
                               Bytes(Record("ANN", 0, 0, 0, 0, 5)));
    // A file created under the umask of 022 set below would come out as 0644, so 0664 shows that
    // the permissions were carried over from the old file.
    chmod("Gibb.USR", 0664);  // shared by the nodes' users, whatever the umask
    mode_t mask = umask(022);
    SetCaller("ANN");
    OpenPlayerFile();
    // The umask belongs to the whole process, so it is put back before the first ASSERT, which
    // could leave the test early.
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat("Gibb.USR", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u) << "the new month's file keeps the old one's permissions";
    std::string file = ReadBytes("Gibb.USR");
    // With no leader there is no holder slot at all, not even the placeholder, and the records
    // follow the 34-byte header directly.
    EXPECT_EQ(+HeaderOf(file).recordsOffset, 34);
    EXPECT_EQ(+HeaderOf(file).lastMonthHigh, 0);
    ASSERT_EQ(file.size(), 34u + 114u);
    EXPECT_EQ(+RecordAt(file, 34).highScore, 5);
    EXPECT_EQ(door.callerRecordPos, 34);
}

TEST_F(PlayerFileTest, NamesMatchInUpperCaseAndBlanksCount) {
    // The misses are a doubled blank, a trailing blank and a mere prefix of the name: blanks are
    // neither merged nor trimmed, and the whole name must match.
    const struct {
        const char* caller;
        bool found;
    } cases[] = {
        {"john smith", true},   {"John Smith", true},   {"JOHN SMITH", true},
        {"John  Smith", false}, {"John Smith ", false}, {"JOHN", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        WriteBytes("Gibb.USR", Header(kSignature, ThisMonth(), 0, 60) + Holder("No One!") +
                                   Bytes(Record("ANN", 1)) + Bytes(Record("JOHN SMITH", 1, 4)));
        ResetDoorState();
        SetCaller(c.caller);
        OpenPlayerFile();
        std::string file = ReadBytes("Gibb.USR");
        if (c.found) {
            EXPECT_EQ(door.callerRecordPos, 60 + 114);
            EXPECT_EQ(+door.callerRecord.solved, 4);
            EXPECT_EQ(file.size(), 60u + 2 * 114u);
        } else {
            // An unmatched caller is appended as a third record behind the two that were there,
            // which keep their places.
            EXPECT_EQ(door.callerRecordPos, 60 + 2 * 114);
            EXPECT_EQ(file.size(), 60u + 3 * 114u);
        }
        std::string upper = c.caller;
        for (char& ch : upper) ch = static_cast<char>(toupper(ch));
        EXPECT_EQ(door.callerName, upper);
        // FindPlayerRecord writes the upper-case form back into the given name, so it needs a
        // writable buffer and not a literal. The result holds in the unmatched cases as well,
        // because the added record stands behind JOHN SMITH's.
        char name[26] = "john smith";
        PlayerRecord record;
        int32_t offset = 0;
        EXPECT_EQ(FindPlayerRecord(name, &record, &offset), 1);
        EXPECT_STREQ(name, "JOHN SMITH");
        EXPECT_EQ(offset, 60 + 114);
    }
}

TEST_F(PlayerFileTest, InactiveCallerIsActivatedWithFreshMonthlyCounters) {
    // The counters left in an inactive record are dropped without being scored: they would make 3
    // x 10 - 4 x 5 + 5 x 2 = 20, yet the high must stay 11.
    PlayerRecord ann = Record("ANN", 0, 3, 4, 5, 11);
    ann.lettersRight = 9;
    WriteBytes("Gibb.USR", Header(kSignature, ThisMonth(), 0, 60) + Holder("No One!") + Bytes(ann));
    OpenLog();
    SetCaller("ann");
    OpenPlayerFile();
    PlayerRecord expected = ann;
    expected.active = 1;
    expected.solved = expected.failed = expected.champScores = 0;
    EXPECT_EQ(ReadBytes("Gibb.USR").substr(60), Bytes(expected));
    EXPECT_NE(Log().find("\t\t\tActivating User's Account.\r\n"), std::string::npos);
}

TEST_F(PlayerFileTest, CallerWritesMergeWithOtherNodesCreditsAndResets) {
    WriteBytes("Gibb.USR", Header(kSignature, ThisMonth(), 0, 60) + Holder("No One!") +
                               Bytes(Record("ANN", 1)) + Bytes(Record("BOB", 1)));
    SetCaller("bob");
    OpenPlayerFile();
    ASSERT_EQ(door.callerRecordPos, 60 + 114);

    // Another node credits BOB as a champion while he plays here.
    PuzzleSlot slot = fixtures::ReadSlot("bob", "A GOOD ONE", "4");
    CreditChampion(&slot);
    door.callerRecord.solved += 2;
    door.callerRecord.lettersRight += 30;
    door.callerRecord.currentRun = 2;
    // The write adds to the file's counters what memory has gained since the record was last read
    // or written. Solved becomes 0 + 2, while champScores keeps the 1 that the credit put in the
    // file and memory had not seen.
    WriteCallerRecord();
    PlayerRecord file = RecordAt(ReadBytes("Gibb.USR"), 60 + 114);
    EXPECT_EQ(+file.champScores, 1);
    EXPECT_EQ(+file.bestPuzzleFails, 5);
    EXPECT_STREQ(file.bestPuzzle, "A GOOD ONE");
    EXPECT_EQ(+file.solved, 2);
    EXPECT_EQ(+file.lettersRight, 30);
    EXPECT_EQ(+file.currentRun, 2);
    EXPECT_EQ(+door.callerRecord.champScores, 1);  // memory sees the credit too

    // Another node's monthly reset moves every record by a holder; the next
    // write finds BOB again by name and counts only what was added since.
    PlayerRecord bobReset = file;
    bobReset.active = 0;
    bobReset.solved = bobReset.champScores = 0;
    bobReset.highScore = 22;
    PlayerRecord ann = Record("ANN", 0);
    // The second holder shifts the records to 86, so BOB now stands at 200 and the remembered
    // position of 174 points into ANN's record.
    WriteBytes("Gibb.USR", Header(kSignature, ThisMonth(), 22, 86) + Holder("BOB") + Holder("ANN") +
                               Bytes(ann) + Bytes(bobReset));
    door.callerRecord.failed += 1;
    // Memory still holds 2 solved and 1 champion score, but both were already written, so they add
    // 0 to the reset record. Only the new failure counts, and the write makes him active again.
    // Saving also stamps lastOn.
    SaveCallerRecord();
    std::string after = ReadBytes("Gibb.USR");
    ASSERT_EQ(after.size(), 86u + 2 * 114u);
    // A write at the old position would have damaged this record.
    EXPECT_EQ(after.substr(86, 114), Bytes(ann));
    PlayerRecord bob = RecordAt(after, 86 + 114);
    EXPECT_STREQ(bob.name, "BOB");
    EXPECT_EQ(+bob.active, 1);
    EXPECT_EQ(+bob.solved, 0);
    EXPECT_EQ(+bob.failed, 1);
    EXPECT_EQ(+bob.champScores, 0);
    EXPECT_EQ(+bob.highScore, 22);
    EXPECT_EQ(+bob.lettersRight, 30);
    EXPECT_NE(+bob.lastOn[5], 0);  // years since 1900
    EXPECT_EQ(door.callerRecordPos, 86 + 114);
}

TEST_F(PlayerFileTest, NoWriteWithoutACallerRecord) {
    WriteBytes("Gibb.USR", Header(kSignature, ThisMonth(), 0, 60) + Holder("No One!"));
    // Position 0 means that the caller has no record; no record can start there because the header
    // does. The name is still set, so the position alone has to stop both writes.
    door.callerRecordPos = 0;
    std::strcpy(door.callerRecord.name, "ANN");
    WriteCallerRecord();
    SaveCallerRecord();
    EXPECT_EQ(ReadBytes("Gibb.USR").size(), 60u);
}

TEST_F(PlayerFileTest, CreditChampionActivatesAndKeepsTheMostFailedPuzzle) {
    // The 6, 2 and 8 are leftovers in an inactive record. The credit clears them before it counts,
    // so champScores becomes 1 and not 9.
    PlayerRecord ann = Record("ANN", 0, 6, 2, 8);
    ann.bestPuzzleFails = 5;
    std::strcpy(ann.bestPuzzle, "OLD BEST");
    std::string before = Header(kSignature, ThisMonth(), 0, 60) + Holder("No One!") + Bytes(ann);
    WriteBytes("Gibb.USR", before);
    OpenLog();
    PuzzleSlot slot = fixtures::ReadSlot("Ann", "NEW PUZZLE", "4");
    CreditChampion(&slot);  // 4 + 1 is not above 5
    PlayerRecord after = RecordAt(ReadBytes("Gibb.USR"), 60);
    EXPECT_EQ(+after.active, 1);
    EXPECT_EQ(+after.solved, 0);
    EXPECT_EQ(+after.failed, 0);
    EXPECT_EQ(+after.champScores, 1);
    EXPECT_EQ(+after.bestPuzzleFails, 5);
    EXPECT_STREQ(after.bestPuzzle, "OLD BEST");
    // The champion's name is turned into upper case in the slot itself, so the change is visible
    // to whoever passed the slot.
    EXPECT_STREQ(slot.champion, "ANN");
    EXPECT_NE(Log().find("\t\t\tActivated User For Champ Points: ANN.\r\n"), std::string::npos);

    // 5 + 1 = 6 is above the stored 5, so the count and the puzzle's name are now replaced
    // together. The record is active by this time, and champScores goes on from 1 to 2.
    std::strcpy(slot.timesFailed, "5");
    CreditChampion(&slot);
    after = RecordAt(ReadBytes("Gibb.USR"), 60);
    EXPECT_EQ(+after.champScores, 2);
    EXPECT_EQ(+after.bestPuzzleFails, 6);
    EXPECT_STREQ(after.bestPuzzle, "NEW PUZZLE");

    std::string file = ReadBytes("Gibb.USR");
    // A champion without a record gets none: the file must not change by a byte, unlike the case
    // of an unknown caller, who is added.
    std::strcpy(slot.champion, "No Body");
    CreditChampion(&slot);
    EXPECT_EQ(ReadBytes("Gibb.USR"), file);
}

TEST_F(PlayerFileTest, ScoresAreSigned32BitOfUnsignedCounters) {
    EXPECT_EQ(PlayerScore(Record("A", 1, 3, 1, 2)), 3 * 10 - 5 + 2 * 2);
    EXPECT_EQ(PlayerScore(Record("A", 1, 0, 4)), -20);
    door.config.solvePoints = 65535;
    // 65535 x 65535 is 4294836225, which read as a signed 32-bit number is -131071. The product is
    // formed unsigned because signed overflow is undefined.
    EXPECT_EQ(PlayerScore(Record("A", 1, 65535)),
              static_cast<int32_t>(65535u * 65535u));  // wraps negative
}

// Records start at recordsOffset, or the holders' 26-byte step below it when
// whole records run from there to the end; a file whose records do not run
// whole to its end is left as it stands (no record for the call, logged).
// The one file in the folder named Gibb.USR.damaged-*, "" when none.
std::string DamagedCopy() {
    std::string found;
    // Searching backwards from position 0 can match just at the start, so this is a test for the
    // prefix.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind("Gibb.USR.damaged-", 0) == 0) {
            EXPECT_EQ(found, "") << "one copy only";
            found = entry.path().filename().string();
        }
    return found;
}

// A recordsOffset off the holders' steps is put right where whole records
// follow the step below; nothing moves.
TEST_F(PlayerFileTest, RecordsOffsetOffTheStepIsCorrectedInPlace) {
    // The records really begin at 60 in each round; only the offset that the header claims varies.
    const std::string body =
        Holder("No One!") + Bytes(Record("BOB", 1, 3)) + Bytes(Record("ANN", 1, 7));
    // 60 is already right. 61 and 80 both lie less than two steps of 26 above 34, so the step
    // below is 34 + 26 = 60, and two whole records run from there to the end.
    for (int32_t offset : {60, 61, 80}) {
        SCOPED_TRACE(offset);
        std::string before = Header(kSignature, ThisMonth(), 0, offset) + body;
        WriteBytes("Gibb.USR", before);
        ResetDoorState();
        SetCaller("ann");
        OpenPlayerFile();
        EXPECT_EQ(door.callerRecordPos, 60 + 114);
        EXPECT_EQ(+door.callerRecord.solved, 7);
        std::string file = ReadBytes("Gibb.USR");
        EXPECT_EQ(+HeaderOf(file).recordsOffset, 60);
        EXPECT_EQ(file.substr(34), before.substr(34));
        EXPECT_EQ(DamagedCopy(), "");
    }
}

// A damaged file is never dropped: it is kept aside as it was, every whole
// record it holds goes into the new file (the header rebuilt around them),
// the log says what was kept and lost, and the call goes on with a record.
TEST_F(PlayerFileTest, ADamagedFileIsKeptAsideAndEveryWholeRecordRecovered) {
    const std::string holder = Holder("No One!");
    const std::string bob = Bytes(Record("BOB", 1, 3));
    const std::string ann = Bytes(Record("ANN", 1, 7));
    // Just the length of a header, so the holder and the records behind it keep their usual
    // places.
    const std::string zeroed(34, '\0');
    // The lost bytes are those that went into neither a record nor a holder: a zeroed header and a
    // torn record of 40 bytes make 34 + 40 = 74. Last month's high survives where the signature is
    // still readable and is 0 otherwise.
    const struct {
        const char* label;
        std::string bytes;
        std::vector<std::string> kept;  // the records of the new file, in order
        int high;                       // last month's high in the new header
        // A piece of the log line, long enough to tell the reason or the counts; the rest of the
        // line is not compared.
        const char* logged;
    } cases[] = {
        {"zeroed header",
         zeroed + holder + bob + ann,
         {"BOB", "ANN"},
         0,
         "its header is not a player file's): kept as Gibb.USR.damaged-"},
        {"zeroed header and holder",
         std::string(60, '\0') + bob + ann,
         {"BOB", "ANN"},
         0,
         "2 players and 0 holders recovered, 60 bytes lost"},
        {"torn last record",
         Header(kSignature, ThisMonth(), 9, 60) + holder + bob + ann.substr(0, 50),
         {"BOB"},
         9,
         "1 players and 1 holders recovered, 50 bytes lost (the record of 'ANN', cut short)"},
        {"zeroed header, torn tail",
         zeroed + holder + bob + ann + bob.substr(0, 40),
         {"BOB", "ANN"},
         0,
         "74 bytes lost (the record of 'BOB', cut short)"},
        {"a holder too many",
         Header(kSignature, ThisMonth(), 9, 86) + holder + bob + ann,
         {"BOB", "ANN"},
         9,
         "its records offset does not fit"},
        {"no holders",
         Header(kSignature, ThisMonth(), 9, 34) + holder + bob + ann,
         {"BOB", "ANN"},
         9,
         "its records offset does not fit"},
        {"past the end",
         Header(kSignature, ThisMonth(), 9, 1000000) + holder + bob,
         {"BOB"},
         9,
         "its records offset does not fit"},
        {"negative offset", Header(kSignature, ThisMonth(), 9, -5), {}, 9, "does not fit"},
        {"other signature",
         Header("Gibbetron v4.9! Users", ThisMonth(), 0, 34) + bob,
         {"BOB"},
         0,
         "its header is not a player file's"},
        {"shorter than a header", "Gibbetron v5.3! Users", {}, 0, "it is too short for a header"},
        // No layout fits, and the bytes end off the holders' steps.
        {"nothing recognisable",
         zeroed + std::string(131, '\xff'),
         {},
         0,
         "0 players and 0 holders recovered, 165 bytes lost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The prefix also covers the copy set aside in the previous round, which would otherwise
        // be found as a second one.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (entry.path().filename().string().rfind("Gibb.USR", 0) == 0)
                std::filesystem::remove(entry.path());
        WriteBytes("Gibb.USR", c.bytes);
        std::remove("test.log");
        ResetDoorState();
        OpenLog();
        SetCaller("ann");
        OpenPlayerFile();
        std::string copy = DamagedCopy();
        ASSERT_NE(copy, "");
        EXPECT_EQ(ReadBytes(copy), c.bytes);
        std::string file = ReadBytes("Gibb.USR");
        PlayerFileHeader header = HeaderOf(file);
        EXPECT_EQ(file.substr(0, 25), std::string(kSignature, 25));
        EXPECT_EQ(+header.statsMonth, ThisMonth());
        EXPECT_EQ(+header.lastMonthHigh, c.high);
        // The rebuilt file has one holder slot even where no holder could be recovered; the
        // placeholder then fills it.
        ASSERT_EQ(+header.recordsOffset, 60);
        EXPECT_EQ(file.substr(34, 26), holder);
        std::vector<std::string> names;
        // Steps through the whole records only, so names holds what the new file can really be
        // read back as, in file order.
        for (size_t at = 60; at + 114 <= file.size(); at += 114)
            names.push_back(RecordAt(file, at).name);
        std::vector<std::string> expected = c.kept;
        bool annKept = std::find(expected.begin(), expected.end(), "ANN") != expected.end();
        if (!annKept) expected.push_back("ANN");  // the caller, added anew
        EXPECT_EQ(names, expected);
        EXPECT_NE(door.callerRecordPos, 0);
        // ANN has 7 solved when her record was recovered from the damaged file and 0 when she had
        // to be added as a new player.
        EXPECT_EQ(+door.callerRecord.solved, annKept ? 7 : 0);
        std::string log = Log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        CloseLogFiles();
    }
}

// A file of 2 GiB or more cannot be addressed by the 32-bit offsets: it is
// refused with a log line and never written.
TEST_F(PlayerFileTest, FileTooLargeForItsOffsetsIsLeftAlone) {
    // The month is an ended one, so that a reset would be due if the file were accepted.
    WriteBytes("Gibb.USR", Header(kSignature, OtherMonth(), 0, 60) + Holder("No One!") +
                               Bytes(Record("ANN", 1, 7)));
    // 2147483648, one more than the largest signed 32-bit number.
    const off_t size = off_t{1} << 31;
    ASSERT_EQ(truncate("Gibb.USR", size), 0);  // sparse
    OpenLog();
    SetCaller("ann");
    OpenPlayerFile();
    EXPECT_EQ(door.callerRecordPos, 0);
    EXPECT_NE(Log().find("Gibb.USR is too large"), std::string::npos);
    // The credit finds its record without the caller's position, so it has to refuse the file by
    // itself.
    PuzzleSlot slot = fixtures::ReadSlot("ANN", "P", "1");
    CreditChampion(&slot);
    EXPECT_EQ(std::filesystem::file_size("Gibb.USR"), static_cast<uintmax_t>(size));
    // Just the header and the first record are read back, as loading the whole file would take 2
    // GiB of memory.
    std::string head(60 + 114, '\0');
    {
        std::ifstream in("Gibb.USR", std::ios::binary);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
    }
    EXPECT_EQ(head[25], OtherMonth());  // no monthly reset
    EXPECT_EQ(+RecordAt(head, 60).champScores, 0);
}

// Any non-zero `active` byte is an active player: his month is kept by the
// merged write, the credit and the reset, and he is stored as 1.
TEST_F(PlayerFileTest, AnyNonZeroActiveByteIsActive) {
    // 2 and 0xFF stand for active bytes other than 1. Taking either for inactive would clear the
    // month's counters at the next write or credit.
    WriteBytes("Gibb.USR", Header(kSignature, ThisMonth(), 0, 60) + Holder("No One!") +
                               Bytes(Record("ANN", 2, 7, 2, 3)) + Bytes(Record("BOB", 0xFF, 1)));
    SetCaller("ann");
    OpenPlayerFile();
    ASSERT_EQ(door.callerRecordPos, 60);
    door.callerRecord.solved = SaturatedAdd(door.callerRecord.solved, 1);
    WriteCallerRecord();
    PlayerRecord ann = RecordAt(ReadBytes("Gibb.USR"), 60);
    EXPECT_EQ(+ann.active, 1);
    // 7 + 1; had the record been taken as inactive, the old 7 would be gone.
    EXPECT_EQ(+ann.solved, 8);
    EXPECT_EQ(+ann.failed, 2);
    EXPECT_EQ(+ann.champScores, 3);

    PuzzleSlot slot = fixtures::ReadSlot("BOB", "P", "0");
    CreditChampion(&slot);
    PlayerRecord bob = RecordAt(ReadBytes("Gibb.USR"), 60 + 114);
    EXPECT_EQ(+bob.active, 1);
    EXPECT_EQ(+bob.solved, 1);
    EXPECT_EQ(+bob.champScores, 1);

    // The reset takes ANN's month (8 x 10 - 2 x 5 + 3 x 2 = 76) as the best.
    std::string file = ReadBytes("Gibb.USR");
    // Turns the file into last month's, and gives ANN an active byte of 3 so that the reset meets
    // an odd value too.
    file[25] = static_cast<char>(OtherMonth());
    file[60 + 26] = 3;
    WriteBytes("Gibb.USR", file);
    SetCaller("bob");
    OpenPlayerFile();
    std::string after = ReadBytes("Gibb.USR");
    EXPECT_EQ(+HeaderOf(after).lastMonthHigh, 76);
    // BOB's month makes 1 x 10 + 1 x 2 = 12, below ANN's 76, so she is the one holder.
    EXPECT_EQ(after.substr(34, 26), Holder("ANN"));
    EXPECT_EQ(+RecordAt(after, 60).highScore, 76);
}

// Counters stop at their type's largest value: the champion's credit, the
// merged write of the caller's counters.
TEST_F(PlayerFileTest, CountersStopAtTheirLargestValue) {
    PlayerRecord ann = Record("ANN", 1, 65535, 65535, 65535);
    ann.lettersRight = INT32_MAX;
    ann.lettersWrong = INT32_MAX - 1;
    ann.bestPuzzleFails = 65534;
    WriteBytes("Gibb.USR", Header(kSignature, ThisMonth(), 0, 60) + Holder("No One!") + Bytes(ann));
    // One more than this count no longer fits a 32-bit int, and the field has 16 bits. The result
    // must stop at 65535, which is still above the stored 65534, so the puzzle's name changes.
    PuzzleSlot slot = fixtures::ReadSlot("ANN", "MOST FAILED", "2147483647");
    CreditChampion(&slot);
    PlayerRecord after = RecordAt(ReadBytes("Gibb.USR"), 60);
    EXPECT_EQ(+after.champScores, 65535);
    EXPECT_EQ(+after.bestPuzzleFails, 65535);
    EXPECT_STREQ(after.bestPuzzle, "MOST FAILED");

    SetCaller("ann");
    OpenPlayerFile();
    door.callerRecord.lettersRight = SaturatedAdd(door.callerRecord.lettersRight, 1);
    door.callerRecord.lettersWrong = SaturatedAdd(door.callerRecord.lettersWrong, 5);
    door.callerRecord.solved = SaturatedAdd(door.callerRecord.solved, 1);
    EXPECT_EQ(+door.callerRecord.lettersRight, INT32_MAX);
    // Another node's write in between: the file is one short of the top.
    after.lettersRight = INT32_MAX - 1;
    // One below the limit, so that the difference added by the merged write has to go past it.
    after.solved = 65534;
    std::string file = ReadBytes("Gibb.USR");
    file.replace(60, 114, Bytes(after));
    WriteBytes("Gibb.USR", file);
    door.callerRecord.lettersRight = INT32_MAX;
    // Setting the base by hand fixes the differences: lettersRight adds 3 to INT32_MAX - 1, and
    // solved adds 65535 - 65530 = 5 to 65534. Both stop at the limit, where a 16-bit wrap would
    // have left solved at 3.
    door.callerRecordBase.lettersRight = INT32_MAX - 3;
    door.callerRecordBase.solved = 65530;
    WriteCallerRecord();
    after = RecordAt(ReadBytes("Gibb.USR"), 60);
    EXPECT_EQ(+after.lettersRight, INT32_MAX);
    EXPECT_EQ(+after.lettersWrong, INT32_MAX);
    EXPECT_EQ(+after.solved, 65535);
}

// A machine whose clock is behind the file starts no month again: no
// counter changes. The month after the file's, or any month once the file has
// stood for more than half a year, does start a new one.
TEST_F(PlayerFileTest, AClockBehindTheFilesMonthStartsNoMonth) {
    const int64_t day = 86400;
    struct Case {
        const char* name;
        int monthsBack;     // the file's month, counted back from this one
        int64_t writtenAt;  // the file's last write, from now
        bool reset;
    };
    // Months repeat, so eight back looks the same as four ahead. The time of the last write
    // settles it: a file just written points to a slow clock, and one untouched for 250 days to a
    // real gap.
    const Case cases[] = {
        {"the file of last month", 1, 0, true},
        {"the file of next month", -1, 0, false},
        {"last month's file written ahead of this clock", 1, 3 * day, false},
        {"eight months back, written now", 8, 0, false},
        {"eight months back, untouched since", 8, -250 * day, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding 24 keeps the left side of % from going negative. In June, one month back gives (6
        // - 1 - 1 + 24) % 12 + 1 = 5, and -1 gives 7, the month ahead.
        int month = (ThisMonth() - 1 - c.monthsBack + 24) % 12 + 1;
        PlayerRecord ann = Record("ANN", 1, 4, 2, 1, 9);
        WriteBytes("Gibb.USR", Header(kSignature, month, 0, 60) + Holder("No One!") + Bytes(ann));
        // The two entries are the access and the modification time. They are set after WriteBytes,
        // because writing the file sets its time to now.
        struct timespec times[2] = {{time(nullptr) + c.writtenAt, 0},
                                    {time(nullptr) + c.writtenAt, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, "Gibb.USR", times, 0), 0);
        OpenLog();
        // Bob is not in the file, so he is added behind ANN, and a change in her counters can come
        // from nothing but the reset.
        SetCaller("Bob");
        OpenPlayerFile();
        std::string file = ReadBytes("Gibb.USR");
        EXPECT_EQ(+HeaderOf(file).statsMonth, c.reset ? ThisMonth() : month);
        // ANN stays at 60 even after a reset: as the one leader she fills the one holder slot.
        PlayerRecord annAfter = RecordAt(file, 60);
        ASSERT_STREQ(annAfter.name, "ANN");
        EXPECT_EQ(+annAfter.solved, c.reset ? 0 : 4);
        EXPECT_EQ(+annAfter.failed, c.reset ? 0 : 2);
        bool logged = Log().find(
                          "\t\t\tThe clock is behind the player file's month: no new "
                          "month.\r\n") != std::string::npos;
        EXPECT_EQ(logged, !c.reset) << Log();
        CloseLogFiles();
        // A line left from an earlier round would be found again by the next round's search.
        std::remove("test.log");
    }
}

}  // namespace

// The holder names come whole up to the given end, and a short read gives the
// names read so far; the read-only form leaves no Gibb.LCK behind.
TEST_F(PlayerFileTest, HolderNamesAreReadUpToTheRecords) {
    WriteBytes("Gibb.USR", Header(kSignature, ThisMonth(), 9, 112) + Holder("ANN") + Holder("BOB") +
                               Holder("CARL"));
    // The read-only form has to go first: once ReadHolderNames has run, Gibb.LCK exists and the
    // check at the end of the loop could no longer tell the two apart.
    for (auto read : {PeekHolderNames, ReadHolderNames}) {
        int handle = FileOpen("Gibb.USR", kFileRead);
        ASSERT_GE(handle, 0);
        long count = 0;
        // The names come as one block in steps of kHolderNameSize, 112 being 34 + 3 x 26. The
        // caller owns the block and frees it with delete[].
        char* names = read(handle, 112, &count);
        ASSERT_EQ(count, 3);
        EXPECT_STREQ(names + 2 * kHolderNameSize, "CARL");
        delete[] names;
        // This end asks for five names where the file holds three, so the count must report what
        // was read and not what was asked for.
        names = read(handle, 112 + 2 * kHolderNameSize, &count);
        EXPECT_EQ(count, 3) << "past the file's end";
        delete[] names;
        // One byte short of a whole name: there is nothing to return, so the result is null, the
        // count is 0 and there is no block to free.
        EXPECT_EQ(read(handle, 34 + kHolderNameSize - 1, &count), nullptr);
        EXPECT_EQ(count, 0);
        FileClose(handle);
        EXPECT_EQ(Exists("Gibb.LCK"), read == ReadHolderNames);
    }
}
