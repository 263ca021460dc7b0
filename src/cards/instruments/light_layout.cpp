/*
 * Turns the light oscillator cards' parameter indexes into meanings and fills in the descriptors
 * behind them. Both directions rest on one block order: the table is written through LightLayout's
 * index formulas, and Decode undoes those formulas by peeling one block after another off the
 * index. Neither side keeps state, so the result follows from the oscillator count N, the base B
 * and the chosen variant alone. The order or size of a block has to change in the formulas and in
 * Decode together, or a declared parameter would decode as a different field.
 */
#include "cards/instruments/light_layout.h"

#include <string>

#include "plugins/param_info.h"
#include "plugins/param_kind.h"

namespace inst::light {

// Tests the blocks in ascending index order, so each test needs only an upper bound. With N = 2
// and B = 10, index 30 gives r = 20: it passes the limits 7 and 15, stays below 15 + 12 = 27 and
// lands on row 5 / 2 = 2, OscWaveform, oscillator 5 % 2 = 1. Waveform(1) gives 10 + 15 + 4 + 1 =
// 30 back.
LightParam LightLayout::Decode(int32_t Index) const
{
    LightParam p;
    // An index outside the layout leaves p at its defaults, Field None. The check also keeps r
    // from going negative, which the table lookups below depend on.
    if (Index < B || Index >= Count()) return p;
    const int32_t r = Index - B;
    // Fills p and returns a copy. Rows without an oscillator leave Osc at 0, so a 0 there means
    // the first oscillator only when Field is a per-oscillator one.
    auto set = [&](LightField F, int32_t Osc = 0, int32_t Sub = 0, int32_t Flt = 0) {
        p.Field = F;
        p.Osc = Osc;
        p.Sub = Sub;
        p.Filter = Flt;
        return p;
    };
    static constexpr LightField kGlobals[] = {
        LightField::Gain,   LightField::Tune,      LightField::Fine,     LightField::FirstNoteEnvelope,
        LightField::Voices, LightField::GlideTime, LightField::BendRange};
    if (r < 7) return set(kGlobals[r]);
    if (r < 15) {
        static constexpr LightField kStages[] = {LightField::EnvAttack, LightField::EnvDecay, LightField::EnvSustain,
                                                 LightField::EnvRelease};
        // The stage runs fastest: r = 12 gives 5 % 4 = 1, the decay, of envelope 5 / 4 = 1, the
        // second one.
        return set(kStages[(r - 7) % 4], 0, (r - 7) / 4);
    }
    if (r < 15 + 6 * N) {
        static constexpr LightField kOsc[] = {LightField::OscAmount, LightField::OscPan,      LightField::OscWaveform,
                                              LightField::OscTune,   LightField::OscFinetune, LightField::OscDiatonic};
        // Six rows of N entries, the oscillator running fastest. kOsc has to keep the row order of
        // Amount, Pan, Waveform, OscTune, OscFine and Diatonic.
        return set(kOsc[(r - 15) / N], (r - 15) % N);
    }
    const int32_t f = r - 15 - 6 * N; // 0 .. 36: the filters, LFOs, shaper and modulation type
    if (f < 20) {
        static constexpr LightField kFilter[] = {
            LightField::FilterOn,        LightField::FilterType, LightField::FilterCutoff, LightField::FilterQ,
            LightField::FilterBandwidth, LightField::FilterEnv,  LightField::FilterEnv,    LightField::FilterLfo,
            LightField::FilterLfo,       LightField::FilterLfo};
        // FilterEnv fills offsets 5 and 6 and FilterLfo 7 to 9, so Sub has to tell the repeated
        // entries apart: f = 18 is o = 8, the second LFO (Sub 1) of filter 18 / 10 = 1.
        const int32_t o = f % 10;
        return set(kFilter[o], 0, o < 5 ? 0 : o < 7 ? o - 5 : o - 7, f / 10);
    }
    if (f < 32) {
        static constexpr LightField kLfo[] = {LightField::LfoFrequency, LightField::LfoWaveform, LightField::LfoAmp,
                                              LightField::LfoReset};
        return set(kLfo[(f - 20) % 4], 0, (f - 20) / 4);
    }
    if (f < 37) {
        static constexpr LightField kShape[] = {LightField::ShapeOn, LightField::ShapeAmount, LightField::ShapeType,
                                                LightField::ShapeRoute, LightField::ModType};
        return set(kShape[f - 32]);
    }
    // m is 0 right behind the modulation type, as f = 37 is r = 52 + 6 N. The blocks from here on
    // have sizes that are multiples of N, so m % N gives the oscillator of an oscillator-fastest
    // row without first subtracting the row's start.
    const int32_t m = r - 52 - 6 * N; // 0 .. 15 N - 1
    if (m < 3 * N) return set(LightField::PitchLfo, m % N, m / N);
    if (m < 5 * N) return set(LightField::PitchEnv, m % N, (m - 3 * N) / N);
    static constexpr LightField kRamps[] = {LightField::AttackStart, LightField::AttackEnd, LightField::AttackTime,
                                            LightField::ReleaseEnd, LightField::ReleaseTime};
    if (m < 10 * N) return set(kRamps[(m - 5 * N) / N], m % N);
    // Here the LFO runs fastest, hence the division by 3 and not by N. With N = 2, m = 23 leaves
    // 3: second oscillator (3 / 3 = 1), first LFO (3 % 3 = 0). Decoding it like the pitch LFOs
    // would mix up the pairs once N is above 1.
    if (m < 13 * N) return set(LightField::AmpLfo, (m - 10 * N) / 3, (m - 10 * N) % 3);
    return set(LightField::OscEnv, m % N, (m - 13 * N) / N);
}

namespace {

constexpr const char* kSemitoneHint = "Number of semi-tones by which to adjust the pitch .";
constexpr const char* kCentHint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )";
constexpr const char* kWaveHint = "Selects which waveform to generate.";

std::string Digit(const char* Before, int32_t N, const char* After = "")
{
    return std::string(Before) + std::to_string(N) + After;
}

} // namespace

