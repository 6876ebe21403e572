// Drop files: every format's fields, local calls, speeds and port checks,
// through LoadDropFile on real files, and the start-up errors it ends with.
#include "dropfile/drop_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "dropfile/drop_readers.h"
#include "platform/console.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "tests/fixtures.h"
#include "tests/unit/video_cells.h"

namespace {

// Numbered text lines (from 1), the rest blank, each ended by `end`.
std::string TextLines(int count, const std::map<int, std::string>& values,
                      const char* end = "\r\n") {
    // A line missing from `values` still gets its line end, so later fields keep their numbers:
    // TextLines(3, {{1, "COM1:"}}) gives "COM1:", then two empty lines. A key above `count` is
    // dropped.
    std::string text;
    for (int n = 1; n <= count; ++n) {
        auto it = values.find(n);
        text += (it == values.end() ? std::string() : it->second) + end;
    }
    return text;
}

// Overwrites as many bytes as `text` has, so the offsets of later fields don't move as long as the
// text ends inside the record. No terminator is added; the fill already there ends the field.
void Put(std::string& bytes, size_t offset, const std::string& text) {
    bytes.replace(offset, text.size(), text);
}

// Low byte first, whatever the host's byte order. The masks also carry negative values as two's
// complement: 1440 (0x05A0) is stored as A0 05, and -5 as FB FF.
void PutWord(std::string& bytes, size_t offset, int value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// PCBOARD.SYS: 128 bytes, blank-padded text fields.
std::string Pcboard(char graphics, const std::string& speed, const std::string& connect,
                    const std::string& name, int minutes, char port) {
    // Offsets count from 0. Each text is padded first and then cut, so it fills exactly its 5 or
    // 25 bytes and can't run into the next field; "11520" takes all five bytes with no blank after
    // it.
    std::string bytes(128, ' ');
    bytes[11] = graphics;
    Put(bytes, 13, (speed + "     ").substr(0, 5));
    Put(bytes, 18, (connect + "     ").substr(0, 5));
    Put(bytes, 84, (name + std::string(25, ' ')).substr(0, 25));
    PutWord(bytes, 109, minutes);
    bytes[125] = port;
    return bytes;
}

// LASTUSxx.DAT: the first 1083 bytes of a larger record.
std::string Lastus(const std::string& name, int flags, int speed, int port, int minutes) {
    // The zero fill ends the name and stands for every field not set here. The port word counts
    // from 0, so 0 is COM1 and 3 is COM4, while the tests use 256 for a local call. Cutting the
    // record to 1028 bytes keeps the port word at 1026 but loses the minutes at 1030.
    std::string bytes(1200, '\0');
    Put(bytes, 0, name);
    PutWord(bytes, 146, flags);
    PutWord(bytes, 1024, speed);
    PutWord(bytes, 1026, port);
    PutWord(bytes, 1030, minutes);
    return bytes;
}

std::string Dorinfo(const std::string& port, const std::string& speed, const std::string& first,
                    const std::string& last, const std::string& graphics,
                    const std::string& minutes) {
    // The lines left out stay empty. First and last name are on separate lines here, so the reader
    // has to join them, which is why this format has name-length cases of its own.
    return TextLines(13, {{1, "THE BBS"},
                          {4, port},
                          {5, speed},
                          {7, first},
                          {8, last},
                          {10, graphics},
                          {12, minutes}});
}

std::string DoorSys(const std::string& port, const std::string& speed, const std::string& name,
                    const std::string& minutes, const std::string& graphics) {
    // The name and minutes sit deep in the file, so a file of three lines still gives a port but
    // leaves the name, speed and minutes at their start values.
    return TextLines(52, {{1, port}, {5, speed}, {10, name}, {19, minutes}, {20, graphics}});
}

std::string Sfdoors(const std::string& name, const std::string& speed, const std::string& port,
                    const std::string& minutes, const std::string& ansi) {
    // Local calls are marked by speed 0 in this format, so the port line counts only when the
    // speed is something else.
    return TextLines(28, {{2, name}, {5, speed}, {6, port}, {7, minutes}, {10, ansi}});
}

std::string ChainTxt(const std::string& name, const std::string& graphics,
                     const std::string& seconds, const std::string& speed, const std::string& port,
                     const std::string& settings) {
    // Time is in seconds here, unlike the other formats: "90" has to come out as 1.5 minutes. The
    // speed line may hold "KB" instead of a number for a local call.
    return TextLines(
        30, {{2, name}, {14, graphics}, {16, seconds}, {20, speed}, {21, port}, {30, settings}});
}

std::string Callinfo(const std::string& name, const std::string& minutes, const std::string& colour,
                     const std::string& parity, const std::string& local, const std::string& port,
                     const std::string& speed) {
    // Local or remote has a line of its own, so a "LOCAL" there must win over a valid port such as
    // COM3. The parity line decides 7 bits before the colour line is considered.
    return TextLines(
        36,
        {{1, name}, {5, minutes}, {6, colour}, {27, parity}, {28, local}, {29, port}, {31, speed}});
}

std::string Door32(const std::string& commType, const std::string& handle, const std::string& speed,
                   const std::string& realName, const std::string& alias,
                   const std::string& minutes, const std::string& emulation,
                   const char* end = "\r\n") {
    return TextLines(11,
                     {{1, commType},
                      {2, handle},
                      {3, speed},
                      {4, "My BBS"},
                      {5, "2"},
                      {6, realName},
                      {7, alias},
                      {8, "30"},
                      {9, minutes},
                      {10, emulation},
                      {11, "1"}},
                     end);
}

// What the door record must hold after a load. A portSpeed of 16 bits can't hold 115200, so that
// speed is expected as 1152, in the text as well; 57600 still fits. A comPort of 0 is a local call
// in most cases, and displayMode is 0 for text, 1 for ANSI and 7 for a 7-bit line.
struct Caller {
    const char* name;
    const char* speedText;
    uint16_t portSpeed;
    float minutes;
    int comPort;
    int displayMode;
};

// `lockedSpeed` is in hundreds: 192 stands for 19200 and 576 for 57600. With 0 the speed from the
// file is used.
struct Case {
    const char* what;
    int bbsType;
    std::string bytes;
    uint16_t lockedSpeed;
    Caller expected;
};

// The readers put their results in the global door record, so nothing but a reset separates two
// loads. SetUp does it once for each test; tests that loop over cases must repeat it for each
// case.
class DropFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
    }

