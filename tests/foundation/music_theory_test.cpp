/*
 * Checks note names, key signatures, chords and scale steps against tables of expected answers,
 * then tests every key from seven flats to seven sharps for internal agreement. Small adapters
 * turn functions that fill a string into ones that return it, so each call fits in a table row.
 * All calls in a table run while it is being built; the loop below it only compares and reports
 * the row's label.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/music_theory.h"

namespace {

std::string Name(int32_t note)
{
    std::string t;
    NoteName(note, t);
    return t;
}
std::string KeyName(int32_t sharps)
{
    std::string t;
    KeySignatureName(sharps, t);
    return t;
}
std::string KeyText(int8_t sharps)
{
    // The preset text shows whether the call wrote anything: for 8 sharps it must come back
    // untouched.
    std::string t = "unchanged";
    KeySignatureText(sharps, t);
    return t;
}
std::string Arp(int32_t n)
{
    // Starts non-empty so that the empty result for pattern 46 proves the call cleared the string.
    std::string t = "x";
    ArpPatternName(n, t);
    return t;
}

TEST(MusicTheory, NamedCases)
{
    struct Case {
        const char* what;
        std::string got, want;
    };
    // Octaves are rounded down, not towards zero: 60 / 12 gives octave 5, while -1 belongs to
    // octave -1 and -13 to octave -2. Plain integer division would put -1 in octave 0.
    const Case cases[] = {
        {"note 0", Name(0), "C 0"},
        {"note 60", Name(60), "C 5"},
        {"note 61", Name(61), "C#5"},
        {"note 127", Name(127), "G 10"},
        {"note -1", Name(-1), "B -1"},
        {"note -13", Name(-13), "B -2"},
        {"key 0", KeyName(0), "C"},
        {"key 6", KeyName(6), "F-Sharp"},
        {"key -7", KeyName(-7), "C-Flat"},
        {"key 8", KeyName(8), "Unknown"},
        {"key text 1", KeyText(1), "1 Sharp (G)"},
        {"key text 2", KeyText(2), "2 Sharps(D)"},
        {"key text -2", KeyText(-2), "2 Flats (B-Flat)"},
        {"key text 8", KeyText(8), "unchanged"},
        {"arp 11", Arp(11), "Down4"},
        {"arp 45", Arp(45), "BigArp9DbL"},
        {"arp 46", Arp(46), ""},
        {"chord 8", ChordTable()[8].Name, "2nd"},
        {"chord 18", ChordTable()[18].Name, "Oct"},
        {"chord 84", ChordTable()[84].Name, "Min Scale"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(MusicTheory, NumberCases)
{
    struct Case {
        const char* what;
        int32_t got, want;
    };
    // "c#4" is 4 * 12 + 1 = 49. "-24" falls just outside the accepted numbers, so its '-' counts
    // as an unknown letter, which means C, and 24 becomes the octave: 24 * 12 = 288. Out-of-range
    // keys differ by function: KeyTonic(9) falls back to C, but SnapUpToKey treats 9 as 7. Eight
    // steps up from B are an octave plus the semitone to C, 12 + 1 = 13; fifteen down from C are
    // -24 - 1 = -25.
    const Case cases[] = {
        {"c#4", NoteNameToNumber("c#4"), 49},
        {" 64 ", NoteNameToNumber(" 64 "), 64},
        {"-24 is read as a name", NoteNameToNumber("-24"), 288},
        {"-23 is a number", NoteNameToNumber("-23"), -23},
        {"C 5", NoteNameToNumber("C 5"), 60},
        {"unknown letter is C", NoteNameToNumber("H3"), 36},
        {"tonic -5", KeyTonic(-5), 1},
        {"tonic 9", KeyTonic(9), 0},
        {"snap 61", SnapUpToKey(0, 61), 62},
        {"snap key 9 as 7", SnapUpToKey(9, 61), SnapUpToKey(7, 61)},
        {"snap key 7 of 62", SnapUpToKey(9, 62), 63},
        {"step +2", ScaleStepOffset(0, 2, 60), 4},
        {"step -1", ScaleStepOffset(0, -1, 60), -1},
        {"step 0", ScaleStepOffset(0, 0, 60), 0},
        {"step +7 is an octave", ScaleStepOffset(0, 7, 60), 12},
        {"step +8 from B", ScaleStepOffset(0, 8, 59), 13},
        {"step -15", ScaleStepOffset(0, -15, 60), -25},
        {"step 700", ScaleStepOffset(2, 700, 62), 1200},
        {"chord has 64", NoteInChord(1, 64, 60), 64},
        {"chord lacks 65", NoteInChord(1, 65, 60), -1},
        {"5th down", NoteInChord(19, 55, 60), 55},
        {"chord out of range", NoteInChord(85, 60, 60), -1},
        {"search up first", ScaleSearch(61, 60, 1), 64},
        {"search down below root", ScaleSearch(58, 60, 1), 55},
        {"search without fit", ScaleSearch(61, 60, 99), 61},
        {"chords", int32_t(ChordTable().size()), 85},
        {"Maj Scale size", int32_t(ChordTable()[83].Intervals.size()), 7},
        {"Min Scale size", int32_t(ChordTable()[84].Intervals.size()), 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(MusicTheory, ScalesAgreeWithPitchClasses)
{
    // Every key's scale is the C major shape moved to its tonic, and NoteInKey follows it.
    for (int32_t sharps = -7; sharps <= 7; ++sharps) {
        std::array<int32_t, 7> scale;
        MajorScaleOfKey(sharps, scale);
        EXPECT_EQ(scale[0], KeyTonic(sharps));
        // A fifth up adds a sharp.
        if (sharps < 7) {
            // Seven semitones make a fifth, so from C (0) one sharp gives 7 and two give 14 % 12 =
            // 2.
            EXPECT_EQ(KeyTonic(sharps + 1), (KeyTonic(sharps) + 7) % 12) << sharps;
        }
        int32_t inKey = 0;
        // Starts below zero so that negative notes must also find their pitch class. The 24 notes
        // span two octaves of seven scale notes each, hence 14.
        for (int32_t note = -12; note < 12; ++note)
            inKey += NoteInKey(note, sharps);
        EXPECT_EQ(inKey, 14) << sharps;
    }
    EXPECT_TRUE(SamePitchClass(-12, 0));
    EXPECT_TRUE(SamePitchClass(-1, 11));
    EXPECT_FALSE(SamePitchClass(61, 0));
}

} // namespace