// Each entry is placed by its formula, so the calls need not follow index order. Entries below B
// are left untouched.
void DeclareLightTable(std::vector<TParamInfo>& Items, TableVariant V)
{
    const LightLayout L = LayoutOf(V);
    // All or nothing: a vector too short for the whole table (77 entries for Synth1, 104 for
    // Synth2) gets no declaration at all. Past this line the indexes fit, which decl relies on, as
    // it does not check them.
    if (int32_t(Items.size()) < L.Count()) return;
    const bool one = V == TableVariant::Synth1;
    // Applies to the pitch-LFO, pitch-envelope and oscillator-envelope amounts. The amplitude-LFO
    // amounts are Ratio on every variant.
    const ParamKind modKind = one ? ParamKind::RangePercent : ParamKind::Ratio;
    // Takes minimum, maximum, default, while InitParamInfo wants random, default, minimum,
    // maximum. They are all integers, so a mixed-up order would still compile.
    auto decl = [&](int32_t Index, ParamKind Kind, const std::string& Name, int32_t Min, int32_t Max, int32_t Default,
                    const std::string& Hint, uint8_t Random = 0) {
        InitParamInfo(Kind, Items[size_t(Index)], Name, Random, Default, Min, Max, Hint);
    };

    const int32_t B = L.B;
    decl(B, ParamKind::Number, "Gain", 0, 1000, one ? 100 : 36, "Master Gain");
    decl(B + 1, ParamKind::Decimal, "Tune", -36, 36, 0, kSemitoneHint);
    decl(B + 2, ParamKind::Cents, "Fine", -100, 100, 0, kCentHint);
    // Only the wording depends on the card here; index, kind, range and default are the same in
    // each case.
    switch (V) {
    case TableVariant::Synth1:
        decl(B + 3, ParamKind::OffOn, "Use first note envelope", 0, 1, 0, "");
        break;
    case TableVariant::Synth2:
        decl(B + 3, ParamKind::OffOn, "Use 1st Env", 0, 1, 0,
             "If this is on , then a new note on will take the envelope parameters of the longest note on , "
             "otherwise the default envelope for the note will be used . Nice for glide .");
        break;
    default:
        decl(B + 3, ParamKind::OffOn, "Use note first envelope", 0, 1, 0, "");
        break;
    }
    decl(B + 4, ParamKind::Number, "Voices", 1, 12, 3,
         V == TableVariant::Synth2 ? "Number of voices to allocate" : "Number of voices");
    decl(B + 5, ParamKind::Milliseconds, "Glide Time", 0, 800, 100, "Pitch glide in milliseconds from start of note .");
    decl(B + 6, ParamKind::BendRange, "Pitchbend range", 1, 36, 2,
         "Pitchbend range in semi-tones . Half up, half down");

    static constexpr const char* kStageNames[] = {" Attack", " Decay", " Sustain", " Release"};
    static constexpr const char* kStageHints[] = {"Envelope attack time", "Envelope decay time",
                                                  "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.",
                                                  "Envelope release time"};
    static constexpr int32_t kStageDefaults[] = {1, 256, 110, 512};
    // Sustain is a level and ends at 127, the other three stages at 8096. The inner index s must
    // match the stage order that Env() and Decode use.
    for (int32_t e = 0; e < 2; ++e)
        for (int32_t s = 0; s < 4; ++s)
            decl(L.Env(e, s), ParamKind::Number, Digit("ENV", e + 1, kStageNames[s]), 0, s == 2 ? 127 : 8096,
                 kStageDefaults[s], kStageHints[s]);

    for (int32_t k = 0; k < L.N; ++k) {
        const int32_t n = k + 1;
        // The second oscillator of Synth2 starts slightly apart from the first: pan 66 against 64,
        // and 4 cents sharp.
        const bool second2 = V == TableVariant::Synth2 && k == 1;
        decl(L.Amount(k), ParamKind::HalfRangePercent, Digit("OSC", n, " Amount"), 0, 200, 90,
             "Oscillator output amplitude", 1);
        decl(L.Pan(k), ParamKind::Pan7, Digit("OSC", n, " Pan"), 0, 127, second2 ? 66 : 64, "Oscillator Panning", 1);
        decl(L.Waveform(k), ParamKind::Waveform, Digit("OSC", n, " Waveform"), 0, 127, 6, kWaveHint, 1);
        decl(L.OscTune(k), ParamKind::Decimal, Digit("OSC", n, " Tune"), -36, 36, 0, kSemitoneHint);
        decl(L.OscFine(k), ParamKind::Cents, Digit("OSC", n, " Finetune"), -100, 100, second2 ? 4 : 0, kCentHint);
        const bool lower = k == 0 || V == TableVariant::Synth2;
        decl(L.Diatonic(k), ParamKind::OffOn, Digit(lower ? "Osc" : "OSC", n, " Tune Diatonic"), 0, 1, 0,
             "To tune diatonically , the key signature you want must be active in the song . Use this for "
             "instruments that can stay in key .");
    }

    for (int32_t f = 0; f < 2; ++f) {
        decl(L.Filter(f, 0), ParamKind::OffOn, Digit("Filter", f + 1), 0, 1, 0, "Turn filter on/off");
        // Type, cutoff, Q and bandwidth carry the same name for both filters, so a name does not
        // identify a parameter in this table; its index does.
        decl(L.Filter(f, 1), ParamKind::FilterType, "Filter Type", 0, 50, 0, "Filter type");
        decl(L.Filter(f, 2), ParamKind::KiloHertz, "Cutoff", 10, 16384, 4096,
             "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type");
        decl(L.Filter(f, 3), ParamKind::RangePercent, "Q", 1, 1000, 1, "Filter Resonance or Q");
        decl(L.Filter(f, 4), ParamKind::RangePercent, "Bandwidth", 1, 1000, 1,
             "Filter Bandwidth - for bandpass and notch filters");
        for (int32_t e = 0; e < 2; ++e)
            decl(L.Filter(f, 5 + e), ParamKind::HalfRangePercent, Digit("Cutoff->Env", e + 1), 0, 200, 0,
                 "Amount of envelope level to apply to cutoff");
        for (int32_t j = 0; j < 3; ++j)
            decl(L.Filter(f, 7 + j), ParamKind::HalfRangePercent, Digit("Cutoff->LFO", j + 1), 0, 200, 0,
                 "Amount of LFO level to add to cutoff");
    }

    for (int32_t j = 0; j < 3; ++j) {
        decl(L.Lfo(j, 0), ParamKind::NoteFrequency, Digit("LFO", j + 1, " Frequency"), -128, 60, -14,
             "Frequency of the LFO");
        decl(L.Lfo(j, 1), ParamKind::Waveform, Digit("LFO", j + 1, " Waveform"), 0, 127, 6, kWaveHint);
        decl(L.Lfo(j, 2), ParamKind::RangePercent, Digit("LFO", j + 1, " Amp"), 0, 1000, 100,
             "Amplitude applied to LFO output");
        decl(L.Lfo(j, 3), ParamKind::OffOn, Digit("LFO", j + 1, " Reset"), 0, 1, 0,
             Digit("Reset phase of LFO", j + 1, " on new note event"));
    }

    // The four shape entries are consecutive and ModType() follows as Shape() + 4, matching f = 32
    // to 36 in Decode.
    const int32_t s = L.Shape();
    decl(s, ParamKind::OffOn, "Shape", 0, 1, 0, "Voice independent shaping");
    decl(s + 1, ParamKind::RangePercent, "Shape Amt", 0, 1000, 500,
         "Shape factor . Meaning is variable between different shape functions");
    decl(s + 2, ParamKind::ShaperType, "Shape Type", 0, 50, 0,
         "Determines the shape function that will be used to shape the signal.");
    decl(s + 3, ParamKind::FilterPosition, "Shape Route", 0, 1, 0, "Apply wave shaping before or after filters");
    decl(L.ModType(), ParamKind::FreqOrPitch, "MODTYPE", 0, 1, 1, "Modulates either pitch or frequency (not linear)");

    for (int32_t k = 0; k < L.N; ++k) {
        const std::string osc = Digit("OSC", k + 1);
        // PitchLfo and AmpLfo take the same arguments but step differently: with N = 2, going from
        // j = 0 to j = 1 adds 2 to the first index and 1 to the second.
        for (int32_t j = 0; j < 3; ++j) {
            decl(L.PitchLfo(k, j), modKind, osc + Digit(" PITCH->LFO", j + 1), 0, 100, 0, "Modulate pitch with LFO");
            decl(L.AmpLfo(k, j), ParamKind::Ratio, osc + Digit(".AMP->LFO", j + 1), 0, 200, 0,
                 "Amount of LFO to modulate amplitude with.");
        }
        for (int32_t e = 0; e < 2; ++e) {
            decl(L.PitchEnv(k, e), modKind, osc + Digit(" PITCH->ENV", e + 1), 0, 200, 0,
                 "Pitch to Envelope - Midi note pitch will arrive at sustain");
            // By default the first envelope shapes the oscillator's amplitude at 100 and the
            // second adds nothing.
            decl(L.OscEnv(k, e), modKind, osc + Digit("->ENV", e + 1), 0, 200, e == 0 ? 100 : 0,
                 "Oscillator amplitude to envelope level");
        }
        decl(L.AttackStart(k), ParamKind::Decimal, osc + ".PATT START", -36, 36, 0,
             "Pitch adjustment at start of note .");
        decl(L.AttackEnd(k), ParamKind::Decimal, osc + ".PATT END", -36, 36, 0,
             "Pitch Adjustment at end of pitch attack");
        decl(L.AttackTime(k), ParamKind::Milliseconds, osc + ".PATT TIME", 1, 8192, 100,
             "Length of Pitch Attack in milliseconds");
        decl(L.ReleaseEnd(k), ParamKind::Decimal, osc + ".PREL END", -36, 36, 0,
             "Adjust pitch by this amount at note release.");
        decl(L.ReleaseTime(k), ParamKind::Milliseconds, osc + ".PREL TIME", 1, 1024, 100,
             "Length of Pitch Release in milliseconds");
    }
}

} // namespace inst::light
