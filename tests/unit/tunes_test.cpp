// The tune tables: every ANSI music sequence well formed, the shape of each
// tune, the local pitches and lengths, and the choice of tune by kind.
#include "screens/tunes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "screens/tune_data.h"
#include "state/door_state.h"
#include "term/local_screen.h"

namespace {

// Reads a decimal number at text[*at]; -1 when there is none.
int ReadNumber(const std::string& text, size_t* at) {
    size_t start = *at;
    int value = 0;
    while (*at < text.size() && std::isdigit(static_cast<unsigned char>(text[*at]))) {
        value = value * 10 + (text[*at] - '0');
        // Stops as soon as the value has four digits, so a long run of digits cannot overflow the
        // int. The -2 lies below the range that each caller allows, so it is reported like any
        // other number out of range.
        if (value > 999) return -2;
        (*at)++;
    }
    return *at == start ? -1 : value;
}

// Empty when the melody between ESC [ and SO is valid music macro language,
// else what is wrong and where.
std::string CheckMelody(const std::string& melody) {
    size_t at = 0;
    // Stays true until one command has been accepted. It makes the leading mode command compulsory
    // and allows MB in that place alone.
    bool first = true;
    int octave = 4;
    while (at < melody.size()) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(melody[at])));
        // `here` keeps the command's own position for the messages, while `at` moves on to its
        // argument.
        size_t here = at++;
        std::string where = " at " + std::to_string(here);
        if (first && c != 'M') return "does not start with a mode command";
        if (c == ' ') continue;
        if (c == 'M') {
            if (at >= melody.size()) return "M without mode" + where;
            char mode = static_cast<char>(std::toupper(static_cast<unsigned char>(melody[at++])));
            // MN, ML and MS may come anywhere, MB only as the opening command: "MBC" passes and
            // "MSMBC" does not.
            bool allowed = mode == 'N' || mode == 'L' || mode == 'S' || (first && mode == 'B');
            if (!allowed) return std::string("bad mode M") + mode + where;
        } else if (c == 'T') {
            int v = ReadNumber(melody, &at);
            if (v < 32 || v > 255) return "tempo out of range" + where;
        } else if (c == 'L' || c == 'P') {
            int v = ReadNumber(melody, &at);
            if (v < 1 || v > 64) return "length out of range" + where;
            while (c == 'P' && at < melody.size() && melody[at] == '.') at++;
        } else if (c == 'O') {
            octave = ReadNumber(melody, &at);
            if (octave < 0 || octave > 6) return "octave out of range" + where;
        } else if (c == '<' || c == '>') {
            // The octave is followed through the melody because a relative step has no number to
            // check. After O6 a single > gives 7 and is refused.
            octave += c == '>' ? 1 : -1;
            if (octave < 0 || octave > 6) return "octave out of range" + where;
        } else if (c >= 'A' && c <= 'G') {
            if (at < melody.size() && (melody[at] == '#' || melody[at] == '+' || melody[at] == '-'))
                at++;
            // A note's length is optional, unlike that of L and P. Comparing positions tells "C"
            // (nothing read, accepted) from "C99" (read, then refused) and from "C0".
            size_t before = at;
            int v = ReadNumber(melody, &at);
            if (at != before && (v < 1 || v > 64)) return "note length out of range" + where;
            while (at < melody.size() && melody[at] == '.') at++;
        } else {
            return std::string("unknown command '") + melody[here] + "'" + where;
        }
        first = false;
    }
    // An empty string never enters the loop, so it is caught here and not passed as valid.
    return first ? "empty melody" : "";
}