    // Writes `stored` in the temp dir and configures `configured` for it.
    void Configure(int bbsType, const std::string& bytes, uint16_t lockedSpeed = 0,
                   const char* stored = "drop.dat", const char* configured = "drop.dat") {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before anything loads it. Opening it also truncates, so a shorter case leaves
        // no tail of a longer one.
        std::ofstream(dir_.PathOf(stored), std::ios::binary) << bytes;
        std::string path = dir_.PathOf(configured);
        // Strictly less, to leave room for the terminating zero that strcpy writes. A failed
        // ASSERT here returns from Configure only; the calling test goes on.
        ASSERT_LT(path.size(), sizeof(door.config.dropFilePath));
        std::strcpy(door.config.dropFilePath, path.c_str());
        door.config.bbsType = static_cast<int16_t>(bbsType);
        door.config.lockedSpeed = lockedSpeed;
    }

    void ExpectCaller(const Caller& want, const char* what) {
        // Many cases share these checks, so the trace is what tells a failure's case. The checks
        // are EXPECTs, so one wrong field doesn't hide the others.
        SCOPED_TRACE(what);
        EXPECT_STREQ(door.callerName, want.name);
        EXPECT_STREQ(door.speedText, want.speedText);
        EXPECT_EQ(door.portSpeed, want.portSpeed);
        EXPECT_FLOAT_EQ(door.minutesLeft, want.minutes);
        EXPECT_EQ(door.comPort, want.comPort);
        EXPECT_EQ(door.displayMode, want.displayMode);
    }

