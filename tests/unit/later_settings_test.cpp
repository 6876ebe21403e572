// The settings file beside the configuration: its lines read over the
// defaults through a table of one row of each kind, and the refusals that
// name the line.
#include "config/later_settings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>

#include "state/door_state.h"
#include "tests/fixtures.h"

namespace {

// Has one field for each kind of setting. `folder` holds 15 characters and a terminating zero, the
// limit that the refusal message quotes.
struct Sample {
    char folder[16];
    long count;
    bool loud;
};

// After the offset and size come the lowest value, the highest value and the default number, then
// the default text: count runs from 1 to 9 and starts at 5. Path rows take their default from the
// text instead.
const LaterSetting kSampleRows[] = {
    {"folder", kLaterPath, offsetof(Sample, folder), sizeof(Sample::folder), 0, 0, 0, "web",
     "a folder"},
    {"count", kLaterNumber, offsetof(Sample, count), sizeof(long), 1, 9, 5, nullptr, "a count"},
    {"loud", kLaterYesNo, offsetof(Sample, loud), sizeof(bool), 0, 1, 0, nullptr, "loud or not"},
};
const LaterTable kSample(kSampleRows);

// The name is relative, so the file lands in the current directory, where the readers look for it
// under the same name.
void WriteFile(const char* name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

struct Outcome {
    int result;
    int line;
    std::string why;
};

Outcome ReadSample(const std::string& text, Sample* sample) {
    WriteFile("door.cfg.ini", text);
    // Starts at -1, which is no line number, so a reader that leaves it unset shows up in the
    // comparison.
    int line = -1;
    char why[120] = "";
    int result = ReadLaterFile("door.cfg.ini", kSample, sample, &line, why, sizeof why);
    return {result, line, why};
}

TEST(LaterSettings, NoFileGivesEveryDefault) {
    fixtures::TempDir dir;
    Sample sample;
    int line = -1;
    char why[80];
    ASSERT_EQ(ReadLaterFile("door.cfg.ini", kSample, &sample, &line, why, sizeof why), 1);
    EXPECT_STREQ(sample.folder, "web");
    EXPECT_EQ(sample.count, 5);
    EXPECT_FALSE(sample.loud);
    EXPECT_EQ(line, 0);
}

TEST(LaterSettings, LinesSetTheirRowsAndPassOverCommentsAndUnknownNames) {
    fixtures::TempDir dir;
    Sample sample;
    // Also covers blanks around name and value, a name in capitals, both kinds of line end, and a
    // last line with no end at all.
    Outcome read = ReadSample(
        "# a comment\r\n"
        "\n"
        "  COUNT = 8 \r\n"
        "colour=blue\n"  // a newer build's setting
        "folder=/srv/www\n"
        "loud=Yes",
        &sample);
    ASSERT_EQ(read.result, 1) << read.why;
    EXPECT_STREQ(sample.folder, "/srv/www");
    EXPECT_EQ(sample.count, 8);
    EXPECT_TRUE(sample.loud);

    // What FormatLaterValue writes reads back the same.
    char text[32];
    // The value was read from "Yes" but is written as "yes": the field keeps only the bool, not
    // the spelling.
    FormatLaterValue(kSampleRows[2], &sample, text, sizeof text);
    EXPECT_STREQ(text, "yes");
    FormatLaterValue(kSampleRows[1], &sample, text, sizeof text);
    EXPECT_STREQ(text, "8");
}

TEST(LaterSettings, ABadLineIsNamedWithWhy) {
    fixtures::TempDir dir;
    struct Case {
        std::string text;
        int line;
        const char* why;
    };
    // Comment lines count towards the line number. The explicit length 12 (8 bytes for the first
    // line, 4 for the second) keeps the zero byte, at which a plain literal would end. "Count"
    // repeats "count" because case is ignored, and the message uses the table's spelling.
    const Case cases[] = {
        {"count=10\n", 1, "count: expected a whole number from 1 to 9"},
        {"# fine\ncount=3x\n", 2, "count: expected a whole number from 1 to 9"},
        {"count=\n", 1, "count: expected a whole number from 1 to 9"},
        {"loud=maybe\n", 1, "loud: expected yes or no"},
        {"folder=/a/very/long/folder\n", 1, "folder: longer than its 15 characters"},
        {"count=2\nloud=no\nCount=3\n", 3, "count: given twice"},
        {"count 4\n", 1, "expected name=value"},
        {std::string("loud=no\nx=\0\n", 12), 2, "not a line of text"},
        {"count=1\n" + std::string(2000, 'x') + "\n", 2, "not a line of text"},
    };
    for (const Case& c : cases) {
        Sample sample;
        Outcome read = ReadSample(c.text, &sample);
        EXPECT_EQ(read.result, 0) << c.text;
        EXPECT_EQ(read.line, c.line) << c.text;
        EXPECT_EQ(read.why, c.why) << c.text;
    }
}

TEST(LaterSettings, TheDoorNamesTheFileBesideItsConfigurationAndTheLine) {
    fixtures::TempDir dir;
    // ReadLaterSettings is given the configuration's name and adds ".ini" itself; the message must
    // show the full name.
    WriteFile("gb53.cfg.ini", "# settings\nnot a setting\n");
    StartFailure failure{};
    ASSERT_EQ(ReadLaterSettings("gb53.cfg", &failure), 0);
    EXPECT_STREQ(failure.message, "Bad Setting In 'gb53.cfg.ini' Line 2.");
    EXPECT_STREQ(failure.hint, "expected name=value");

    // A well-formed line with an unknown name is passed over, so only the missing "=" caused the
    // refusal above.
    WriteFile("gb53.cfg.ini", "# settings\nsomeday=1\n");
    EXPECT_EQ(ReadLaterSettings("gb53.cfg", &failure), 1);
}

}  // namespace
