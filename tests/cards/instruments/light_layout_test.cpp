/*
 * Checks each parameter descriptor of the four light cards against a table built from index
 * formulas. Expected generates the rows for N oscillators from a base index B, and CheckRows
 * compares them with what the card reports. The literal lists in kLevels then pin where the main
 * blocks start, so a mistake shared by the formulas and the card's Layout would still show. The
 * last test changes programs on the one-oscillator card to see which values stay with the card and
 * which belong to a program.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/light_rig.h"

namespace {

using inst_test::Rig;

// A descriptor as the table of the light cards gives it.
struct Row {
    // Min, Max and Default are in display units, whereas the card stores its default normalized;
    // CheckRows converts between the two.
    int32_t Index;
    std::string Name;
    int16_t Kind;
    int32_t Min, Max, Default;
    bool Random;
    std::string Hint;
};

const char* kSemi = "Number of semi-tones by which to adjust the pitch .";
const char* kCent = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )";
const char* kWave = "Selects which waveform to generate.";

// Every row of a level, generated from the index formulas with base B and N oscillators.
std::vector<Row> Expected(int32_t N, std::string_view Card)
{
    const bool one = N == 1, two = Card == "SPSynth2";
    // The larger cards start after ten framework parameters, the one-oscillator card after four,
    // so its global controls fall on indexes 4 to 9.
    const int32_t B = one ? 4 : 10;
    // Descriptor kind of the pitch and envelope modulation rows; the AMP->LFO rows use 59 at every
    // level.
    const int16_t mod = one ? 34 : 59;
    std::vector<Row> r;
    auto add = [&](int32_t I, std::string Name, int16_t K, int32_t Lo, int32_t Hi, int32_t Def, std::string Hint,
                   bool Random = false) {
        r.push_back({I, std::move(Name), K, Lo, Hi, Def, Random, std::move(Hint)});
    };
    auto d = [](int32_t n) { return std::to_string(n); };
    add(B, "Gain", 8, 0, 1000, one ? 100 : 36, "Master Gain");
    add(B + 1, "Tune", 25, -36, 36, 0, kSemi);
    add(B + 2, "Fine", 26, -100, 100, 0, kCent);
    if (one)
        add(B + 3, "Use first note envelope", 11, 0, 1, 0, "");
    else if (two)
        add(B + 3, "Use 1st Env", 11, 0, 1, 0,
            "If this is on , then a new note on will take the envelope parameters of the longest note on , otherwise "
            "the default envelope for the note will be used . Nice for glide .");
    else
        add(B + 3, "Use note first envelope", 11, 0, 1, 0, "");
    add(B + 4, "Voices", 8, 1, 12, 3, two ? "Number of voices to allocate" : "Number of voices");
    add(B + 5, "Glide Time", 40, 0, 800, 100, "Pitch glide in milliseconds from start of note .");
    add(B + 6, "Pitchbend range", 29, 1, 36, 2, "Pitchbend range in semi-tones . Half up, half down");
    for (int32_t e = 1; e <= 2; ++e) {
        // Four rows per envelope: with B = 10, ENV1 starts at 17 and ENV2 at 21, which leaves B +
        // 15 = 25 for the first oscillator row.
        const int32_t at = B + 7 + 4 * (e - 1);
        add(at, "ENV" + d(e) + " Attack", 8, 0, 8096, 1, "Envelope attack time");
        add(at + 1, "ENV" + d(e) + " Decay", 8, 0, 8096, 256, "Envelope decay time");
        add(at + 2, "ENV" + d(e) + " Sustain", 8, 0, 127, 110, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.");
        add(at + 3, "ENV" + d(e) + " Release", 8, 0, 8096, 512, "Envelope release time");
    }
    for (int32_t k = 1; k <= N; ++k) {
        const std::string o = "OSC" + d(k);
        // Oscillator rows are grouped by control, not by oscillator. With B = 10 and N = 3 the
        // amounts are 25 to 27, the pans 28 to 30 and the waveforms 31 to 33.
        add(B + 15 + (k - 1), o + " Amount", 27, 0, 200, 90, "Oscillator output amplitude", true);
        add(B + 15 + N + (k - 1), o + " Pan", 30, 0, 127, two && k == 2 ? 66 : 64, "Oscillator Panning", true);
        add(B + 15 + 2 * N + (k - 1), o + " Waveform", 12, 0, 127, 6, kWave, true);
        add(B + 15 + 3 * N + (k - 1), o + " Tune", 25, -36, 36, 0, kSemi);
        add(B + 15 + 4 * N + (k - 1), o + " Finetune", 26, -100, 100, two && k == 2 ? 4 : 0, kCent);
        // Names are compared exactly, including their uneven case: oscillator 1 reads "Osc1" on
        // every level, while oscillator 2 reads "Osc2" on SPSynth2 and "OSC2" on the larger cards.
        add(B + 15 + 5 * N + (k - 1), (k == 1 || two ? "Osc" : "OSC") + d(k) + " Tune Diatonic", 11, 0, 1, 0,
            "To tune diatonically , the key signature you want must be active in the song . Use this for instruments "
            "that can stay in key .");
    }
    for (int32_t f = 0; f < 2; ++f) {
        // Each filter takes ten rows after the six oscillator blocks. With B = 10 and N = 2 they
        // start at 37 and 47.
        const int32_t F = B + 15 + 6 * N + 10 * f;
        add(F, "Filter" + d(f + 1), 11, 0, 1, 0, "Turn filter on/off");
        add(F + 1, "Filter Type", 39, 0, 50, 0, "Filter type");
        add(F + 2, "Cutoff", 49, 10, 16384, 4096,
            "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type");
        add(F + 3, "Q", 34, 1, 1000, 1, "Filter Resonance or Q");
        add(F + 4, "Bandwidth", 34, 1, 1000, 1, "Filter Bandwidth - for bandpass and notch filters");
        // The envelope amounts land on F + 5 and F + 6 and the LFO amounts on F + 7 to F + 9,
        // which fills the filter's ten rows without a gap.
        for (int32_t e = 1; e <= 2; ++e)
            add(F + 4 + e, "Cutoff->Env" + d(e), 27, 0, 200, 0, "Amount of envelope level to apply to cutoff");
        for (int32_t j = 1; j <= 3; ++j)
            add(F + 6 + j, "Cutoff->LFO" + d(j), 27, 0, 200, 0, "Amount of LFO level to add to cutoff");
    }
    for (int32_t j = 1; j <= 3; ++j) {
        // The offset 35 is the 15 rows before the oscillators plus 20 for two filters. With B = 4
        // and N = 1 the LFOs start at 45, 49 and 53.
        const int32_t L = B + 35 + 6 * N + 4 * (j - 1);
        add(L, "LFO" + d(j) + " Frequency", 28, -128, 60, -14, "Frequency of the LFO");
        add(L + 1, "LFO" + d(j) + " Waveform", 12, 0, 127, 6, kWave);
        add(L + 2, "LFO" + d(j) + " Amp", 34, 0, 1000, 100, "Amplitude applied to LFO output");
        add(L + 3, "LFO" + d(j) + " Reset", 11, 0, 1, 0, "Reset phase of LFO" + d(j) + " on new note event");
    }
    add(B + 47 + 6 * N, "Shape", 11, 0, 1, 0, "Voice independent shaping");
    add(B + 48 + 6 * N, "Shape Amt", 34, 0, 1000, 500,
        "Shape factor . Meaning is variable between different shape functions");
    add(B + 49 + 6 * N, "Shape Type", 38, 0, 50, 0,
        "Determines the shape function that will be used to shape the signal.");
    add(B + 50 + 6 * N, "Shape Route", 55, 0, 1, 0, "Apply wave shaping before or after filters");
    add(B + 51 + 6 * N, "MODTYPE", 50, 0, 1, 1, "Modulates either pitch or frequency (not linear)");
    // M + 6N is the row right after MODTYPE, so each modulation offset below is a multiple of N
    // counted from M. For N = 2, M is 62 and the first block starts at 74.
    const int32_t M = B + 52;
    for (int32_t k = 1; k <= N; ++k) {
        const std::string o = "OSC" + d(k);
        // The two LFO tables nest in opposite order. PITCH->LFO runs through the oscillators for
        // each LFO, AMP->LFO through the LFOs for each oscillator: for N = 2, OSC2 with LFO1 is 75
        // in the first and 97 in the second.
        for (int32_t j = 1; j <= 3; ++j) {
            add(M + 6 * N + (j - 1) * N + (k - 1), o + " PITCH->LFO" + d(j), mod, 0, 100, 0, "Modulate pitch with LFO");
            add(M + 16 * N + 3 * (k - 1) + (j - 1), o + ".AMP->LFO" + d(j), 59, 0, 200, 0,
                "Amount of LFO to modulate amplitude with.");
        }
        for (int32_t e = 1; e <= 2; ++e) {
            // These blocks sit at 9N and 10N, and the amplitude ones at 19N and 20N. The last row
            // is therefore M + 21N - 1, which for N = 6 is 187, one below the count of 188.
            add(M + (8 + e) * N + (k - 1), o + " PITCH->ENV" + d(e), mod, 0, 200, 0,
                "Pitch to Envelope - Midi note pitch will arrive at sustain");
            add(M + (18 + e) * N + (k - 1), o + "->ENV" + d(e), mod, 0, 200, e == 1 ? 100 : 0,
                "Oscillator amplitude to envelope level");
        }
        add(M + 11 * N + (k - 1), o + ".PATT START", 25, -36, 36, 0, "Pitch adjustment at start of note .");
        add(M + 12 * N + (k - 1), o + ".PATT END", 25, -36, 36, 0, "Pitch Adjustment at end of pitch attack");
        add(M + 13 * N + (k - 1), o + ".PATT TIME", 40, 1, 8192, 100, "Length of Pitch Attack in milliseconds");
        add(M + 14 * N + (k - 1), o + ".PREL END", 25, -36, 36, 0, "Adjust pitch by this amount at note release.");
        add(M + 15 * N + (k - 1), o + ".PREL TIME", 40, 1, 1024, 100, "Length of Pitch Release in milliseconds");
    }
    return r;
}

void CheckRows(TDSPPLuginX& C, const std::vector<Row>& Rows)
{
    for (const Row& r : Rows) {
        SCOPED_TRACE(r.Index);
        const TParamInfo& p = C.ParamInfo(r.Index);
        EXPECT_EQ(p.Name, r.Name);
        // The card keeps at most 96 characters of a hint, so the longer texts in Expected are cut
        // to match.
        EXPECT_EQ(p.Hint, r.Hint.substr(0, 96));
        EXPECT_EQ(p.Kind, r.Kind);
        EXPECT_EQ(p.IntMin, r.Min);
        EXPECT_EQ(p.IntMax, r.Max);
        // Normalizes the default: a tune of 0 in -36 to 36 becomes 0.5, and 3 voices in 1 to 12
        // become 2/11.
        EXPECT_FLOAT_EQ(p.DefaultValue, float(double(r.Default - r.Min) / double(r.Max - r.Min)));
        EXPECT_EQ(p.Randomizable != 0, r.Random);
    }
}

struct Level {
    std::string_view Library, Name;
    int32_t N, Count;
    // The resulting indexes: Amount, Pan, Waveform, Tune, Finetune, Diatonic, Filter1, Filter2, LFO1..3,
    // Shape, MODTYPE, PITCH->LFO, PITCH->ENV1, ->ENV2, PATT START, END, TIME, PREL END, TIME,
    // AMP->LFO, ->ENV1, ->ENV2.
    std::vector<int32_t> Blocks;
};

const Level kLevels[] = {
    {"SPSYNTH1LIB.DLL", "SPSynth1", 1, 77, {19, 20, 21, 22, 23, 24, 25, 35, 45, 49, 53, 57,
                                            61, 62, 65, 66, 67, 68, 69, 70, 71, 72, 75, 76}},
    {"SPSYNTH2LIB.DLL", "SPSynth2", 2, 104, {25, 27, 29, 31, 33, 35, 37, 47, 57, 61, 65,  69,
                                             73, 74, 80, 82, 84, 86, 88, 90, 92, 94, 100, 102}},
    {"SPSYNTH3LIB.DLL", "SPSynth3", 3, 125, {25, 28, 31, 34, 37, 40, 43,  53,  63,  67,  71,  75,
                                             79, 80, 89, 92, 95, 98, 101, 104, 107, 110, 119, 122}},
    {"SPSYNTH6LIB.DLL", "TSPSynth6", 6, 188, {25, 31, 37,  43,  49,  55,  61,  71,  81,  85,  89,  93,
                                              97, 98, 116, 122, 128, 134, 140, 146, 152, 158, 176, 182}},
};

TEST(LightCards, EveryLevelDeclaresItsWholeTable)
{
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.Name);
        Rig<> r(l.Library);
        auto& c = *r.C;
        EXPECT_EQ(c.EffectName, l.Name);
        EXPECT_EQ(c.ParameterCount, l.Count);
        // Indexes run from 0, so the count itself is the first invalid one.
        EXPECT_FALSE(c.ValidParameter(l.Count));
        EXPECT_EQ(c.VendorString, "Brenmoor");
        EXPECT_EQ(c.UniqueID, 0);
        EXPECT_FALSE(c.HasEditor());
        EXPECT_EQ(c.Description.back(), ' ');
        const std::vector<Row> rows = Expected(l.N, l.Name);
        // The generated rows must fill the range from the base to the end: 77 - 4 = 73 for one
        // oscillator, 104 - 10 = 94 for two.
        EXPECT_EQ(int32_t(rows.size()), l.Count - (l.N == 1 ? 4 : 10));
        CheckRows(c, rows);
        // The resulting indexes of the main blocks, by oscillator 1 / LFO 1 of each.
        const auto& L = c.Layout;
        // Must follow the order given at Level::Blocks, as the two lists are compared element by
        // element.
        const std::vector<int32_t> got = {
            L.Amount(0),     L.Pan(0),         L.Waveform(0),    L.OscTune(0),     L.OscFine(0),     L.Diatonic(0),
            L.Filter(0, 0),  L.Filter(1, 0),   L.Lfo(0, 0),      L.Lfo(1, 0),      L.Lfo(2, 0),      L.Shape(),
            L.ModType(),     L.PitchLfo(0, 0), L.PitchEnv(0, 0), L.PitchEnv(0, 1), L.AttackStart(0), L.AttackEnd(0),
            L.AttackTime(0), L.ReleaseEnd(0),  L.ReleaseTime(0), L.AmpLfo(0, 0),   L.OscEnv(0, 0),   L.OscEnv(0, 1)};
        EXPECT_EQ(got, l.Blocks);
        // Framework descriptors: 4 is Bypass except on the one-oscillator card, whose 4..9 stay
        // program-independent.
        EXPECT_EQ(c.ParamInfo(4).Name, l.N == 1 ? "Gain" : "Bypass");
        // Index 10 is the first that belongs to a program: Gain on the larger cards, Pitchbend
        // range on the one-oscillator card.
        for (int32_t i = 4; i <= 10; ++i)
            EXPECT_EQ(c.ParamInfo(i).ProgramIndependent != 0, i < 10) << i;
    }
}

TEST(LightCards, OneOscillatorCardKeepsItsGlobalsAcrossPrograms)
{
    Rig<> r("SPSYNTH1LIB.DLL");
    auto& c = *r.C;
    // Sets Gain, Tune and Glide Time, which lie in the program-independent range 4 to 9.
    c.SetParameter(4, 50);
    c.SetParameter(5, 3);
    c.SetParameter(9, 20);
    c.SetParameter(10, 12); // Pitchbend range: per program
    c.SetProgram(1);
    EXPECT_EQ(c.GetParameterInt(4), 50);
    EXPECT_EQ(c.GetParameterInt(5), 3);
    EXPECT_EQ(c.GetParameterInt(9), 20);
    // Program 1 still has the default range of 2, because the 12 was stored in program 0 and comes
    // back with it below.
    EXPECT_EQ(c.GetParameterInt(10), 2);
    // OutputGain is the Gain parameter over 100 and follows the card-wide value after the program
    // change.
    EXPECT_FLOAT_EQ(c.OutputGain, 0.5f);
    EXPECT_FLOAT_EQ(c.BaseTune, 3.0f);
    c.SetProgram(0);
    EXPECT_EQ(c.GetParameterInt(10), 12);
}

} // namespace
