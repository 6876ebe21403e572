// The door's core end to end: the command line, the configuration record,
// the local main menu with the status rows, the sysop's keys, the time limit
// and the idle time-out, the activity log and the "OUT." capture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

using namespace std::string_literals;

namespace {

using e2e::Cell;
using e2e::kConsole;
using e2e::Key;

// The literal is 25 bytes and its closing NUL makes 26, which is why the comparisons below build
// std::string(kHeader53, 26): the length must be given or the NUL would be lost. Counting from 0,
// the version's last digit, '3', stands at index 20, the byte that the upgrade tests alter, and
// the BBS type follows the header at offset 26.
constexpr char kHeader53[] = "Gibbetron Version 5.3!\r\n\x1a";

// Counts the places where `needle` starts. The search moves on by one byte and not by the needle's
// length, so overlapping matches count too. Several tests compare the count of LF with that of CR
// LF: equal numbers mean that no LF stands without its CR.
size_t Count(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

// Fixture for the tests below. Googletest builds a new object for each TEST_F, so `door_` is not
// shared between tests. Starting `door_` twice within one test keeps its files, which the
// repeated-call tests rely on, while the loops over independent cases declare a Door of their own
// in each round.
class Core : public ::testing::Test {
  protected:
    // Starts the door and answers the title and statistics screens.
    void StartAtMenu(const std::vector<std::string>& args = {"gb53.cfg", "/LOCAL", "/TEST"},
                     const e2e::StartOptions& options = e2e::StartOptions()) {
        door_.Start(args, options);
        // A faketime such as "+0 x20" speeds the clock up, while one starting with '@' just sets
        // the date, so the second still allows waiting for a quiet screen. The test for an empty
        // string must stay: without it a start with the normal clock would count as fast, since
        // its first character is not '@' either.
        PassStartScreens(!options.faketime.empty() && options.faketime[0] != '@');
    }
    // With a fast clock the status row never goes quiet: the statistics card
    // is whole once its closing prompt is on screen, and the menu once its
    // choice prompt is (it comes after the input is flushed).
    void PassStartScreens(bool fastClock = false) {
        // The ASSERT macros return from this helper alone and not from the test that called it.
        // After a failure here the test body runs on and may report further failures; the first
        // one, with its screen, is the one to read.
        ASSERT_TRUE(door_.WaitForText(kConsole, "Press RETURN:")) << Screen();
        door_.SendKeys(kConsole, "\r");
        ASSERT_TRUE(door_.WaitForText(kConsole, "User Name:")) << Screen();
        // The title has a "Press RETURN:" prompt as well, so the wait for "User Name:" has to come
        // first. In the other order the title's own prompt could satisfy this wait, and the next
        // RETURN would be sent before the card is complete.
        ASSERT_TRUE(door_.WaitForText(kConsole, "Press RETURN:")) << Screen();
        if (!fastClock) door_.WaitQuiet(kConsole);
        door_.SendKeys(kConsole, "\r");
        ASSERT_TRUE(door_.WaitForText(kConsole, "Enter Choice:")) << Screen();
        if (!fastClock) door_.WaitQuiet(kConsole);
    }
    std::string Screen() {
        return door_.ScreenText(kConsole);
    }
    // The whole minutes of the time field on row 23.
    int MinutesShown() {
        // The field reads like "998:42 " from column 72, and atoi stops at the colon, giving 998.
        // A blank field gives 0, so a screen already cleared at the end of a call reads as no
        // minutes left.
        std::string field = door_.RowText(kConsole, 23).substr(72, 7);
        return std::atoi(field.c_str());
    }
    // Sends a time key and waits until the minutes shown are `expected`.
    bool TimeKeyGives(Key key, int expected, int waitMs = 1000) {
        // The key is sent once and the row is then read every 5 ms, so true comes back as soon as
        // the number appears. For a key that should be refused the caller expects false, and that
        // answer costs the whole `waitMs`.
        door_.SendKey(kConsole, key);
        for (int waited = 0; waited < waitMs; waited += 5) {
            if (MinutesShown() == expected) return true;
            usleep(5000);
        }
        return false;
    }
    // Sends Left and waits until the minutes shown drop (or the call ends).
    void TakeAMinute() {
        // The reading is taken before the key goes out, or a quick door could change it first and
        // the drop would be missed. A drop caused by the clock itself also ends the wait, and the
        // check on Running() ends it when the call is over; nothing is reported if two seconds
        // pass without a change.
        int before = MinutesShown();
        door_.SendKey(kConsole, Key::Left);
        for (int waited = 0; waited < 2000 && door_.Running() && MinutesShown() >= before;
             waited += 5)
            usleep(5000);
    }
    // Presses a time key until the minutes shown stop changing (the keyboard
    // buffer holds only a few keys, so one at a time).
    void PressWhileItActs(Key key) {
        // A key that leaves the minutes unchanged for about 300 ms is taken as refused, and that
        // ends the loop. The limit of 200 presses only stops an endless run: going from 998 down
        // to 8 in steps of ten takes 99.
        for (int i = 0; i < 200; ++i) {
            int before = MinutesShown();
            door_.SendKey(kConsole, key);
            bool changed = false;
            for (int waited = 0; waited < 300 && !changed; waited += 2) {
                usleep(2000);
                changed = MinutesShown() != before;
            }
            if (!changed) return;
        }
    }
    // The error report of FatalError: its two lines and their colours (a long
    // message wraps, so the rows are searched as one text).
    void ExpectError(const std::string& message, const std::string& hint) {
        // The 25 rows of 80 cells are joined with nothing between them, so a message broken at the
        // right edge is still found whole. A position in the joined text turns back into a cell by
        // division: 245 is row 3, column 5.
        std::string all;
        for (int row = 0; row < 25; ++row) all += door_.RowText(kConsole, row);
        size_t at = all.find(" Error: " + message);
        ASSERT_NE(at, std::string::npos) << Screen();
        auto cell = [&](size_t index) {
            return door_.CellAt(kConsole, static_cast<int>(index / 80),
                                static_cast<int>(index % 80));
        };
        EXPECT_EQ(cell(at + 1).fg, 12) << "\"Error:\" in light red";
        // The searched text starts with " Error: ", eight characters with its leading blank, so
        // `at` + 1 is the 'E' and `at` + 8 the first letter of the message.
        EXPECT_EQ(cell(at + 8).fg, 14) << "the message in yellow";
        // The search begins behind the message, so words of the message cannot pass for the hint.
        // The position found is that of the two blanks before the hint; a remainder of 0 after
        // division by 80 therefore means that they open a row.
        size_t hintAt = all.find("  " + hint, at + 8 + message.size());
        ASSERT_NE(hintAt, std::string::npos) << Screen();
        EXPECT_EQ(hintAt % 80, 0u) << "the hint starts its own line";
        // With an empty hint there is no character at `hintAt` + 2 whose colours could be checked.
        if (!hint.empty()) {
            EXPECT_EQ(cell(hintAt + 2).fg, 15) << "the hint in bright white on blue";
            EXPECT_EQ(cell(hintAt + 2).bg, 1);
        }
    }
    e2e::Door door_;
};

// ---------------------------------------------------------------- command line

TEST_F(Core, CommandLineErrorsGiveTheSyntaxReportAndStatusOne) {
    // None of these cases creates gb53.cfg, so the expected report shows that the arguments are
    // judged before the file is looked for. /TEST and /S may not be given twice, whatever their
    // case, and a switch without its slash is refused. In the six-argument case it is the number
    // that counts, since a repeated /LOCAL is accepted further down.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"gb53.cfg", "/LOCAL", "/BW", "/S", "/TEST", "/LOCAL"},  // six after the name
        {"gb53.cfg", "/X"},
        {"gb53.cfg", "/TEST", "/test"},
        {"gb53.cfg", "/s", "/S"},
        {"gb53.cfg", "LOCAL"},
        {"gb53.cfg", "/?"},  // asking for help only counts alone
    };
    for (const auto& args : cases) {
        e2e::Door door;
        door.Start(args);
        std::string joined;
        for (const std::string& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(door.WaitExit(), 1);
        std::string screen = door.ScreenText(kConsole);
        EXPECT_NE(screen.find(" Error: Command Line Error"), std::string::npos) << screen;
        // The screen text holds code page 437 bytes, one for each cell: CD is the double line and
        // AF the closing double angle mark. The same report written to standard error elsewhere is
        // in UTF-8, so the two expected strings cannot be exchanged.
        EXPECT_NE(
            screen.find(
                "  \xCD\xCDSYNTAX\xCD\xCD\xAF> GB53 <Config Filespec> {/TEST} {/S} {/BW} {/LOCAL}"),
            std::string::npos)
            << screen;
    }
}

TEST_F(Core, HelpAloneListsEverySwitchAndPointsToTheManualPage) {
    for (const char* ask : {"--help", "/?"}) {
        e2e::Door door;
        door.Start({ask});
        SCOPED_TRACE(ask);
        // Help asked for alone is a success with status 0, while the same "/?" behind a
        // configuration name is a command-line error with status 1.
        EXPECT_EQ(door.WaitExit(), 0);
        std::string screen = door.ScreenText(kConsole);
        EXPECT_NE(screen.find("usage: gb53 <configuration file> [switch...]"), std::string::npos)
            << screen;
        // Each name is searched with two blanks before it and one behind it, so "/S" has to stand
        // as an entry of its own and cannot be found inside a longer switch.
        for (const char* name : {"/TEST ", "/S ", "/BW ", "/LOCAL "})
            EXPECT_NE(screen.find(std::string("  ") + name), std::string::npos) << name;
        EXPECT_NE(screen.find("See gb53(6)"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Error"), std::string::npos) << screen;
        EXPECT_FALSE(door.Exists(ask + 1));  // never taken for a configuration path
    }
}

TEST_F(Core, SwitchesInAnyCaseAndRepeatedBwAndLocalAreAccepted) {
    door_.CreateConfig();
    StartAtMenu({"gb53.cfg", "/local", "/Bw", "/BW", "/tEsT"});
    // The capture file is the proof that "/tEsT" was understood: it is what the /TEST switch
    // produces.
    EXPECT_TRUE(door_.Exists("OUT."));
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
    // The second start uses the same folder and configuration. It has no /TEST, and the OUT. file
    // of the first call may still be there, so the capture is not checked again; reaching the menu
    // is what shows that "/s" and the repeated /LOCAL were accepted.
    StartAtMenu({"gb53.cfg", "/LOCAL", "/s", "/Local"});
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

// ---------------------------------------------------------------- configuration

// Each refusal keeps its two lines and adds a third naming the file and the
// reason; once the configuration is read the log is told all three.
TEST_F(Core, ConfigurationFailuresAreReportedWithTheirHintsAndTheFile) {
    // A case supplies its configuration in one of three ways: raw bytes, settings for gb53setup,
    // or neither, which leaves the file missing. `logged` is true just where the record could be
    // read, because the path of the log is a field of that record.
    struct Case {
        const char* what;
        std::vector<std::string> fields;  // for gb53setup, or empty for no file
        std::string rawBytes;             // written instead when not empty
        int bbsType;                      // patched into the record when not 0
        const char* message;
        const char* hint;
        std::string detail;  // "" none
        bool logged;
    } cases[] = {
        // The folder is each door's own: filled in below.
        {"missing",
         {},
         "",
         0,
         "Configuration File 'gb53.cfg' Not Found.",
         "Run Setup Program",
         "No gb53.cfg in ",
         false},
        // gb53setup refuses these types: the record is patched by hand.
        {"bbs type 9",
         {"bbsType=1", "logPath=gb53.log"},
         "",
         9,
         "BBS Type Not Supported!",
         "Run Setup Program",
         "",
         true},
        {"bbs type -1",
         {"bbsType=1", "logPath=gb53.log"},
         "",
         -1,
         "BBS Type Not Supported!",
         "Run Setup Program",
         "",
         true},
        {"dictionary",
         {"dictionaryPath=nosuch.dic", "logPath=gb53.log"},
         "",
         0,
         "Difficulties With Dictionary!",
         "Please Fix It",
         "dictionaryPath NOSUCH.DIC: No such file or directory",
         true},
        {"garbage",
         {},
         std::string(542, 'x'),
         0,
         "Invalid Config File.",
         "Incorrect Version Or Illegal Filename.",
         "gb53.cfg: 542 bytes, not a configuration record of this version",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Door door;
        if (!c.rawBytes.empty())
            door.WriteFile("gb53.cfg", c.rawBytes);
        else if (!c.fields.empty())
            door.CreateConfig(c.fields);
        if (c.bbsType != 0) {
            std::string record = door.ReadFile("gb53.cfg");
            // The type is a 16-bit number with its low byte first, at offset 26. Type 9 becomes
            // the bytes 09 00, and -1 becomes FF FF.
            record[26] = static_cast<char>(c.bbsType & 0xFF);
            record[27] = static_cast<char>((c.bbsType >> 8) & 0xFF);
            door.WriteFile("gb53.cfg", record);
        }
        door.Start({"gb53.cfg", "/LOCAL"});
        EXPECT_EQ(door.WaitExit(), 1);
        std::string screen = door.ScreenText(kConsole);
        EXPECT_NE(screen.find(std::string(" Error: ") + c.message), std::string::npos) << screen;
        EXPECT_NE(screen.find(std::string("  ") + c.hint), std::string::npos) << screen;
        std::string detail = c.detail;
        // The comparison goes through std::string because == on two char pointers would compare
        // addresses. The folder is cut to 40 characters so that the expected text stays within one
        // row: two blanks, the 15 characters of "No gb53.cfg in " and 40 more make 57 of the 80
        // columns.
        if (c.what == std::string("missing")) detail += door.Dir().substr(0, 40);
        if (!detail.empty()) {
            EXPECT_NE(screen.find("  " + detail), std::string::npos) << screen;
        }
        EXPECT_EQ(door.Exists("gb53.log"), c.logged);
        if (c.logged) {
            std::string log = door.ReadFile("gb53.log");
            std::string third = detail.empty() ? "" : "\t\t\t" + detail + "\r\n";
            // The log has the same lines as the screen, each behind three tabs and ended by CR LF.
            // They are searched as one string, so nothing may stand between them. Where no detail
            // is expected, `third` is empty and this check says nothing about what follows the
            // hint.
            EXPECT_NE(log.find("\t\t\t"s + c.message + "\r\n\t\t\t" + c.hint + "\r\n" + third),
                      std::string::npos)
                << log;
        }
    }
}

// The BBS's own user may read the record without being able to write it:
// the door reads it and goes on (to the dictionary's refusal here); one that
// cannot read it is told the file and the reason.
TEST_F(Core, ARecordTheDoorsUserCannotWriteIsReadAllTheSame) {
    // Changing to user 65534 takes root's rights, so the test is skipped for anyone else. Running
    // the door as root would prove nothing here, since root is not held back by the permission
    // bits.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    door_.CreateConfig({"dictionaryPath=missing.dic"});
    std::string parent = door_.Dir().substr(0, door_.Dir().rfind('/'));
    // The other user has to pass through the parent folder to reach the door's own. Mode 0711
    // gives others the search right without letting them list the folder.
    ASSERT_EQ(chmod(parent.c_str(), 0711), 0);
    ASSERT_EQ(chmod(door_.PathOf("gb53.cfg").c_str(), 0444), 0);
    const std::vector<std::string> args = {GB53_PATH, "gb53.cfg", "/LOCAL"};
    e2e::RunResult read = e2e::RunProgram(door_.Dir(), args, 65534);
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.output.find("Error: Difficulties With Dictionary!"), std::string::npos)
        << read.output;
    // Mode 0600 leaves the record to its owner, so the second run fails at reading. The first two
    // lines are those of a damaged record; the third line is what tells the two apart, by naming
    // the permission.
    ASSERT_EQ(chmod(door_.PathOf("gb53.cfg").c_str(), 0600), 0);
    e2e::RunResult refused = e2e::RunProgram(door_.Dir(), args, 65534);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("Error: Invalid Config File.\n  Incorrect Version Or Illegal "
                                  "Filename.\n  gb53.cfg: Permission denied (see README "
                                  "\"Running as the BBS's own user\")\n"),
              std::string::npos)
        << refused.output;
}

TEST_F(Core, LongMissingPathIsCutTo48Characters) {
    std::string path(60, 'p');
    door_.Start({path, "/LOCAL"});
    EXPECT_EQ(door_.WaitExit(), 1);
    // With " Error: " in front this message has 8 + 20 + 48 + 12 = 88 characters, more than a row
    // of 80, so it is a case that needs the joined rows of ExpectError.
    ExpectError("Configuration File '" + path.substr(0, 48) + "' Not Found.", "Run Setup Program");
}

TEST_F(Core, EmptyConfigurationFileIsDeletedAndReportedMissing) {
    door_.WriteFile("gb53.cfg", "");
    door_.Start({"gb53.cfg", "/LOCAL"});
    EXPECT_EQ(door_.WaitExit(), 1);
    ExpectError("Configuration File 'gb53.cfg' Not Found.", "Run Setup Program");
    // An empty file is removed by the start, unlike a record of the wrong length, which the next
    // test finds unchanged.
    EXPECT_FALSE(door_.Exists("gb53.cfg"));
}

TEST_F(Core, OneByteTooManyIsRefused) {
    door_.CreateConfig();
    std::string bytes = door_.ReadFile("gb53.cfg") + "\0";
    // The record becomes 543 bytes long, one more than it should be. Its first 542 bytes are still
    // valid and the added one is a NUL, so the length by itself has to cause the refusal.
    bytes.push_back('\0');
    door_.WriteFile("gb53.cfg", bytes);
    door_.Start({"gb53.cfg", "/LOCAL"});
    EXPECT_EQ(door_.WaitExit(), 1);
    ExpectError("Invalid Config File.", "Incorrect Version Or Illegal Filename.");
    EXPECT_EQ(door_.ReadFile("gb53.cfg"), bytes);
}

TEST_F(Core, Version50RecordIsUpgradedAndTheDoorStarts) {
    // The fields at the end of the record get values unlike the defaults and are then cut off with
    // everything from byte 438 on. The defaults checked further down can therefore come from
    // nowhere but the upgrade.
    door_.CreateConfig({"comIrq1=9", "comIrq2=9", "comIrq3=9", "comIrq4=9", "failedWordsPath=x",
                        "puzzleLogPath=y"});
    std::string record = door_.ReadFile("gb53.cfg");
    ASSERT_EQ(record.size(), 542u);
    std::string old = record.substr(0, 438);
    // Index 20 is the last digit of the version in the header, so the 438 bytes now read as a 5.0
    // record.
    old[20] = '0';
    door_.WriteFile("gb53.cfg", old);

    StartAtMenu({"gb53.cfg", "/LOCAL"});
    std::string now = door_.ReadFile("gb53.cfg");
    ASSERT_EQ(now.size(), 542u);
    EXPECT_EQ(now.substr(0, 26), std::string(kHeader53, 26));
    // The 412 bytes between the header and the new fields (26 + 412 = 438) must come through
    // unchanged: they are the sysop's own settings. The upgrade adds 4 bytes of interrupt numbers
    // and two paths of 50 bytes, and 438 + 4 + 50 + 50 gives 542.
    EXPECT_EQ(now.substr(26, 412), old.substr(26, 412));
    EXPECT_EQ(now.substr(438, 4), std::string("\x04\x03\x04\x03"));
    EXPECT_EQ(now.substr(442, 50), "NONE" + std::string(46, '\0'));
    EXPECT_EQ(now.substr(492, 50), "NONE" + std::string(46, '\0'));
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

TEST_F(Core, Version52RecordGetsItsDigitChangedAndTheDictionaryNoneWorksInLowerCase) {
    door_.CreateConfig({"dictionaryPath=none"});
    std::string record = door_.ReadFile("gb53.cfg");
    record[20] = '2';
    door_.WriteFile("gb53.cfg", record);
    StartAtMenu({"gb53.cfg", "/LOCAL"});
    std::string now = door_.ReadFile("gb53.cfg");
    // The old record with just this digit set is what the file should now hold, so one comparison
    // covers all 542 bytes. It also shows that "none" was understood in lower case without being
    // rewritten.
    record[20] = '3';
    EXPECT_EQ(now, record) << "only the digit changes; dictionaryPath stays as written";
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

TEST_F(Core, SetupRefusesBadValuesAndLeavesTheFileAlone) {
    door_.CreateConfig();
    std::string before = door_.ReadFile("gb53.cfg");
    // Texts need a byte for their closing NUL: sysopName has 26 bytes and refuses 26 characters,
    // bbsName has 40 and refuses 40. The slot flags take 0 and 1 and no more than 25 of them, so
    // "012" and 26 ones both fail.
    struct Case {
        std::string setting;
        std::string field;  // the message names it
        std::string range;  // and says what the field takes
    } cases[] = {
        // Numbers outside what the door makes sense of, not only outside the type.
        {"puzzleCount=65536", "puzzleCount", "from 1 to 25"},
        {"puzzleCount=26", "puzzleCount", "from 1 to 25"},
        {"puzzleCount=0", "puzzleCount", "from 1 to 25"},
        {"bbsType=-32769", "bbsType", "from 1 to 8"},
        {"bbsType=9", "bbsType", "from 1 to 8"},
        {"bbsType=0", "bbsType", "from 1 to 8"},
        {"minLetters=39", "minLetters", "from 0 to 38"},
        {"maxLetters=44", "maxLetters", "from 0 to 43"},
        {"useFossil=2", "useFossil", "from 0 to 1"},
        {"biosVideo=-1", "biosVideo", "from 0 to 1"},
        {"comIrq1=256", "comIrq1", "from 0 to 9"},
        {"comIrq4=10", "comIrq4", "from 0 to 9"},
        {"solvePoints=65536", "solvePoints", "from 0 to 65535"},
        {"solvePoints=ten", "solvePoints", "from 0 to 65535"},
        {"failPoints=", "failPoints", "from 0 to 65535"},
        {"champPoints=5x", "champPoints", "from 0 to 65535"},
        {"lockedSpeed=-1", "lockedSpeed", "from 0 to 65535"},
        {"nosuchField=1", "nosuchField", ""},
        {"bbsName", "bbsName", ""},
        {"spellCheckSlots=012", "spellCheckSlots", ""},
        {"spellCheckSlots=" + std::string(26, '1'), "spellCheckSlots", ""},
        {"sysopName=" + std::string(26, 'S'), "sysopName", ""},
        {"bbsName=" + std::string(40, 'B'), "bbsName", ""},
    };
    for (const Case& c : cases) {
        // A valid bbsName stands before the bad setting on purpose. If settings were written one
        // by one, the file would already have changed when the bad one is met; the comparison with
        // `before` requires that either everything is stored or nothing.
        e2e::RunResult r = door_.Setup({"config", "set", "gb53.cfg", "bbsName=Changed", c.setting});
        EXPECT_EQ(r.status, 1) << c.setting;
        EXPECT_NE(r.output.find(c.field), std::string::npos) << r.output;
        // For cases with an empty `range` this search succeeds at position 0, so those are checked
        // by the field's name alone.
        EXPECT_NE(r.output.find(c.range), std::string::npos) << r.output;
        EXPECT_EQ(door_.ReadFile("gb53.cfg"), before) << c.setting;
    }
    // A path field has 50 bytes, so 49 characters are the longest that fit beside the NUL. The
    // same path with one more letter has to be refused, and the 49 are then stored and shown back
    // whole.
    std::string path49(49, 'a');
    EXPECT_EQ(door_.Setup({"config", "set", "gb53.cfg", "logPath=" + path49 + "b"}).status, 1);
    EXPECT_EQ(door_.ReadFile("gb53.cfg"), before);
    door_.SetConfig({"logPath=" + path49, "bbsName=New Name", "comIrq3=5"});
    std::string shown = door_.Setup({"config", "show", "gb53.cfg"}).output;
    EXPECT_NE(shown.find("logPath=" + path49 + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("bbsName=New Name\n"), std::string::npos);
    EXPECT_NE(shown.find("comIrq3=5\n"), std::string::npos);
    // This field was not among the settings just given: changing some fields must leave the others
    // as they were.
    EXPECT_NE(shown.find("bbsType=1\n"), std::string::npos);
    EXPECT_EQ(door_.ReadFile("gb53.cfg").size(), 542u);
}

// The little-endian number of `width` bytes at `offset`.
long NumberAt(const std::string& record, size_t offset, size_t width) {
    // Works from the highest byte down. The bytes 2C 01 give 1 first and then 1 * 256 + 44 = 300.
    // The cast to uint8_t matters where char is signed, since a byte above 127 would otherwise be
    // added as a negative number.
    long value = 0;
    for (size_t i = width; i-- > 0;) value = value * 256 + static_cast<uint8_t>(record[offset + i]);
    return value;
}

TEST_F(Core, SetupWritesEveryFieldAtItsOffsetInA542ByteRecord) {
    // comIrq2 and comIrq3 are left out on purpose: the values 3 and 4 expected at offsets 439 and
    // 440 are the defaults. The other values mostly differ from the defaults, so a field written
    // to the wrong place shows up.
    door_.CreateConfig({"bbsType=4",
                        "dropFilePath=/bbs/DOOR.SYS",
                        "sysopName=Jane Doe",
                        "puzzleCount=12",
                        "minLetters=6",
                        "maxLetters=30",
                        "useFossil=1",
                        "solvePoints=300",
                        "failPoints=11",
                        "champPoints=6",
                        "lockedSpeed=1152",
                        "biosVideo=1",
                        "bulletinPath=b.txt",
                        "ansiBulletinPath=b.ans",
                        "logPath=calls.log",
                        "bbsName=The Board",
                        "dictionaryPath=w.dic",
                        "spellCheckSlots=101",
                        "extraWordsPath=extra.txt",
                        "comIrq1=5",
                        "comIrq4=7",
                        "failedWordsPath=refused.txt",
                        "puzzleLogPath=puzzles.txt"});
    std::string record = door_.ReadFile("gb53.cfg");
    ASSERT_EQ(record.size(), 542u);
    EXPECT_EQ(record.substr(0, 26), std::string(kHeader53, 26));
    struct Number {
        size_t offset, width;
        long value;
    } numbers[] = {{26, 2, 4},    {104, 2, 12}, {106, 2, 6}, {108, 2, 30},   {110, 2, 1},
                   {112, 2, 300}, {114, 2, 11}, {116, 2, 6}, {118, 2, 1152}, {120, 2, 1},
                   {438, 1, 5},   {439, 1, 3},  {440, 1, 4}, {441, 1, 7}};
    for (const Number& n : numbers)
        EXPECT_EQ(NumberAt(record, n.offset, n.width), n.value) << "offset " << n.offset;
    // The slot flags are given as "101" and expected as 25 characters, filled up with '0' and not
    // with NULs. As that text is as long as its field, the check for trailing NULs below passes
    // over it.
    struct Text {
        size_t offset, width;
        std::string value;
    } texts[] = {{28, 50, "/bbs/DOOR.SYS"},
                 {78, 26, "Jane Doe"},
                 {122, 50, "b.txt"},
                 {172, 50, "b.ans"},
                 {222, 50, "calls.log"},
                 {272, 40, "The Board"},
                 {312, 50, "w.dic"},
                 {388, 50, "extra.txt"},
                 {442, 50, "refused.txt"},
                 {492, 50, "puzzles.txt"},
                 {362, 25, "1010000000000000000000000"}};
    for (const Text& t : texts) {
        std::string field = record.substr(t.offset, t.width);
        EXPECT_EQ(field.substr(0, t.value.size()), t.value) << "offset " << t.offset;
        // Texts end in NULs; the slot flags fill their field.
        if (t.value.size() < t.width) {
            EXPECT_EQ(field.substr(t.value.size()), std::string(t.width - t.value.size(), '\0'))
                << "offset " << t.offset;
        }
    }

    // Shown by name, one field a line, in the record's order.
    std::string shown = door_.Setup({"config", "show", "gb53.cfg"}).output;
    size_t at = 0;
    for (const char* line : {"bbsType=4",
                             "dropFilePath=/bbs/DOOR.SYS",
                             "sysopName=Jane Doe",
                             "puzzleCount=12",
                             "minLetters=6",
                             "maxLetters=30",
                             "useFossil=1",
                             "solvePoints=300",
                             "failPoints=11",
                             "champPoints=6",
                             "lockedSpeed=1152",
                             "biosVideo=1",
                             "bulletinPath=b.txt",
                             "ansiBulletinPath=b.ans",
                             "logPath=calls.log",
                             "bbsName=The Board",
                             "dictionaryPath=w.dic",
                             "spellCheckSlots=1010000000000000000000000",
                             "spellCheckerOn=0",
                             "extraWordsPath=extra.txt",
                             "comIrq1=5",
                             "comIrq2=3",
                             "comIrq3=4",
                             "comIrq4=7",
                             "failedWordsPath=refused.txt",
                             "puzzleLogPath=puzzles.txt"}) {
        // Each search starts where the last match began, so a line that comes too early is not
        // found and the order is checked along with the content. The newline that ends one match
        // can open the next, which is why `at` is not moved past it.
        at = shown.find(std::string("\n") + line + "\n", at);
        ASSERT_NE(at, std::string::npos) << line << " in\n" << shown;
    }
}

TEST_F(Core, SetupCreatesSensibleDefaultsAndNeverOverwrites) {
    // A refused setting leaves no file behind.
    e2e::RunResult refused = door_.Setup({"config", "create", "gb53.cfg", "puzzleCount=30"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("puzzleCount"), std::string::npos) << refused.output;
    EXPECT_FALSE(door_.Exists("gb53.cfg"));

    door_.CreateConfig();
    std::string shown = door_.Setup({"config", "show", "gb53.cfg"}).output;
    // The newlines on both sides make the value exact: without the closing one, "solvePoints=20"
    // would also be found in "solvePoints=200".
    for (const char* line :
         {"\nbbsType=1\n", "\npuzzleCount=10\n", "\nsolvePoints=20\n", "\nfailPoints=10\n",
          "\nchampPoints=5\n", "\nlogPath=gb53.log\n", "\nbulletinPath=NONE\n",
          "\nansiBulletinPath=NONE\n", "\ndictionaryPath=NONE\n", "\nextraWordsPath=NONE\n",
          "\nfailedWordsPath=NONE\n", "\npuzzleLogPath=NONE\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;

    std::string before = door_.ReadFile("gb53.cfg");
    // The setting itself is valid, so the refusal can only be about the existing file, whose bytes
    // must stay as they were.
    e2e::RunResult again = door_.Setup({"config", "create", "gb53.cfg", "bbsType=2"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.output.find("already exists"), std::string::npos) << again.output;
    EXPECT_EQ(door_.ReadFile("gb53.cfg"), before);
}

// ---------------------------------------------------------------- main menu

struct ExpectedPiece {
    int row, column;  // 0-based screen cells
    std::string text;
    int fg, bg;
};

TEST_F(Core, LocalMainMenuIsDrawnPieceByPiece) {
    door_.CreateConfig();
    StartAtMenu();
    const std::string items[] = {
        " 1) Instructions   ", " 2) Personal Stats ", " 3) Score Board    ", " 4) Record Puzzle  ",
        " 5) Graphics Mode  ", " 6) Play Gibbetron ", " 7) Return To BBS  "};
    std::vector<ExpectedPiece> pieces = {
        {1, 24, "Gibbetron * Multi-Player Hangman", 12, 0},
        {2, 27, "for the BBS of your choice", 4, 0},
        {5, 13, "\xD5" + std::string(56, '\xCD') + "\xBB", 13, 0},
        {18, 59, "\xDA\xD2\xD2\xCB\xCB\xCB\xCB\xCB\xCB\xCB\xCB\xCE\xCB\xCB\xCB\xCB\xCB\xD2\xD2\xBF",
         13, 0},
        {19, 59, std::string(20, '\xC1'), 13, 0},
        {19, 4, std::string(19, '\xDF'), 1, 0},
        {11, 4, "\xDC\xDC\xDC", 1, 0},
        {11, 7, std::string(13, '\xDC'), 1, 6},
        {11, 20, "\xDC\xDC\xDC", 1, 0},
        {10, 7, "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xB2\xB2\xB1\xB1\xB0\xB0", 6, 0},
        {20, 8, " Main Menu ", 15, 4},
        {6, 13, "o", 14, 0},
        {7, 12, "\xDD\xDB\xDE", 14, 0},
        {8, 12, "\xDC\xDB\xDC", 14, 0},
        {9, 12, "\xDD", 14, 0},
        {9, 14, "\xDE", 14, 0},
        {18, 27, "<RETURN> To Redraw Screen", 7, 0},
        {13, 27, "(", 11, 0},
        {13, 31, " Min Left", 6, 0},
        {13, 40, ") ", 11, 0},
        {13, 42, "Enter Choice: ", 14, 0},
    };
    // The seven items fill rows 12 to 18 from column 4, all in bright white on blue.
    for (int i = 0; i < 7; ++i) pieces.push_back({12 + i, 4, items[i], 15, 1});
    // The post hangs from the corner of the beam in row 5: that piece starts in column 13 and its
    // corner is the 58th character, so it stands in column 13 + 57 = 70. The base in row 18 starts
    // in column 59 and has its joint at index 11, again column 70. Moving one of these pieces
    // means moving the others.
    for (int row = 6; row <= 17; ++row) pieces.push_back({row, 70, "\xBA", 13, 0});
    for (const ExpectedPiece& piece : pieces) {
        for (size_t k = 0; k < piece.text.size(); ++k) {
            Cell cell = door_.CellAt(kConsole, piece.row, piece.column + static_cast<int>(k));
            SCOPED_TRACE(::testing::Message()
                         << "row " << piece.row << " column " << piece.column + k);
            // The cast keeps the graphic characters above 127 from turning negative where char is
            // signed.
            EXPECT_EQ(cell.ch, static_cast<uint8_t>(piece.text[k]));
            EXPECT_EQ(cell.fg, piece.fg);
            EXPECT_EQ(cell.bg, piece.bg);
        }
    }
    // The time allowed at the start is 999 minutes, and the display already reads 998 once a
    // second has gone, so both are accepted. The prompt has 29 characters from column 27, which
    // puts the cursor in column 56, as checked next.
    EXPECT_TRUE(std::regex_match(door_.RowText(kConsole, 13).substr(27, 29),
                                 std::regex("\\(99[89] Min Left\\) Enter Choice: ")))
        << door_.RowText(kConsole, 13);
    int row, column;
    door_.CursorAt(kConsole, &row, &column);
    EXPECT_EQ(row, 13);
    EXPECT_EQ(column, 56);
    // Nothing else on the picture's empty cells.
    EXPECT_EQ(door_.CellAt(kConsole, 15, 40).ch, ' ');
    EXPECT_EQ(door_.CellAt(kConsole, 0, 0).ch, ' ');
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

TEST_F(Core, StatusRowsShowTheCallerAndTheTimeCountingDown) {
    door_.CreateConfig();
    StartAtMenu();
    std::string row23 = door_.RowText(kConsole, 23);
    EXPECT_EQ(row23.substr(0, 7), "  SYSOP");
    EXPECT_NE(row23.find("Gibbetron Man 5.3!    Com0:Local"), std::string::npos) << row23;
    EXPECT_EQ(row23.substr(64, 7), "  Time:") << row23;
    for (int column : {0, 40, 78}) {
        Cell cell = door_.CellAt(kConsole, 23, column);
        EXPECT_EQ(cell.fg, 14);
        EXPECT_EQ(cell.bg, 1);
    }
    std::string row24 = door_.RowText(kConsole, 24);
    EXPECT_EQ(row24.substr(58, 21), "F1 - SysOp Functions ") << row24;
    EXPECT_EQ(door_.CellAt(kConsole, 24, 60).fg, 15);
    EXPECT_EQ(door_.CellAt(kConsole, 24, 60).bg, 1);
    std::string time = row23.substr(72);
    // The text of the time field, seconds included, has to vanish within three seconds. This shows
    // that the row is redrawn while the door waits for a key.
    EXPECT_TRUE(door_.WaitForTextGone(kConsole, time, 3000)) << "the clock runs: " << time;
    EXPECT_TRUE(
        std::regex_match(door_.RowText(kConsole, 23).substr(72), std::regex("99[89]:[ 0-9]{2} +")))
        << door_.RowText(kConsole, 23);
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

TEST_F(Core, F1ShowsTheKeySummaryForAboutThreeSeconds) {
    door_.CreateConfig();
    StartAtMenu();
    door_.SendKey(kConsole, Key::F1);
    const std::string summary =
        "   F5-Shell To Dos   F8-Force To BBS   F10-Chat Mode   (Ctrl)- \x1b \x1a Time Left";
    // The bytes 1B and 1A in the summary are the left and right arrows of code page 437 as they
    // stand in the cells; they are not the start of an escape sequence.
    ASSERT_TRUE(door_.WaitForTextAt(kConsole, 24, 0, summary, 2000)) << Screen();
    EXPECT_EQ(door_.CellAt(kConsole, 24, 5).fg, 11);
    EXPECT_EQ(door_.CellAt(kConsole, 24, 5).bg, 1);
    auto shown = std::chrono::steady_clock::now();
    ASSERT_TRUE(door_.WaitForTextAt(kConsole, 24, 58, "F1 - SysOp Functions ", 6000)) << Screen();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
    // The measurement starts when the summary is first seen, which can be a little after it was
    // drawn, so the lower limit is somewhat under three seconds. The upper one leaves room for a
    // busy machine.
    EXPECT_GT(seconds, 2.5);
    EXPECT_LT(seconds, 5.0);
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

TEST_F(Core, TimeKeysGiveAndTakeMinutesWithinTheirLimits) {
    door_.CreateConfig();
    StartAtMenu();
    // At the start 999 minutes less a second or so: Right gives one, and is
    // then refused at 999 or more.
    ASSERT_TRUE(TimeKeyGives(Key::Right, 999));
    door_.SendKey(kConsole, Key::Right);
    EXPECT_FALSE(TimeKeyGives(Key::Right, 1000));
    // The exact minutes from here on hold because the real clock has used less than a minute since
    // the start. Each refused key costs a full second of waiting, so long additions to this
    // sequence could let the clock take a minute of its own and shift the numbers.
    ASSERT_TRUE(TimeKeyGives(Key::Left, 998));
    ASSERT_TRUE(TimeKeyGives(Key::CtrlLeft, 988));
    ASSERT_TRUE(TimeKeyGives(Key::CtrlRight, 998));  // 988 < 989
    EXPECT_FALSE(TimeKeyGives(Key::CtrlRight, 1008)) << "refused at 989 or more";
    EXPECT_EQ(MinutesShown(), 998);
    // Ctrl-Left is refused at 10 minutes or less: 99 steps reach 8.x.
    PressWhileItActs(Key::CtrlLeft);
    EXPECT_EQ(MinutesShown(), 8) << door_.RowText(kConsole, 23);
    // The prompt shows the minutes of the moment it was written.
    door_.SendKeys(kConsole, "\r");
    // The minutes in the prompt do not follow the status row, so Enter is needed to have the menu
    // written anew with the 8 that is left.
    ASSERT_TRUE(door_.WaitForText(kConsole, "(8 Min Left) Enter Choice: ")) << Screen();
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

TEST_F(Core, EnterRedrawsAndSevenAsksBeforeLeaving) {
    door_.CreateConfig();
    StartAtMenu();
    std::string out = door_.Out();
    // The count of screen clears so far is the base for what follows: a redraw of the menu adds
    // one, and the leave question must add none.
    size_t clears = Count(out, "\x1b[2J");
    // Every key but 1 to 7 and Enter is ignored silently: letters, controls
    // (Ctrl-G included), extended keys, a glyph code page 437 lacks.
    door_.SendKeys(kConsole,
                   "x\x01"
                   "9\x07\t0 \xE2\x82\xAC\xC3\xA9");
    for (Key key : {Key::Up, Key::Down, Key::Esc, Key::Backspace}) door_.SendKey(kConsole, key);
    door_.SendKeys(kConsole, "\x1bOQ\x1b[24~");  // F2 and F12
    door_.WaitQuiet(kConsole, 300);
    // The whole capture is compared, so even a cursor movement or a bell sent in answer to an
    // ignored key would be noticed.
    EXPECT_EQ(door_.Out(), out) << "nothing echoed or drawn";
    // Dropped keys cost no wait: Enter behind thirty of them redraws at once.
    std::string upKeys;
    for (int i = 0; i < 30; ++i) upKeys += "\x1bOA";
    door_.SendKeys(kConsole, upKeys + "\r");
    auto sent = std::chrono::steady_clock::now();
    for (int waited = 0; waited < 3000 && Count(door_.Out(), "\x1b[2J") == clears; waited += 5)
        usleep(5000);
    // One second tells dropped keys from slow ones: if each of the thirty cost just 50 ms, Enter
    // would be reached after 1.5 seconds.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count(), 1.0);
    door_.WaitQuiet(kConsole, 300);
    out = door_.Out();
    EXPECT_EQ(Count(out, "\x1b[2J"), clears + 1) << "Enter redraws the whole menu";
    EXPECT_EQ(Count(out, "\x07"), 0u) << "ignored keys make no sound";

    door_.SendKeys(kConsole, "7");
    ASSERT_TRUE(door_.WaitForTextAt(kConsole, 13, 33, "Return To BBS [Y],N? ")) << Screen();
    EXPECT_EQ(door_.CellAt(kConsole, 13, 33).fg, 9);
    door_.SendKeys(kConsole, "n");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Return To BBS [Y]")) << Screen();
    ASSERT_TRUE(door_.WaitForText(kConsole, "Enter Choice:")) << Screen();
    door_.WaitQuiet(kConsole);
    EXPECT_EQ(Count(door_.Out(), "\x1b[2J"), clears + 1) << "'N' keeps the menu";
    EXPECT_EQ(door_.RowText(kConsole, 12).substr(4, 19), " 1) Instructions   ");

    door_.SendKeys(kConsole, "7");
    ASSERT_TRUE(door_.WaitForText(kConsole, "Return To BBS [Y],N? ")) << Screen();
    // Enter alone takes the answer in brackets, Y, so the call ends with the same status 8 as a
    // typed Y.
    door_.SendKeys(kConsole, "\r");
    EXPECT_EQ(door_.WaitExit(), 8);
}

TEST_F(Core, SevenThenYesEndsTheCallWithStatusEight) {
    door_.CreateConfig();
    StartAtMenu();
    door_.SendKeys(kConsole, "7");
    ASSERT_TRUE(door_.WaitForText(kConsole, "Return To BBS [Y],N? ")) << Screen();
    door_.SendKeys(kConsole, "Y");
    // Status 8 means that the caller chose to leave. In the other tests here a call ended by the
    // sysop's F8, by the time limit or by the idle time-out gives 0, and a start-up error or a
    // lost caller gives 1.
    EXPECT_EQ(door_.WaitExit(), 8);
    // From 7 on 0 (the echo of '7'): a colour and bold on, then both off again.
    EXPECT_NE(door_.Out().find("\x1b[34;1mReturn To BBS [Y],N? \x1b[0;37;40mY"), std::string::npos);
}

// ---------------------------------------------------------------- time limits

TEST_F(Core, TimeRunsOutAfterTwoBellsWithStatusZero) {
    door_.CreateConfig();
    e2e::StartOptions fast;
    // At twenty times the normal speed a minute of the call lasts three real seconds, so both
    // warnings and the end come within a short wait.
    fast.faketime = "+0 x20";
    StartAtMenu({"gb53.cfg", "/LOCAL", "/TEST"}, fast);
    // Down to 8.x minutes, then 7.x ... 0.x with Left (refused at 1 or less).
    PressWhileItActs(Key::CtrlLeft);
    // Eight steps lead from 8.x to 0.x minutes. Should the clock get below a minute first, the
    // last Left is refused, and the remaining time runs out by itself within three real seconds.
    for (int i = 0; i < 8; ++i) TakeAMinute();
    EXPECT_EQ(door_.WaitExit(20000), 0);
    std::string out = door_.Out();
    EXPECT_EQ(Count(out, "\x07"), 2u) << "one bell at a minute left, one at half a minute";
    // The capture and the console's terminal are counted separately, as a bell could reach one and
    // not the other.
    EXPECT_EQ(door_.BellCount(kConsole), 2);
    EXPECT_NE(out.find("Sorry, but your time for today is up."), std::string::npos);
    EXPECT_NE(out.find("Returning to BBS, Please wait."), std::string::npos);
    EXPECT_NE(door_.ReadFile("gb53.log").find("\t\t\tUser ran out of time\r\n"), std::string::npos);
}

TEST_F(Core, AddedTimeRingsTheWarningsAgainAndLeftIsRefusedAtAMinute) {
    door_.CreateConfig();
    e2e::StartOptions fast;
    fast.faketime = "+0 x20";
    StartAtMenu({"gb53.cfg", "/LOCAL", "/TEST"}, fast);
    // Down to 8.x minutes, then 1.x: seven Lefts, each taken while more than
    // a minute is left.
    PressWhileItActs(Key::CtrlLeft);
    for (int i = 0; i < 7; ++i) TakeAMinute();
    // The first bell comes at a minute left.
    for (int waited = 0; waited < 8000 && door_.BellCount(kConsole) == 0; waited += 10)
        usleep(10000);
    // There must be one bell and not two when the keys go out: the total of 3 expected below is
    // this first bell plus both warnings after the added minute.
    ASSERT_EQ(door_.BellCount(kConsole), 1);
    // Left is refused now (taken, it would end the call at once); Right gives
    // a minute and clears the warnings, so both bells ring again.
    door_.SendKey(kConsole, Key::Left);
    door_.SendKey(kConsole, Key::Right);
    EXPECT_EQ(door_.WaitExit(20000), 0);
    EXPECT_EQ(Count(door_.Out(), "\x07"), 3u);
    EXPECT_EQ(door_.BellCount(kConsole), 3);
}

TEST_F(Core, IdleForFiveMinutesEndsTheCallAfterTwoBells) {
    door_.CreateConfig();
    e2e::StartOptions fast;
    // At a hundred times the normal speed the five idle minutes pass in three real seconds.
    fast.faketime = "+0 x100";
    StartAtMenu({"gb53.cfg", "/LOCAL", "/TEST"}, fast);
    // Bells rung before the menu are subtracted, so that just the two idle warnings are counted.
    size_t bellsAtMenu = Count(door_.Out(), "\x07");
    EXPECT_EQ(door_.WaitExit(20000), 0);
    std::string out = door_.Out();
    EXPECT_EQ(Count(out, "\x07"), bellsAtMenu + 2) << "bells after 240 and 270 seconds";
    EXPECT_NE(out.find("No input for 5 minutes...Sleep Timeout!"), std::string::npos);
    EXPECT_NE(out.find("Please play again when you WAKE UP!"), std::string::npos);
    EXPECT_NE(door_.ReadFile("gb53.log").find("\t\t\tKeyboard idle timeout\r\n"),
              std::string::npos);
}

TEST_F(Core, F8ReturnsTheCallerWithStatusZero) {
    door_.CreateConfig();
    StartAtMenu();
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
    std::string out = door_.Out();
    EXPECT_NE(out.find("Sorry, SysOp is returning you to BBS."), std::string::npos);
    EXPECT_NE(out.find("Please wait..."), std::string::npos);
    // The last four bytes are ESC, '[', '0' and 'm'. Anything written after the reset would push
    // it away from the end and fail here.
    EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m") << "the colour reset ends the stream";
    EXPECT_EQ(door_.RowText(kConsole, 23), std::string(80, ' ')) << "the local screen is blanked";
}

// ---------------------------------------------------------------- log and capture

TEST_F(Core, EachCallAppendsItsLogBlockInCrLf) {
    door_.CreateConfig({"logPath=calls.log"});
    e2e::StartOptions fixed;
    // The '@' form sets the starting moment and lets the clock run on at its normal pace. The log
    // gives hours and minutes, so the call has to finish within its first minute for the closing
    // line to read 10:00 AM too.
    fixed.faketime = "@2026-12-22 10:00:00";
    // The fixed time zone keeps the hour in the log independent of the machine that runs the test.
    fixed.env["TZ"] = "UTC";
    StartAtMenu({"gb53.cfg", "/LOCAL"}, fixed);
    door_.SendKey(kConsole, Key::F8);
    ASSERT_EQ(door_.WaitExit(), 0);

    e2e::Door& same = door_;
    std::string first = same.ReadFile("calls.log");
    const std::string start =
        "\xC4\r\nGibbetron Activated: Tuesday; December 22, 2026 at 10:00 AM\r\n\t\t\tSYSOP "
        "(Com0:Local)\r\n";
    EXPECT_EQ(first.substr(0, start.size()), start) << first;
    EXPECT_NE(first.find("\t\t\tSysOp Returned Caller To BBS (F8)!\r\n"), std::string::npos)
        << first;
    const std::string end = "Gibbetron Exited: -- 10:00 AM\r\n";
    // The length is checked first because the subtraction below is unsigned: with a shorter log it
    // would wrap around and substr would throw instead of showing the text.
    ASSERT_GE(first.size(), end.size());
    EXPECT_EQ(first.substr(first.size() - end.size()), end) << first;
    EXPECT_EQ(Count(first, "\n"), Count(first, "\r\n")) << "every line ends in CR LF";
}

TEST_F(Core, TwoCallsAppendTwoBlocks) {
    door_.CreateConfig();
    StartAtMenu({"gb53.cfg", "/LOCAL"});
    door_.SendKeys(kConsole, "7");
    ASSERT_TRUE(door_.WaitForText(kConsole, "Return To BBS [Y],N? "));
    door_.SendKeys(kConsole, "y");
    ASSERT_EQ(door_.WaitExit(), 8);
    StartAtMenu({"gb53.cfg", "/LOCAL"});
    door_.SendKey(kConsole, Key::F8);
    ASSERT_EQ(door_.WaitExit(), 0);
    std::string log = door_.ReadFile("gb53.log");
    EXPECT_EQ(Count(log, "\xC4\r\nGibbetron Activated: "), 2u) << log;
    EXPECT_EQ(Count(log, "Gibbetron Exited: -- "), 2u) << log;
    // The first closing line has to stand before the last opening mark. Two correct counts alone
    // would also fit blocks that were mixed together.
    EXPECT_LT(log.find("Gibbetron Exited: -- "), log.rfind("\xC4\r\n"))
        << "the second block follows the first";
}

TEST_F(Core, LogPathNoneWritesNoLog) {
    door_.CreateConfig({"logPath=NONE"});
    StartAtMenu({"gb53.cfg", "/LOCAL"});
    door_.SendKey(kConsole, Key::F8);
    ASSERT_EQ(door_.WaitExit(), 0);
    // NONE stands for no log, so it must not be used as the name of a file either.
    EXPECT_FALSE(door_.Exists("NONE"));
    EXPECT_FALSE(door_.Exists("gb53.log"));
}

TEST_F(Core, CaptureHoldsWhatAnAnsiTerminalReceives) {
    door_.CreateConfig();
    StartAtMenu();
    door_.SendKeys(kConsole, "7");
    ASSERT_TRUE(door_.WaitForText(kConsole, "Return To BBS [Y],N? "));
    door_.SendKeys(kConsole, "n");
    ASSERT_TRUE(door_.WaitForTextGone(kConsole, "Return To BBS [Y]"));
    door_.WaitQuiet(kConsole);
    std::string out = door_.Out();
    // The sequence counts from 1, so 6;14 is row 5, column 13 of the cells counted from 0: the
    // place where the beam of the gallows starts.
    EXPECT_NE(out.find("\x1b[6;14H"), std::string::npos) << "pieces are placed with GotoXY";
    // The first credit line, after a statistics screen that ends with bold off.
    EXPECT_NE(out.find("\x1b[2J\x1b[H\r\n\x1b[24C\x1b[31;1mGibbetron * Multi-Player Hangman\r\n"),
              std::string::npos);
    // The echo after the bold prompt: bold going off resets and sends every colour.
    EXPECT_NE(out.find("Enter Choice:  \x1b[1D\x1b[0;37;40m7"), std::string::npos);
    // A colour change directly before a line end would match this pattern.
    EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*m\r\n")))
        << "NewLine sends no colour sequence";
    EXPECT_EQ(Count(out, "\n"), Count(out, "\r\n")) << "text mode on disk: every line end is CR LF";

    // Replayed through a terminal, the capture gives the picture the console shows.
    e2e::AnsiScreen replay;
    replay.Feed(out);
    // Rows 23 and 24 are left out: they hold the status rows of the local console, which are not
    // part of what a caller's terminal receives.
    for (int row = 0; row < 23; ++row) {
        EXPECT_EQ(replay.RowText(row), door_.RowText(kConsole, row)) << "row " << row;
        for (int column = 0; column < 80; ++column) {
            Cell a = replay.CellAt(row, column), b = door_.CellAt(kConsole, row, column);
            // Where both cells are blank their colours are not compared, as the foreground of a
            // blank cannot be seen.
            if (a.ch == ' ' && b.ch == ' ') continue;
            EXPECT_EQ(a.fg, b.fg) << row << "," << column;
            EXPECT_EQ(a.bg, b.bg) << row << "," << column;
        }
    }
    door_.SendKey(kConsole, Key::F8);
    EXPECT_EQ(door_.WaitExit(), 0);
}

// ---------------------------------------------------------------- display mode

// A plain-text caller on COM1 (DORINFO1.DEF, graphics 0, 9600 baud).
void StartTextCaller(e2e::Door& door) {
    // Leaves the door at its question about the display mode. The drop file gives 0 for graphics,
    // which is what makes the door ask, and COM1 as the port, which `callerLine` provides. /TEST
    // is needed as the tests compare the caller's line with the capture.
    door.CreateConfig({"bbsType=1", "dropFilePath=DORINFO1.DEF"});
    std::string drop;
    for (const char* line : {"TEST BBS", "JANE", "DOE", "COM1", "9600 BAUD,N,8,1", "0", "BOB",
                             "SMITH", "SOMEWHERE", "0", "100", "60", "-1"})
        drop += std::string(line) + "\r\n";
    door.WriteFile("DORINFO1.DEF", drop);
    e2e::StartOptions options;
    options.callerLine = true;
    door.Start({"gb53.cfg", "/TEST"}, options);
}

TEST_F(Core, PlainTextCallerChoosesFortyColumns) {
    StartTextCaller(door_);
    const std::string question = "Choose (4)0, (8)0 columns or (A)nsi: ";
    ASSERT_TRUE(door_.WaitForText(e2e::kCaller, question)) << door_.ScreenText(e2e::kCaller);
    door_.WaitQuiet(e2e::kCaller);
    std::string screen = door_.ScreenText(e2e::kCaller);
    // Centred on 80 columns with blanks: 40 - 31/2 rounded up = 24, 40 - 19 = 21.
    EXPECT_NE(screen.find(std::string(24, ' ') + "Non ANSI Graphics mode engaged."),
              std::string::npos)
        << screen;
    // The question has 37 characters; half of that rounded up is 19, and 40 - 19 = 21. The newline
    // in front makes the number of blanks exact, where a search without it would accept more.
    EXPECT_NE(screen.find("\n" + std::string(21, ' ') + question), std::string::npos) << screen;
    // The capture's length is noted before any key is sent, so the part cut off later starts with
    // the door's first reaction to them.
    size_t before = door_.Out().size();
    door_.SendKeys(e2e::kCaller, "x5b");  // ignored
    door_.SendKeys(e2e::kCaller, "4");
    // The echo is cleared at once by the form feed, so it is looked for in the bytes.
    ASSERT_TRUE(door_.WaitForBytes(e2e::kCaller, question + "4")) << door_.ScreenText(e2e::kCaller);
    door_.WaitQuiet(e2e::kCaller);
    std::string raw = door_.RawOutput(e2e::kCaller);
    // Sequences that set a foreground colour start with these bytes, 30 to 37 being its codes.
    EXPECT_EQ(raw.find("\x1b[3"), std::string::npos) << "no colour sequence reaches a text caller";
    EXPECT_NE(raw.find(question + "4\x0c"), std::string::npos)
        << "the echo, then the form feed of the clear";
    std::string out = door_.Out().substr(before);
    // rfind with position 0 tests for a beginning. The new part of the capture has to open with
    // the echoed 4, so an echo of 'x', '5' or 'b' would fail. The capture has the ANSI clear where
    // the caller's own line has the form feed.
    EXPECT_EQ(out.rfind("4\x1b[2J", 0), 0u)
        << "ignored keys are not echoed; the capture has the ANSI clear";
    door_.HangUp();
    EXPECT_EQ(door_.WaitExit(), 1);
}

TEST_F(Core, PlainTextCallerMayChooseAnsi) {
    StartTextCaller(door_);
    const std::string question = "Choose (4)0, (8)0 columns or (A)nsi: ";
    ASSERT_TRUE(door_.WaitForText(e2e::kCaller, question)) << door_.ScreenText(e2e::kCaller);
    door_.WaitQuiet(e2e::kCaller);
    door_.SendKeys(e2e::kCaller, "a");
    ASSERT_TRUE(door_.WaitForText(e2e::kCaller, "Press RETURN:")) << door_.ScreenText(e2e::kCaller);
    std::string raw = door_.RawOutput(e2e::kCaller);
    size_t echo = raw.find(question + "a");
    ASSERT_NE(echo, std::string::npos);
    // The position of the echoed answer divides the stream: before it the caller is still treated
    // as a text terminal, and after it colours and the ANSI clear are expected. The lower-case 'a'
    // also shows that the case of the answer does not matter.
    EXPECT_EQ(raw.substr(0, echo).find("\x1b[3"), std::string::npos) << "text until the choice";
    EXPECT_NE(raw.find("\x1b[", echo), std::string::npos) << "ANSI after it";
    EXPECT_NE(raw.find("\x1b[2J", echo), std::string::npos) << "an ANSI clear";
    door_.HangUp();
    EXPECT_EQ(door_.WaitExit(), 1);
}

}  // namespace
