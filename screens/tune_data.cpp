// The melody tables of the 18 tunes: the ANSI music sequences (ESC [ M, the
// melody in music macro language, SO) and the local notes for the speaker.
#include "screens/tune_data.h"

#include <cstddef>

namespace {

// Equal-tempered pitches in whole hertz, B3 to E6.
enum : uint16_t {
    // PlayNotes in tunes.cpp takes frequency 0 as a pause, so no sounding pitch may be 0.
    kRest = 0,
    // Fractions of a hertz are dropped, not rounded: B3 is about 246.94 Hz and stands here as 246.
    // An `s` after the letter marks a sharp, and the digit is the octave.
    B3 = 246,
    C4 = 261,
    Cs4 = 277,
    D4 = 293,
    Ds4 = 311,
    E4 = 329,
    F4 = 349,
    Fs4 = 369,
    G4 = 391,
    Gs4 = 415,
    A4 = 440,
    As4 = 466,
    B4 = 493,
    C5 = 523,
    Cs5 = 554,
    D5 = 587,
    Ds5 = 622,
    E5 = 659,
    F5 = 698,
    Fs5 = 739,
    G5 = 783,
    Gs5 = 830,
    A5 = 880,
    As5 = 932,
    B5 = 987,
    C6 = 1046,
    Cs6 = 1108,
    D6 = 1174,
    Ds6 = 1244,
    E6 = 1318,
};

// Celebrations.
constexpr const char* kMusic1[] = {
    "\x1b[MBT180L16O5CEG>C8<G>C4<<A>CFA8FA4\x0e",
    "\x1b[MBT180L16O4B>DGB8GB4L32CDEFGAB>C8<GECEG8\x0e",
};
// Each string sets its own tempo (T), default length (L) and octave (O), so it does not depend on
// what the one before it left behind. The commas matter: without one, two neighbouring strings
// would join into a single sequence and the count would drop.
constexpr const char* kMusic2[] = {
    "\x1b[MST160L8O4GGG>C4P16<G>CE4P16EEEG4P16\x0e",
    "\x1b[MST160L16O5EG>C4P8C<BAGFEDCDEFGAB>C8\x0e",
    "\x1b[MBMNT160L8O5AFA>C4<GEG>C4L32<CEGCEG>C2\x0e",
};
// Both phrases begin alike; the first stops on D, the second climbs to the high C. A dot adds half
// a note's length, so E8. lasts three sixteenths.
constexpr const char* kMusic3[] = {
    "\x1b[MST200L16O5EEFGGFEDCCDEE8.D32D4\x0e",
    "\x1b[MST200L16O5EEFGGFEDCD>C4\x0e",
};
// `<` and `>` shift the octave for all notes that follow, not just the next one, so a note changed
// in the middle must leave the octave where the rest expects it.
constexpr const char* kMusic4[] = {
    "\x1b[MST180L16O5CCCE8P32DDDF8P32EFGAB>C8.\x0e",
    "\x1b[MST180P16L16O5GAGFEDC8L32<EG>CEG>C<B16>C16P32E8C4\x0e",
};
// After A4 the octave is still 5, so B is B5 and the `>` behind it lifts the ending to C6, D6 and
// E6.
constexpr const char* kMusic5[] = {
    "\x1b[MBT200L16O4G>CEG8EG4<A>DFA8FA4B>CDE8C4\x0e",
};
constexpr const char* kMusic6[] = {
    "\x1b[MST170L8O5C<G>CEG4EG>C4<L16BAGFEDC4\x0e",
};
// BML after the opening M reads as MB and ML: background play, notes joined without gaps. BMN
// elsewhere asks for the normal short gap instead.
constexpr const char* kMusic7[] = {
    "\x1b[MBMLT220L32O5EGEGEG16FAFAFA16G16B16>C4\x0e",
};
constexpr const char* kMusic8[] = {
    "\x1b[MBMNT150L8O5CD16EC16ECE4DE16F16F16E16D16F2\x0e",
};

// Commiserations.
constexpr const char* kMusic9[] = {
    "\x1b[MST120L8O4GGGD#2FFFD2L16GGGD#G#G#G#G8\x0e",
    "\x1b[MST120L16O5D#D#D#C8DC<A#AG8F.D#.D.C4G32D#32C8<B2\x0e",
};
// Sharps are written with # after the letter, D# here being Ds4 in the speaker's notes.
constexpr const char* kMusic10[] = {
    "\x1b[MBMNT90L4O4CC8.C16CD#8.D16D8.C16C8.<B16>C2<B2\x0e",
};
constexpr const char* kMusic11[] = {
    "\x1b[MBMLT120L8O4AGFE4DEFE4P4L16AG#GF#FED#DC#8C2\x0e",
};
constexpr const char* kMusic12[] = {
    "\x1b[MBMLT80L4O4ED#DC#2L8CC#CC#C<B2\x0e",
};
// A number after a note overrides the default length for that note alone: with L8, B4 is a quarter
// note B, not the B of octave 4.
constexpr const char* kMusic13[] = {
    "\x1b[MBMNT110L8O5EDC<B4AGFE4L16DEFEDC8<B>C<BB2\x0e",
};
constexpr const char* kMusic14[] = {
    "\x1b[MBMLT100L4O5C<BA#A2P8G#GF#F2P8\x0e",
    "\x1b[MST100L16O4EFED#ED#DC#C4<B2\x0e",
};
constexpr const char* kMusic15[] = {
    "\x1b[MST130L16O4AAAF8GGGE8FFFD8EDC<B8>C8D8C8<B8>C4<B2\x0e",
};
constexpr const char* kMusic16[] = {
    "\x1b[MBMLT140L32O5GF#FED#DC#C<BA#AG#GF#FED#16D16C#4\x0e",
};
constexpr const char* kMusic17[] = {
    "\x1b[MBMNT100L8O5D<AFD4>C<GEC4L16A#AGFEDC#8D4\x0e",
};

// The title tune.
constexpr const char* kTitleMusic[] = {
    "\x1b[MST150L16O5CDEF8P32D32F4\x0e",
};

// The speaker's lengths are set by hand and not computed from the tempo: a sixteenth at T180 is
// about 83 ms, but 100 here. The opening O5CEG>C8 becomes C5, E5, G5 at 100 ms and C6 at 200.
constexpr TuneNote kNotes1[] = {
    {C5, 100}, {E5, 100}, {G5, 100}, {C6, 200}, {G5, 100}, {C6, 400}, {A4, 100}, {C5, 100},
    {F5, 100}, {A5, 200}, {F5, 100}, {A5, 400}, {B4, 100}, {D5, 100}, {G5, 100}, {B5, 200},
    {G5, 100}, {B5, 400}, {C5, 75},  {D5, 75},  {E5, 75},  {F5, 75},  {G5, 75},  {A5, 75},
    {B5, 75},  {C6, 150}, {G5, 100}, {E5, 100}, {C5, 100}, {E5, 100}, {G5, 200}, {F5, 100},
    {A5, 100}, {C6, 200}, {A5, 100}, {F5, 100}, {G5, 150}, {G5, 150}, {A5, 100}, {B5, 100},
    {C6, 300}, {G5, 100}, {C6, 600},
};
// The rests have a side effect: PlayNotes skips a whole melody that contains one when the sound is
// off. The ending here also runs longer than the remote one, passing through D, F and A before it
// returns to C.
constexpr TuneNote kNotes2[] = {
    {G4, 150}, {G4, 150},   {G4, 150}, {C5, 300},    {kRest, 30}, {G4, 150}, {C5, 150},
    {E5, 300}, {kRest, 30}, {E5, 150}, {E5, 150},    {E5, 150},   {G5, 300}, {kRest, 30},
    {E5, 150}, {G5, 150},   {C6, 400}, {kRest, 100}, {C6, 100},   {B5, 100}, {A5, 100},
    {G5, 100}, {F5, 100},   {E5, 100}, {D5, 100},    {C5, 100},   {D5, 100}, {E5, 100},
    {F5, 100}, {G5, 100},   {A5, 100}, {B5, 100},    {C6, 200},   {A5, 150}, {F5, 150},
    {A5, 150}, {C6, 300},   {G5, 150}, {E5, 150},    {G5, 150},   {C6, 300}, {kRest, 30},
    {C5, 80},  {E5, 80},    {G5, 80},  {C5, 80},     {E5, 80},    {G5, 80},  {D5, 80},
    {F5, 80},  {A5, 80},    {D5, 80},  {F5, 80},     {A5, 80},    {E5, 100}, {G5, 100},
    {C6, 200}, {G5, 100},   {C6, 250}, {kRest, 10},  {C6, 600},
};
constexpr TuneNote kNotes3[] = {
    {E5, 100}, {E5, 100}, {F5, 100}, {G5, 100}, {G5, 100}, {F5, 100}, {E5, 100},
    {D5, 100}, {C5, 100}, {C5, 100}, {D5, 100}, {E5, 100}, {E5, 150}, {D5, 75},
    {D5, 300}, {E5, 100}, {E5, 100}, {F5, 100}, {G5, 100}, {G5, 100}, {F5, 100},
    {E5, 100}, {D5, 100}, {C5, 100}, {D5, 100}, {C6, 400},
};
// The short rests separate the repeated figures, 30 ms for a P32 and 100 for the P16 that opens
// the second sequence.
constexpr TuneNote kNotes4[] = {
    {C5, 100}, {C5, 100}, {C5, 100},    {E5, 200}, {kRest, 30}, {D5, 100}, {D5, 100},
    {D5, 100}, {F5, 200}, {kRest, 30},  {E5, 100}, {F5, 100},   {G5, 100}, {A5, 100},
    {B5, 100}, {C6, 300}, {kRest, 100}, {G5, 100}, {A5, 100},   {G5, 100}, {F5, 100},
    {E5, 100}, {D5, 100}, {C5, 200},    {E5, 75},  {G5, 75},    {C6, 75},  {E5, 75},
    {G5, 75},  {C6, 75},  {B5, 150},    {C6, 150}, {kRest, 30}, {E6, 300}, {C6, 600},
};
constexpr TuneNote kNotes5[] = {
    {G4, 100}, {C5, 100}, {E5, 100}, {G5, 200}, {E5, 100}, {G5, 400},
    {A4, 100}, {D5, 100}, {F5, 100}, {A5, 200}, {F5, 100}, {A5, 400},
    {B5, 100}, {C6, 100}, {D6, 100}, {E6, 200}, {C6, 500},
};
constexpr TuneNote kNotes6[] = {
    {C5, 150}, {G4, 150}, {C5, 150}, {E5, 150}, {G5, 300}, {E5, 150}, {G5, 150}, {C6, 400},
    {B5, 100}, {A5, 100}, {G5, 100}, {F5, 100}, {E5, 100}, {D5, 100}, {C5, 500},
};
constexpr TuneNote kNotes7[] = {
    {E5, 75}, {G5, 75}, {E5, 75}, {G5, 75},  {E5, 75},  {G5, 150}, {F5, 75},  {A5, 75},
    {F5, 75}, {A5, 75}, {F5, 75}, {A5, 150}, {G5, 150}, {B5, 150}, {C6, 600},
};
// At T150 a quarter note is 60000 / 150 = 400 ms, so the eighths of 200 and sixteenths of 100
// agree with the remote tempo; only the last note is shorter, 600 for a half note's 800.
constexpr TuneNote kNotes8[] = {
    {C5, 200}, {D5, 100}, {E5, 200}, {C5, 100}, {E5, 200}, {C5, 200}, {E5, 400},
    {D5, 200}, {E5, 100}, {F5, 100}, {F5, 100}, {E5, 100}, {D5, 100}, {F5, 600},
};
constexpr TuneNote kNotes9[] = {
    {G4, 300},  {G4, 300},  {G4, 300},  {Ds4, 600}, {F4, 300},  {F4, 300},  {F4, 300},
    {D4, 600},  {G4, 200},  {G4, 200},  {G4, 200},  {Ds4, 200}, {Gs4, 200}, {Gs4, 200},
    {Gs4, 200}, {G4, 400},  {Ds5, 200}, {Ds5, 200}, {Ds5, 200}, {C5, 400},  {D5, 200},
    {C5, 200},  {As4, 200}, {A4, 200},  {G4, 400},  {F4, 250},  {Ds4, 250}, {D4, 250},
    {C4, 500},  {G4, 150},  {Ds4, 150}, {C4, 300},  {B3, 600},
};
// Quarter, dotted eighth and sixteenth keep their 4:3:1 ratio as 400, 300 and 100 ms, though
// played faster than T90 would give.
constexpr TuneNote kNotes10[] = {
    {C4, 400}, {C4, 300}, {C4, 100}, {C4, 400}, {Ds4, 300}, {D4, 100},
    {D4, 300}, {C4, 100}, {C4, 300}, {B3, 100}, {C4, 600},  {B3, 600},
};
constexpr TuneNote kNotes11[] = {
    {A4, 200}, {G4, 200},    {F4, 200}, {E4, 400},  {D4, 200}, {E4, 200},  {F4, 200},
    {E4, 400}, {kRest, 200}, {A4, 150}, {Gs4, 150}, {G4, 150}, {Fs4, 150}, {F4, 150},
    {E4, 150}, {Ds4, 150},   {D4, 150}, {Cs4, 300}, {C4, 600},
};
constexpr TuneNote kNotes12[] = {
    {E4, 400},  {Ds4, 400}, {D4, 400},  {Cs4, 600}, {C4, 200},
    {Cs4, 200}, {C4, 200},  {Cs4, 200}, {C4, 200},  {B3, 600},
};
// There is no rest in this melody, so PlayNotes still calls Tone for each note when the sound is
// off.
constexpr TuneNote kNotes13[] = {
    {E5, 200}, {D5, 200}, {C5, 200}, {B4, 400}, {A4, 200}, {G4, 200},
    {F4, 200}, {E4, 400}, {D4, 150}, {E4, 150}, {F4, 150}, {E4, 150},
    {D4, 150}, {C4, 300}, {B3, 200}, {C4, 200}, {B3, 200}, {B3, 600},
};
constexpr TuneNote kNotes14[] = {
    {C5, 300},  {B4, 300},  {As4, 300},   {A4, 500},  {kRest, 100}, {Gs4, 300}, {G4, 300},
    {Fs4, 300}, {F4, 500},  {kRest, 100}, {E4, 150},  {F4, 150},    {E4, 150},  {Ds4, 150},
    {E4, 150},  {Ds4, 150}, {D4, 150},    {Cs4, 150}, {C4, 400},    {B3, 600},
};
// An eighth note is not one fixed length here: it gets 300 ms at the end of the falling phrases
// and 200 in the closing run.
constexpr TuneNote kNotes15[] = {
    {A4, 150}, {A4, 150}, {A4, 150}, {F4, 300}, {G4, 150}, {G4, 150}, {G4, 150}, {E4, 300},
    {F4, 150}, {F4, 150}, {F4, 150}, {D4, 300}, {E4, 150}, {D4, 150}, {C4, 150}, {B3, 300},
    {C4, 200}, {D4, 200}, {C4, 200}, {B3, 200}, {C4, 400}, {B3, 600},
};
// Falls by semitones from G5 to Cs4, 19 notes without a gap, and slows on the way: eight notes of
// 100 ms, eight of 150, two of 250 and a last one of 600.
constexpr TuneNote kNotes16[] = {
    {G5, 100}, {Fs5, 100}, {F5, 100},  {E5, 100}, {Ds5, 100}, {D5, 100}, {Cs5, 100},
    {C5, 100}, {B4, 150},  {As4, 150}, {A4, 150}, {Gs4, 150}, {G4, 150}, {Fs4, 150},
    {F4, 150}, {E4, 150},  {Ds4, 250}, {D4, 250}, {Cs4, 600},
};
constexpr TuneNote kNotes17[] = {
    {D5, 300},  {A4, 300}, {F4, 300}, {D4, 500}, {C5, 300}, {G4, 300}, {E4, 300},  {C4, 500},
    {As4, 200}, {A4, 200}, {G4, 200}, {F4, 200}, {E4, 200}, {D4, 200}, {Cs4, 400}, {D4, 600},
};
// Seven entries for O5CDEF8P32D32F4, the rest included; because of that rest the title melody is
// skipped when the sound is off.
constexpr TuneNote kTitleNotes[] = {
    {C5, 100}, {D5, 100}, {E5, 100}, {F5, 200}, {kRest, 30}, {D5, 80}, {F5, 400},
};

// The array sizes are deduced from the arguments, so a melody can gain or lose entries without a
// count to update. A pointer in place of an array would not compile.
template <size_t S, size_t N>
constexpr Tune MakeTune(const char* const (&sequences)[S], const TuneNote (&notes)[N]) {
    // Only the addresses are kept, which is sound because the arrays last as long as the program.
    return Tune{sequences, static_cast<int>(S), notes, static_cast<int>(N)};
}

}  // namespace

// The position is the tune number less one, so tune 9 is at index 8. PickTune draws 1 to 8 for
// kind 1 and 9 to 17 otherwise, and PlayTitleTune uses index 17: a tune put in between would shift
// these ranges.
const Tune kTunes[kTuneCount] = {
    MakeTune(kMusic1, kNotes1),   MakeTune(kMusic2, kNotes2),   MakeTune(kMusic3, kNotes3),
    MakeTune(kMusic4, kNotes4),   MakeTune(kMusic5, kNotes5),   MakeTune(kMusic6, kNotes6),
    MakeTune(kMusic7, kNotes7),   MakeTune(kMusic8, kNotes8),   MakeTune(kMusic9, kNotes9),
    MakeTune(kMusic10, kNotes10), MakeTune(kMusic11, kNotes11), MakeTune(kMusic12, kNotes12),
    MakeTune(kMusic13, kNotes13), MakeTune(kMusic14, kNotes14), MakeTune(kMusic15, kNotes15),
    MakeTune(kMusic16, kNotes16), MakeTune(kMusic17, kNotes17), MakeTune(kTitleMusic, kTitleNotes),
};
