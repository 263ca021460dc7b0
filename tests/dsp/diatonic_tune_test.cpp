/*
 * Checks transposition by semitones and by scale steps, first through TDSPDiatonicTune1 with its
 * setters and ProcessValue, then through NoteInKey and ScaleStepOffset alone. Keys are signatures
 * from -7 flats to 7 sharps, with 0 for C major.
 */
#include <gtest/gtest.h>

#include "dsp/diatonic_tune.h"
#include "foundation/music_theory.h"
#include "render_scope.h"

namespace {

struct TuneCase {
    const char* Name;
    float Diatonic, Key, Transpose, Fine, Pitch, Expected;
};

TEST(DiatonicTune, ChromaticAndDiatonicCases)
{
    // From C sharp in C major the first step reaches D and the second E, so 61 becomes 64. A
    // fraction rides along: 60.3 moves as 60 does, by 4, and fine 0.1 gives 64.4.
    const TuneCase cases[] = {
        {"chromatic with fine", 0, 0, 7, 0.25f, 60, 67.25f},
        {"C to E", 1, 0, 2, 0, 60, 64},
        {"E to G", 1, 0, 2, 0, 64, 67},
        {"C sharp to E", 1, 0, 2, 0, 61, 64},
        {"C down to B", 1, 0, -1, 0, 60, 59},
        {"transpose 0.4 rounds to 0", 1, 0, 0.4f, 0, 60, 60},
        {"fraction and fine pass through", 1, 0, 2, 0.1f, 60.3f, 64.4f},
        {"key 9 reads as C sharp major", 1, 9, 1, 0, 61, 63},
        {"key -2.6 is E flat major", 1, -2.6f, 1, 0, 63, 65},
        {"key -2.6: E natural steps to F", 1, -2.6f, 1, 0, 64, 65},
        {"diatonic 0 is chromatic", 0, 0, 2, 0, 60, 62},
        {"diatonic 0.01 is diatonic", 0.01f, 0, 3, 0, 60, 65},
        {"G major: E steps to F sharp", 1, 1, 1, 0, 64, 66},
        {"octave in B major", 1, 5, 7, 0, 59, 71},
    };
    for (const auto& c : cases) {
        TDSPDiatonicTune1 t;
        t.SetDiatonic(c.Diatonic);
        t.SetKey(c.Key);
        t.SetTranspose(c.Transpose);
        t.SetFine(c.Fine);
        float v = c.Pitch;
        tlv_test::RenderScope scope;
        t.ProcessValue(v);
        EXPECT_EQ(scope.Allocations(), 0u);
        EXPECT_NEAR(v, c.Expected, 1e-4f) << c.Name;
    }
}

TEST(DiatonicTune, KeyClampsAndRounds)
{
    TDSPDiatonicTune1 t;
    t.SetKey(9);
    EXPECT_EQ(t.Key, 7);
    // Rounding goes to the nearest key, -3; cutting the fraction off would give -2.
    t.SetKey(-2.6f);
    EXPECT_EQ(t.Key, -3);
    t.SetKey(-40);
    EXPECT_EQ(t.Key, -7);
}

TEST(DiatonicTune, EveryKeyStepLandsInTheKeyAndAnOctaveIsSevenSteps)
{
    // Independent of the walk: the tonic of each signature by the circle of fifths.
    const int tonics[15] = {11, 6, 1, 8, 3, 10, 5, 0, 7, 2, 9, 4, 11, 6, 1};
    for (int key = -7; key <= 7; ++key) {
        // Shifts -7..7 to 0..14: key 0 reads entry 7, which is C, and key 1 reads the next, G.
        const int tonic = tonics[key + 7];
        for (int note = 48; note < 72; ++note) {
            const bool noteInKey = NoteInKey(note, key);
            EXPECT_EQ(noteInKey, NoteInKey(note + 12, key));
            // Seven steps make 12 semitones just from a note in the key. From C sharp in C major
            // the first step is a semitone to D, and the seventh lands on C, 11 up.
            if (noteInKey) {
                EXPECT_EQ(ScaleStepOffset(key, 7, note), 12) << key << " " << note;
            }
            EXPECT_EQ(NoteInKey(tonic + 60, key), true) << key;
            for (int s : {-3, -1, 1, 2, 5}) {
                const int off = ScaleStepOffset(key, s, note);
                EXPECT_TRUE(NoteInKey(note + off, key)) << key << " " << note << " " << s;
                // Notes outside the key are included, so a step up has to move upward even from
                // there.
                EXPECT_EQ(off > 0, s > 0);
            }
        }
    }
}

} // namespace