    // Google Test builds a new fixture object for each test, so files written by one test are not
    // seen by another.
    fixtures::TempDir dir_{false};
};

TEST_F(DropFileTest, EveryFormatFillsTheCaller) {
    // Some rules show only when cases are compared. Minutes are capped at 999 (1440 becomes 999,
    // 546 stays) but a negative count passes. Names stop at 25: 20 letters, a blank and "UVWXYZ"
    // make 27, so "YZ" is lost. A locked speed replaces portSpeed on a local PCBOARD.SYS or
    // LASTUSxx.DAT call while the text stays "Local"; SFDOORS.DAT with speed 0 ignores the lock,
    // and CHAIN.TXT with "KB" takes it for both.
    const Case cases[] = {
        // DORINFOx.DEF
        {"dorinfo remote ANSI",
         1,
         Dorinfo("COM2", "2400 BAUD,N,8,1", "JOHN", "SMITH", "2", "45"),
         0,
         {"JOHN SMITH", "2400", 2400, 45, 2, 1}},
        {"dorinfo COM0 is local whatever the speed",
         1,
         Dorinfo("COM0", "9600 BAUD,N,8,1", "JOHN", "SMITH", "2", "45"),
         0,
         {"JOHN SMITH", "Local", 9600, 45, 0, 1}},
        {"dorinfo 7E1 skips the graphics line",
         1,
         Dorinfo("COM1", "2400 BAUD,E,7,1", "A", "B", "2", "10"),
         0,
         {"A B", "2400", 2400, 10, 1, 7}},
        {"dorinfo graphics 1 is ANSI too",
         1,
         Dorinfo("COM1", "38400 BAUD,N,8,1", "A", "B", "1", "10"),
         0,
         {"A B", "38400", 38400, 10, 1, 1}},
        {"dorinfo graphics 0 is text",
         1,
         Dorinfo("COM1", "2400 BAUD,N,8,1", "A", "B", "0", "10"),
         0,
         {"A B", "2400", 2400, 10, 1, 0}},
        {"dorinfo 115200 and a name cut at 25",
         1,
         Dorinfo("COM1", "115200 BAUD,N,8,1", "ABCDEFGHIJKLMNOPQRST", "UVWXYZ", "2", "1440"),
         0,
         {"ABCDEFGHIJKLMNOPQRST UVWX", "1152", 1152, 999, 1, 1}},
        {"dorinfo first name of 30 keeps 24 and no blank",
         1,
         Dorinfo("COM1", "2400", std::string(30, 'F'), "LAST", "0", "5.5"),
         0,
         {"FFFFFFFFFFFFFFFFFFFFFFFF", "2400", 2400, 5.5, 1, 0}},
        {"dorinfo locked speed",
         1,
         Dorinfo("COM3", "2400 BAUD,N,8,1", "A", "B", "2", "10"),
         192,
         {"A B", "19200", 19200, 10, 3, 1}},
        {"dorinfo with Unix line ends",
         1,
         TextLines(13, {{4, "COM4"}, {5, "14400 BAUD,N,8,1"}, {7, "X"}, {8, "Y"}, {12, "7"}}, "\n"),
         0,
         {"X Y", "14400", 14400, 7, 4, 0}},
        // PCBOARD.SYS
        {"pcboard remote, name padded with blanks",
         2,
         Pcboard('Y', "2400", "2400", "JANE DOE", 60, '1'),
         0,
         {"JANE DOE", "2400", 2400, 60, 1, 1}},
        {"pcboard 11520 and 7 bits",
         2,
         Pcboard('7', "11520", "11520", "JANE", -5, '2'),
         0,
         {"JANE", "1152", 1152, -5, 2, 7}},
        {"pcboard Local",
         2,
         Pcboard('N', "0", "Local", "SYSOP", 1440, '0'),
         576,
         {"SYSOP", "Local", 57600, 999, 0, 0}},
        // LASTUSxx.DAT
        {"lastus COM1 ANSI by bit 5",
         3,
         Lastus("BOB JONES", 0x20, 9600, 0, 30),
         0,
         {"BOB JONES", "9600", 9600, 30, 1, 1}},
        {"lastus port word 3 is COM4, ANSI by bit 8",
         3,
         Lastus("BOB", 0x100, 2400, 3, 30),
         0,
         {"BOB", "2400", 2400, 30, 4, 1}},
        {"lastus local, locked speed",
         3,
         Lastus("BOB", 0, 2400, 256, 30),
         384,
         {"BOB", "Local", 38400, 30, 0, 0}},
        {"lastus truncated file reads zeros",
         3,
         Lastus("BOB", 0, 2400, 0, 30).substr(0, 1028),
         0,
         {"BOB", "2400", 2400, 0, 1, 0}},
        // DOOR.SYS
        {"door.sys 115200 and 1440 minutes",
         4,
         DoorSys("COM1:", "115200", "MARY ANN", "1440", "GR"),
         0,
         {"MARY ANN", "1152", 1152, 999, 1, 1}},
        {"door.sys locked 192 over 2400",
         4,
         DoorSys("COM2:", "2400", "MARY", "30", "NG"),
         192,
         {"MARY", "19200", 19200, 30, 2, 0}},
        {"door.sys COM0 local and 7E",
         4,
         DoorSys("COM0:", "0", "MARY", "30", "7E"),
         0,
         {"MARY", "Local", 0, 30, 0, 7}},
        {"door.sys of three lines only", 4, TextLines(3, {{1, "COM1:"}}), 0, {"", "", 0, 0, 1, 0}},
        {"door.sys name of 30 cut to 25",
         4,
         DoorSys("COM1:", "2400", std::string(30, 'N'), "1", "GR"),
         0,
         {"NNNNNNNNNNNNNNNNNNNNNNNNN", "2400", 2400, 1, 1, 1}},
        // SFDOORS.DAT
        {"sfdoors speed 0 is local whatever the port",
         5,
         Sfdoors("SAM", "0", "1", "20", "TRUE"),
         192,
         {"SAM", "Local", 0, 20, 0, 1}},
        {"sfdoors remote",
         5,
         Sfdoors("SAM", "14400", "2", "50.5", "FALSE"),
         0,
         {"SAM", "14400", 14400, 50.5, 2, 0}},
        // CHAIN.TXT
        {"chain seconds to minutes",
         6,
         ChainTxt("RAY", "1", "3600.0", "2400", "1", "8N1"),
         0,
         {"RAY", "2400", 2400, 60, 1, 1}},
        {"chain 7E1 wins over graphics",
         6,
         ChainTxt("RAY", "1", "90", "115200", "2", "7E1"),
         0,
         {"RAY", "1152", 1152, 1.5, 2, 7}},
        {"chain KB is local",
         6,
         ChainTxt("RAY", "0", "600", "KB", "1", "8N1"),
         0,
         {"RAY", "Local", 0, 10, 0, 0}},
        {"chain KB with a locked speed gets its digits",
         6,
         ChainTxt("RAY", "0", "600", "KB", "0", "8N1"),
         192,
         {"RAY", "19200", 19200, 10, 0, 0}},
        // CALLINFO.BBS
        {"callinfo remote colour",
         7,
         Callinfo("KIM", "20", "COLOR", "8", "REMOTE", "COM2", "9600"),
         0,
         {"KIM", "9600", 9600, 20, 2, 1}},
        {"callinfo LOCAL whatever the port",
         7,
         Callinfo("KIM", "20", "MONO", "8", "LOCAL", "COM3", "9600"),
         0,
         {"KIM", "Local", 9600, 20, 0, 0}},
        {"callinfo 7 bits wins over colour",
         7,
         Callinfo("KIM", "20", "COLOR", "7", "REMOTE", "COM1", "2400"),
         0,
         {"KIM", "2400", 2400, 20, 1, 7}},
        {"callinfo bare digit port",
         7,
         Callinfo("KIM", "20", "COLOR", "8", "REMOTE", "1", "38400"),
         0,
         {"KIM", "38400", 38400, 20, 1, 1}},
        // DOOR32.SYS
        {"door32 stdio telnet, alias, CR LF, 115200",
         8,
         Door32("2", "-1", "115200", "Jane Caller", "Jaybird", "546", "1"),
         0,
         {"Jaybird", "1152", 1152, 546, 1, 1}},
        {"door32 handle 0, LF only, real name when no alias, emulation 0",
         8,
         Door32("2", "0", "38400", "Jane Caller", "", "60", "0", "\n"),
         0,
         {"Jane Caller", "38400", 38400, 60, 1, 0}},
        {"door32 comm type 0 is the terminal as the line, emulation 4 is ANSI",
         8,
         Door32("0", "-1", "38400", "Jane Caller", "Jaybird", "60", "4"),
         0,
         {"Jaybird", "38400", 38400, 60, 1, 1}},
    };
    for (const Case& c : cases) {
        // The reset comes before Configure because Configure writes into the same door record. It
        // also keeps the previous caller from standing in for a field that the next file lacks, as
        // with the three-line DOOR.SYS.
        ResetDoorState();
        Configure(c.bbsType, c.bytes, c.lockedSpeed);
        LoadDropFile();
        ExpectCaller(c.expected, c.what);
    }
}