bool IsEqualTempered(unsigned frequency) {
    // The steps count from A at 440 Hz, and fractions are cut off, not rounded. Step -10 is 246.9
    // and gives 246, step 19 is 1318.5 and gives 1318; these are the same limits that the note
    // test sets.
    for (int semitones = -10; semitones <= 19; semitones++) {
        if (static_cast<unsigned>(std::floor(440.0 * std::pow(2.0, semitones / 12.0))) ==
            frequency) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(Tunes, EverySequenceIsValidAnsiMusic) {
    int total = 0;
    for (int t = 0; t < kTuneCount; t++) {
        for (int s = 0; s < kTunes[t].sequenceCount; s++) {
            std::string sequence = kTunes[t].sequences[s];
            SCOPED_TRACE("tune index " + std::to_string(t) + " sequence " + std::to_string(s));
            EXPECT_LE(sequence.size(), 72u);
            // Five bytes are ESC [, a two-letter mode and SO. This must be an ASSERT, since the
            // calls below take back() and subtract 3 from the size.
            ASSERT_GE(sequence.size(), 5u);
            EXPECT_TRUE(sequence.rfind("\x1b[MS", 0) == 0 || sequence.rfind("\x1b[MB", 0) == 0);
            EXPECT_EQ(sequence.back(), '\x0e');
            // The first SO found must be the last byte, so none can end the music early and leave
            // the rest to be printed as text.
            EXPECT_EQ(sequence.find('\x0e'), sequence.size() - 1);
            // Drops the two bytes of ESC [ in front and the SO behind, so the melody starts at its
            // M.
            EXPECT_EQ(CheckMelody(sequence.substr(2, sequence.size() - 3)), "");
            total++;
        }
    }
    // Guards against tables that lose or gain a sequence; it is the sum of the first column of
    // `shapes` in the test of shapes below.
    EXPECT_EQ(total, 25);
}

TEST(Tunes, ValidatorRejectsBrokenMelodies) {
    // The checker above must itself catch faults, or the test above proves nothing.
    EXPECT_NE(CheckMelody("MST900C"), "");
    // Each melody breaks one rule: tempo 900, octave 9, the unknown letter X, no mode, length 99,
    // MB after another mode, and a step above octave 6. The last one is valid and covers lower
    // case, accidentals, dots and a step down and up again.
    EXPECT_NE(CheckMelody("MSO9C"), "");
    EXPECT_NE(CheckMelody("MSCXD"), "");
    EXPECT_NE(CheckMelody("CDE"), "");
    EXPECT_NE(CheckMelody("MSC99"), "");
    EXPECT_NE(CheckMelody("MSMBC"), "");
    EXPECT_NE(CheckMelody("MSO6C>C"), "");
    EXPECT_EQ(CheckMelody("MBT120L8O4C#D-E+.P4.<>msc"), "");
}

TEST(Tunes, EachTuneHasItsSequencesNotesAndRests) {
    struct Shape {
        int sequences, notes, rests;
    };
    // One row for each tune in table order, as sequences, sounding notes and rests. A new tune
    // needs its row here, as a row left out would be filled with zeros.
    const Shape shapes[kTuneCount] = {
        {2, 43, 0}, {3, 55, 6}, {2, 26, 0}, {2, 31, 4}, {1, 17, 0}, {1, 15, 0},
        {1, 15, 0}, {1, 14, 0}, {2, 33, 0}, {1, 12, 0}, {1, 18, 1}, {1, 10, 0},
        {1, 18, 0}, {2, 18, 2}, {1, 22, 0}, {1, 19, 0}, {1, 16, 0}, {1, 6, 1},
    };
    for (int t = 0; t < kTuneCount; t++) {
        SCOPED_TRACE("tune index " + std::to_string(t));
        int rests = 0;
        // A frequency of 0 marks a rest, so the comparison adds 1 for each rest. The notes that
        // sound are then noteCount less this sum.
        for (int n = 0; n < kTunes[t].noteCount; n++) rests += kTunes[t].notes[n].frequency == 0;
        EXPECT_EQ(kTunes[t].sequenceCount, shapes[t].sequences);
        EXPECT_EQ(kTunes[t].noteCount - rests, shapes[t].notes);
        EXPECT_EQ(rests, shapes[t].rests);
    }
}

TEST(Tunes, LocalNotesUseTheStatedPitchesAndLengths) {
    const std::set<unsigned> noteLengths = {30, 75, 80, 100, 150, 200, 250, 300, 400, 500, 600};
    const std::set<unsigned> restLengths = {10, 30, 100, 200};
    for (int t = 0; t < kTuneCount; t++) {
        for (int n = 0; n < kTunes[t].noteCount; n++) {
            const TuneNote& note = kTunes[t].notes[n];
            SCOPED_TRACE("tune index " + std::to_string(t) + " note " + std::to_string(n));
            // Rests have their own set of lengths and leave the loop here, because 0 would fail
            // the pitch checks below.
            if (note.frequency == 0) {
                EXPECT_TRUE(restLengths.count(note.milliseconds));
                continue;
            }
            EXPECT_GE(note.frequency, 246);
            EXPECT_LE(note.frequency, 1318);
            EXPECT_TRUE(IsEqualTempered(note.frequency)) << note.frequency;
            EXPECT_TRUE(noteLengths.count(note.milliseconds)) << note.milliseconds;
        }
    }
}

TEST(Tunes, TitleTuneIsTheStatedMelody) {
    const TuneNote expected[] = {{523, 100}, {587, 100}, {659, 100}, {698, 200},
                                 {0, 30},    {587, 80},  {698, 400}};
    const Tune& title = kTunes[kTitleTuneIndex];
    // An ASSERT, since the loop indexes seven notes and would read past a shorter tune.
    ASSERT_EQ(title.noteCount, 7);
    for (int n = 0; n < 7; n++) {
        EXPECT_EQ(title.notes[n].frequency, expected[n].frequency);
        EXPECT_EQ(title.notes[n].milliseconds, expected[n].milliseconds);
    }
}

TEST(Tunes, KindPicksCelebrationOrCommiseration) {
    ResetDoorState();
    // A fixed seed makes the draws the same on each run with the same library. With 2000 rounds, a
    // tune that can be picked is practically certain to turn up.
    std::srand(12345);
    std::set<int> celebrations, commiserations;
    for (int i = 0; i < 2000; i++) {
        celebrations.insert(PickTune(1));
        commiserations.insert(PickTune(0));
        commiserations.insert(PickTune(2));
    }
    // Comparing whole sets proves two things: no number from the other group is picked, and each
    // tune of the group can be. Kinds 0 and 2 share one set, so this does not show that each of
    // them alone reaches all nine.
    EXPECT_EQ(celebrations, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(commiserations, (std::set<int>{9, 10, 11, 12, 13, 14, 15, 16, 17}));
}

namespace {

// Milliseconds a tune took, on a virtual clock that its waits move.
int64_t MillisToPlay(void (*play)()) {
    // The clock must be switched before `start` is read, and `took` computed before it is switched
    // back, or the two readings would come from different clocks.
    StartVirtualClock(NowSeconds());
    int64_t start = MonotonicMillis();
    play();
    int64_t took = MonotonicMillis() - start;
    StopVirtualClock();
    return took;
}

void PlayEveryTune() {
    // Numbers 1 to 17 are the ones PickTune hands out; the title tune has its own call.
    for (int n = 1; n <= 17; n++) PlayTuneNumber(n);
    PlayTitleTune();
}

void StartTuneTest(int displayMode, int comPort, int soundOn) {
    ResetDoorState();
    door.displayMode = static_cast<int16_t>(displayMode);
    door.comPort = static_cast<int16_t>(comPort);
    door.soundOn = static_cast<uint8_t>(soundOn);
    door.lastLocalRow = 22;
    door.minutesLeft = 60;
    door.startTime = NowSeconds();
    LocalClear();
    // Set after the clearing, so that each test starts from blank cells and a known cursor, which
    // it can later compare with row 5, column 10.
    SetCursor(5, 10);
}

}  // namespace

TEST(TunePlaying, RemoteTuneLeavesTheLocalScreenAndPutsTheCursorBack) {
    for (int musicOn : {1, 0}) {
        SCOPED_TRACE(musicOn);
        StartTuneTest(1, 1, 1);
        door.musicOn = static_cast<uint8_t>(musicOn);
        // Known colours to start from, so that a change to 255 can be told from values that were
        // left alone.
        door.sentFg = 7;
        door.sentBg = 0;
        door.sentBold = 0;
        // The melody lasts 1010 ms when played locally, so a bound of 100 shows that the door does
        // not wait out the notes for a remote caller.
        EXPECT_LT(MillisToPlay(PlayTitleTune), 100);
        int row, column;
        GetCursor(&row, &column);
        EXPECT_EQ(row, 5);
        EXPECT_EQ(column, 10);
        // The sequences are for the caller's terminal alone.
        for (int r = 0; r <= 22; r++) {
            for (int c = 0; c < kScreenCols; c++) {
                uint8_t ch, attr;
                VideoReadCell(r, c, &ch, &attr);
                ASSERT_EQ(ch, ' ') << r << "," << c;
            }
        }
        // After a tune the caller's colours are unknown, so the next text
        // sends its own; without music nothing was sent.
        EXPECT_EQ(door.sentFg, musicOn ? 255 : 7);
        EXPECT_EQ(door.sentBold, musicOn ? 255 : 0);
    }
}

TEST(TunePlaying, TextCallersHearAndSeeNothing) {
    // Both display modes are tried with and without a port, with sound on, so the silence can come
    // only from the mode.
    for (int mode : {0, 7}) {
        for (int port : {0, 1}) {
            StartTuneTest(mode, port, 1);
            EXPECT_LT(MillisToPlay(PlayEveryTune), 50);
            uint8_t ch, attr;
            // The first cell of the last local row, where a sequence written to the screen as text
            // would be likely to show.
            VideoReadCell(22, 0, &ch, &attr);
            EXPECT_EQ(ch, ' ');
            int row, column;
            GetCursor(&row, &column);
            EXPECT_EQ(row, 5);
            EXPECT_EQ(column, 10);
        }
    }
}

TEST(TunePlaying, LocalMelodyTakesItsTimeUnlessSoundIsOff) {
    StartTuneTest(1, 0, 0);
    // All eighteen tunes in under 100 ms: with sound off, the lengths of the notes are not waited
    // for either.
    EXPECT_LT(MillisToPlay(PlayEveryTune), 100);
    StartTuneTest(1, 0, 1);
    door.musicOn = 0;  // turns off the caller's music, not the console's
    // C5, D5, E5 100 ms, F5 200, a 30 ms rest, D5 80 (played as 80), F5 400.
    EXPECT_EQ(MillisToPlay(PlayTitleTune), 1010);
}