// A name is text: control bytes (terminal sequences, bells, shifts) become
// blanks in every format, then the name is trimmed; CP437 letters stay.
TEST_F(DropFileTest, ControlBytesInNamesAndSpeedsBecomeBlanks) {
    // The literal is split after \x07 because a hex escape takes in every hex digit that follows:
    // written in one piece, the A and B would become part of the escape.
    const std::string hostile =
        "\x1b]0;T\x07"
        "AB\x0e\x7f\x8e\xe1\x1b[5i\x1b";
    // Each control byte gives one blank and runs aren't merged: 0x0E and 0x7F leave two blanks
    // after AB, while 0x8E and 0xE1 stay. The first ESC leaves a leading blank that is kept; the
    // blank from the last ESC is trimmed, so 17 bytes become 16.
    const std::string shown = " ]0;T AB  \x8e\xe1 [5i";
    // For DORINFOx.DEF the control bytes are in both names: ESC and "c" give " c", the joining
    // blank follows, and then the last name brings its own leading blank. DOOR32.SYS carries the
    // bytes in the alias, since that is the name used when present.
    const struct {
        const char* what;
        int bbsType;
        std::string bytes;
        std::string name;
    } cases[] = {
        {"dorinfo", 1,
         Dorinfo("COM1", "2400",
                 "\x1b"
                 "c",
                 hostile, "2", "10"),
         " c " + shown},
        {"pcboard", 2, Pcboard('Y', "2400", "2400", hostile, 60, '1'), shown},
        {"lastus", 3, Lastus(hostile, 0, 2400, 0, 30), shown},
        {"door.sys", 4, DoorSys("COM1:", "2400", hostile, "30", "GR"), shown},
        {"sfdoors", 5, Sfdoors(hostile, "2400", "1", "20", "TRUE"), shown},
        {"chain.txt", 6, ChainTxt(hostile, "1", "600", "2400", "1", "8N1"), shown},
        {"callinfo", 7, Callinfo(hostile, "20", "COLOR", "8", "REMOTE", "COM1", "2400"), shown},
        {"door32", 8, Door32("2", "-1", "38400", "REAL", hostile, "60", "1"), shown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetDoorState();
        Configure(c.bbsType, c.bytes);
        LoadDropFile();
        EXPECT_EQ(std::string(door.callerName), c.name);
    }
    // DOOR.SYS keeps its speed line as text, so the same replacement has to cover it: the ESC in
    // the middle becomes a blank and the characters around it stay.
    ResetDoorState();
    Configure(4, DoorSys("COM1:", "96\x1b[6n", "ANN", "30", "GR"));
    LoadDropFile();
    EXPECT_STREQ(door.speedText, "96 [6n");
}

// Calls the readers directly instead of LoadDropFile, which ends the process on an error. A reader
// returns its message, or nullptr when the file is accepted, so the exact text can be compared
// here.
TEST_F(DropFileTest, PortCheckMessages) {
    struct Bad {
        int bbsType;
        std::string bytes;
        const char* message;
    };
    // The bad ports lie just outside or well outside the range: LASTUSxx.DAT counts from 0, so its
    // first bad value is 4, and SFDOORS.DAT port 0 is bad only because its speed isn't 0. The
    // short DOOR32.SYS keeps 30 bytes, exactly its first seven lines, so minutes and emulation are
    // gone. Handle 0 is refused with comm type 1 although the same handle is accepted with type 2.
    const Bad cases[] = {
        {1, Dorinfo("COM5", "2400 BAUD,N,8,1", "A", "B", "2", "10"), "Error In DORINFOx.DEF!"},
        {1, Dorinfo("CO", "2400", "A", "B", "2", "10"), "Error In DORINFOx.DEF!"},
        {2, Pcboard('Y', "2400", "2400", "JANE", 60, '0'), "Error In PCBoard.SYS!"},
        {3, Lastus("BOB", 0, 2400, 4, 30), "Error In LASTUSxx.DAT!"},
        {4, DoorSys("COM9:", "2400", "MARY", "30", "GR"), "Error In DOOR.SYS!"},
        {5, Sfdoors("SAM", "2400", "0", "20", "TRUE"), "Error In SFDoors.DAT!"},
        {6, ChainTxt("RAY", "1", "60", "2400", "6", "8N1"), "Error In Chain.TXT!"},
        {7, Callinfo("KIM", "20", "COLOR", "8", "REMOTE", "COM7", "9600"),
         "Error In Callinfo.BBS!"},
        // DOOR32.SYS: short files, handles that are no open descriptor, comm
        // types and numbers that are not.
        {8, Door32("2", "0", "38400", "J", "J", "60", "1").substr(0, 30), "Error In DOOR32.SYS!"},
        {8, "", "Error In DOOR32.SYS!"},
        {8, Door32("2", "99999", "38400", "J", "J", "60", "1"), "Error In DOOR32.SYS!"},
        {8, Door32("2", "-5", "38400", "J", "J", "60", "1"), "Error In DOOR32.SYS!"},
        {8, Door32("1", "0", "38400", "J", "J", "60", "1"), "Error In DOOR32.SYS!"},
        {8, Door32("2", "seven", "38400", "J", "J", "60", "1"), "Error In DOOR32.SYS!"},
        {8, Door32("2", "99999999999999999999", "38400", "J", "J", "60", "1"),
         "Error In DOOR32.SYS!"},
        {8, Door32("3", "0", "38400", "J", "J", "60", "1"), "Error In DOOR32.SYS!"},
        {8, Door32("telnet", "0", "38400", "J", "J", "60", "1"), "Error In DOOR32.SYS!"},
        {8, Door32("", "0", "38400", "J", "J", "60", "1"), "Error In DOOR32.SYS!"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.message);
        ResetDoorState();
        std::string bytes = c.bytes;
        // ReadPcboard gets no length and reads at fixed offsets, so the buffer must be at least
        // that long. The max only lets it grow, and the text readers are still given the length
        // before padding, so the zeros don't count as file content.
        bytes.resize(std::max<size_t>(bytes.size(), kPcboardSize));  // as LoadDropFile pads
        // A case that no reader refuses leaves this null, and EXPECT_STREQ reports a null against
        // a text as an ordinary failure.
        const char* error = nullptr;
        switch (c.bbsType) {
            case 1:
                error = ReadDorinfo(bytes.data(), static_cast<long>(c.bytes.size()));
                break;
            case 2:
                error = ReadPcboard(bytes.data());
                break;
            case 3: {
                // This reader takes an open file handle rather than a buffer, so the record has to
                // go through a real file. Configure leaves its path in the door record for
                // FileOpen.
                Configure(3, bytes);
                error = ReadLastus(FileOpen(door.config.dropFilePath, kFileRead));
                break;
            }
            case 4:
                error = ReadDoorSys(bytes.data(), static_cast<long>(c.bytes.size()));
                break;
            case 5:
                error = ReadSfdoors(bytes.data(), static_cast<long>(c.bytes.size()));
                break;
            case 6:
                error = ReadChainTxt(bytes.data(), static_cast<long>(c.bytes.size()));
                break;
            case 7:
                error = ReadCallinfo(bytes.data(), static_cast<long>(c.bytes.size()));
                break;
            case 8:
                error = ReadDoor32(bytes.data(), static_cast<long>(c.bytes.size()));
                break;
        }
        EXPECT_STREQ(error, c.message);
    }
}

// Exit check for EXPECT_EXIT, used because ExitedWithCode accepts a single code. A child killed by
// a signal fails WIFEXITED, so a crash is never taken for a refusal, and any other code fails too.
bool ExitedWithZeroOrOne(int status) {
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

// Which line DOOR32.SYS hands over; none speaks telnet by itself, not even a
// comm type 2 socket (the BBS behind it decoded telnet already).
TEST_F(DropFileTest, Door32HandsTheLine) {
    // ReadDoor32 refuses a handle that isn't an open descriptor, so the cases need real ones: one
    // end of a socket pair, and /dev/null as a descriptor that is no socket.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int file = open("/dev/null", O_RDWR);
    ASSERT_GE(file, 0);
    // `handle` is what the file says and `lineHandle` what the door must use. The two differ in
    // two cases: -1 means standard input, descriptor 0, and comm type 0 gives 0 even though the
    // file names an open socket. comPort is 1 throughout, so none of these counts as a local call.
    const struct {
        const char* what;
        std::string commType;
        int handle;
        int lineHandle;
        int telnetLine;
        int comPort;
    } cases[] = {
        {"a socket by comm type 2", "2", pair[0], pair[0], 0, 1},
        {"a socket by comm type 1 (serial) is used raw", "1", pair[0], pair[0], 0, 1},
        {"another descriptor", "2", file, file, 0, 1},
        {"standard input and output", "2", -1, 0, 0, 1},
        {"comm type 0: standard input and output, never a console", "0", pair[0], 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetDoorState();
        std::string bytes =
            Door32(c.commType, std::to_string(c.handle), "38400", "J", "J", "9", "1");
        // A null return is acceptance. It is checked on its own because the fields compared below
        // mean nothing after a refusal.
        EXPECT_EQ(ReadDoor32(bytes.data(), static_cast<long>(bytes.size())), nullptr);
        EXPECT_EQ(door.lineHandle, c.lineHandle);
        EXPECT_EQ(door.telnetLine, c.telnetLine);
        EXPECT_EQ(door.comPort, c.comPort);
    }
    // The descriptors stay open until the loop is over, since several cases use the same socket
    // and each one must find it open.
    close(pair[0]);
    close(pair[1]);
    close(file);
}

TEST_F(DropFileTest, FileStoredInLowerCaseIsFound) {
    // Stores "door.sys" but configures "DOOR.SYS". On a file system that tells case apart, opening
    // the configured name as it stands fails, so the load passes only if the lookup also tries
    // other case.
    Configure(4, DoorSys("COM1:", "2400", "MARY", "30", "GR"), 0, "door.sys", "DOOR.SYS");
    LoadDropFile();
    EXPECT_STREQ(door.callerName, "MARY");
    EXPECT_EQ(door.comPort, 1);
}

TEST_F(DropFileTest, StartUpErrorsShowMessageAndHintAndExitOne) {
    // `screen` is a regular expression, not plain text; the ".*" spans whatever the screen holds
    // between the message and the hint.
    struct Failure {
        const char* what;
        int bbsType;
        std::string bytes;
        const char* screen;  // message, then hint, on the local screen
    };
    // The PCBOARD.SYS case is cut to 40 bytes, so its port byte at offset 125 is missing and the
    // failure comes out as a port error. The third case starts with a valid DOOR.SYS, so it is
    // refused for its size alone.
    const Failure cases[] = {
        {"bad port", 4, DoorSys("COM9:", "2400", "MARY", "30", "GR"),
         "Error In DOOR.SYS!.*Only Com Ports 1,2,3,4 Supported"},
        {"truncated PCBOARD.SYS", 2, Pcboard('Y', "2400", "2400", "JANE", 60, '1').substr(0, 40),
         "Error In PCBoard.SYS!.*Only Com Ports 1,2,3,4 Supported"},
        {"larger than 64 KB", 4,
         DoorSys("COM1:", "2400", "MARY", "30", "GR") + std::string(70000, 'x'),
         "Unable To Allocate Dynamic Memory!.*Check Amount Of Memory"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.what);
        ResetDoorState();
        Configure(c.bbsType, c.bytes);
        // EXPECT_EXIT runs the block in a child process and matches the pattern against its
        // standard error. The dump is registered with atexit inside the block because LoadDropFile
        // exits by itself and doesn't return to it. Reaching exit(0) means the file was accepted,
        // which fails the check for code 1.
        EXPECT_EXIT(
            {
                std::atexit(video_test::DumpLocalScreen);
                LoadDropFile();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), c.screen);
    }
    // The log is not open yet; the reason for the memory message reaches it.
    ResetDoorState();
    Configure(4, std::string(70000, 'x'));
    std::strcpy(door.config.logPath, dir_.PathOf("door.log").c_str());
    // The empty pattern matches any output; this run is about the log file. The child writes that
    // file to disk, so the test can read it after the child has ended, though none of the child's
    // changes to the door record come back.
    EXPECT_EXIT(LoadDropFile(), ::testing::ExitedWithCode(1), "");
    std::ifstream log(dir_.PathOf("door.log"), std::ios::binary);
    std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    const std::string line = "\t\t\tDrop file " + dir_.PathOf("drop.dat") +
                             " is too large: 70000 bytes, at most 65535.\r\n";
    // Must stop the test when the log is too short: the subtraction below is unsigned, so it would
    // wrap to a huge position and substr would throw. Only the end of the log is compared, so
    // lines written before this one don't matter.
    ASSERT_GE(logged.size(), line.size()) << logged;
    EXPECT_EQ(logged.substr(logged.size() - line.size()), line) << logged;

    // Sets the path and type by hand because Configure would create the file, and this case needs
    // it to be absent.
    ResetDoorState();
    std::strcpy(door.config.dropFilePath, dir_.PathOf("missing.sys").c_str());
    door.config.bbsType = 4;
    EXPECT_EXIT(
        {
            std::atexit(video_test::DumpLocalScreen);
            LoadDropFile();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Unable To Find Door Info File!.*Please Check Setup");
}

TEST_F(DropFileTest, GarbageNeverCrashes) {
    // Bytes of every value, CRs and LFs among them, short and long.
    std::string garbage;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the bytes come from bit 16 upwards because the low bits
    // of such a generator repeat after a short period.
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245 + 12345;
        garbage += static_cast<char>(seed >> 16);
    }
    for (int type = 1; type <= 8; ++type) {
        // The lengths cover an empty file, files too short for a full set of fields, 130 bytes,
        // just over the 128 of a PCBOARD.SYS record, and all 3000. With eight formats that makes
        // 40 child processes.
        for (size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{130}, garbage.size()}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " length " << length);
            ResetDoorState();
            Configure(type, garbage.substr(0, length));
            // Three results are told apart: 0 for a load whose name and speed text keep within 25
            // and 7 characters, 1 for a refusal by LoadDropFile, which is just as good here, and 2
            // for a load that broke a limit. Only 2 or a crash fails.
            EXPECT_EXIT(
                {
                    LoadDropFile();
                    std::exit(std::strlen(door.callerName) <= 25 && std::strlen(door.speedText) <= 7
                                  ? 0
                                  : 2);
                },
                ExitedWithZeroOrOne, "");
        }
    }
}

}  // namespace
