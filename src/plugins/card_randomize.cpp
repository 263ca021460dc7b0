// The instrument cards' randomize operations: one oscillator, one envelope, one eight-stage
// envelope block, each drawing from a source so that a run can be repeated.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "foundation/conversions.h"
#include "plugins/dsp_plugin_x.h"

namespace {

// Every value comes from one Mersenne Twister. The distribution is built afresh for each draw and
// keeps nothing, so the generator's state alone decides what comes next, and seeding it is enough
// to repeat a run.
class MersenneSource : public TRandomSource {
public:
    float Real() override
    {
        // Float rounding can make a double just below 1 into 1.0f; keep the interval half-open.
        const float r = float(std::uniform_real_distribution<double>(0.0, 1.0)(Generator));
        return r < 1.0f ? r : std::nextafter(1.0f, 0.0f);
    }
    std::mt19937 Generator;
};

MersenneSource& ProcessSource()
{
    // Built on the first call and shared by all later ones, so the draws of one operation move the
    // sequence the next one sees. Until it is seeded, the generator starts from the standard's
    // fixed default seed.
    static MersenneSource source;
    return source;
}

// Spends one draw whatever Chance is. With Real() in [0, 1), a Chance of 1 passes every time and,
// because the comparison is strict, a Chance of 0 never does.
bool Passes(TRandomSource& Source, float Chance) { return Source.Real() < Chance; }

float Between(TRandomSource& Source, float Lo, float Hi) { return Lo + Source.Real() * (Hi - Lo); }

// An inclusive range of waves.
int32_t WaveIn(TRandomSource& Source, int32_t Lo, int32_t Hi) { return Lo + Source.Pick(Hi - Lo + 1); }

struct WavePick {
    int32_t Wave;
    int32_t Bank;
};

// The wave and bank a sound category stands for; Variety is the chance of its alternative ranges.
WavePick CategoryWave(TRandomSource& Source, int32_t Category, float Variety)
{
    // The draw happens only when this is called, and a Pick after && only when it passes. With
    // Variety 0.5, category 1 leaves its main range with chance 0.5 * 1/3, about 0.17.
    const auto varied = [&] { return Source.Real() < Variety; };
    switch (Category) {
    case 0: {
        const int32_t bank = Source.Pick(3);
        static constexpr std::array<int32_t, 3> last{109, 122, 110};
        return {WaveIn(Source, 0, last[size_t(bank)]), bank};
    }
    case 1:
        if (varied() && Source.Pick(3) == 2) return {WaveIn(Source, 81, 90), 1};
        return {WaveIn(Source, 0, 9), 1};
    case 2:
        if (varied()) {
            // Picks 0 and 5 fall out to the main range below, so even with Variety 1 a third of
            // the results stay in waves 19 to 38.
            switch (Source.Pick(6)) {
            case 1:
                return {WaveIn(Source, 41, 60), 1};
            case 2:
                return {WaveIn(Source, 81, 90), 1};
            case 3:
                return {WaveIn(Source, 10, 18), 1};
            case 4:
                return {WaveIn(Source, 0, 9), 1};
            default:
                break;
            }
        }
        return {WaveIn(Source, 19, 38), 1};
    case 3:
        if (varied() && Source.Pick(6) == 2) return {WaveIn(Source, 19, 30), 1};
        return {WaveIn(Source, 11, 17), 2};
    case 5:
        return {WaveIn(Source, 41, 60), 1};
    case 6:
        return {WaveIn(Source, 0, 94), 3};
    case 7:
        return {WaveIn(Source, 0, 43), 4};
    case 8:
        return {WaveIn(Source, 91, 114), 1};
    case 9:
        if (varied()) {
            switch (Source.Pick(6)) {
            case 1:
                return {WaveIn(Source, 41, 60), 1};
            case 2:
                return {WaveIn(Source, 19, 38), 1};
            case 3:
                return {WaveIn(Source, 0, 9), 1};
            default:
                break;
            }
        }
        return {WaveIn(Source, 10, 18), 1};
    case 10:
        if (varied() && Source.Pick(6) == 2) return {WaveIn(Source, 39, 40), 1};
        return {WaveIn(Source, 61, 73), 1};
    case 11:
        if (Source.Real() < 0.5f) return {WaveIn(Source, 19, 38), 1};
        return {WaveIn(Source, 0, 99), 0};
    case 12: {
        static constexpr std::array<int32_t, 17> fmod{6, 36, 30, 3, 7, 8, 9, 10, 11, 12, 4, 33, 34, 35, 37, 46, 47};
        // Picks 17 to 23 lie past the table and give wave 6, as entry 0 does, so 6 comes up 8
        // times in 24 and each other entry once.
        const int32_t i = Source.Pick(24);
        return {i < int32_t(fmod.size()) ? fmod[size_t(i)] : 6, 0};
    }
    case 13: {
        static constexpr std::array<int32_t, 6> fmod2{6, 3, 33, 34, 35, 37};
        const int32_t i = Source.Pick(9);
        return {i < int32_t(fmod2.size()) ? fmod2[size_t(i)] : 6, 0};
    }
    case 14: {
        const int32_t i = Source.Pick(4);
        return {i == 1 ? 3 : i == 2 ? 30 : 6, 0};
    }
    case 18:
        return {WaveIn(Source, 23, 34), 2};
    case 19:
        return {WaveIn(Source, 45, 78), 2};
    case 20:
        return {WaveIn(Source, 79, 111), 2};
    case 21:
        return {WaveIn(Source, 115, 124), 1};
    // Categories without a case, such as 4 or 15, land here: a wave from 0 to 119 in bank 0, 1 or
    // 2.
    default: {
        const int32_t wave = Source.Pick(120);
        return {wave, Source.Pick(3)};
    }
    }
}

// Semitones of the coarse tuning by menu command.
float CoarseSemitones(TRandomSource& Source, int32_t Command)
{
    switch (Command) {
    case 29:
    case 32: {
        static constexpr std::array<int32_t, 7> steps{0, -12, -5, 7, 12, 19, 24};
        // Only 7 of the 12 outcomes have an entry and the rest give 0. Together with entry 0 that
        // makes half of the draws 0, and each other step has 1 chance in 12.
        const int32_t i = Source.Pick(12);
        return float(i < int32_t(steps.size()) ? steps[size_t(i)] : 0);
    }
    case 30:
    case 33:
        // Rounded to whole semitones. The end values -24 and 24 come up about half as often as the
        // others, since only half a step rounds to each.
        return std::nearbyint(Between(Source, -24.0f, 24.0f));
    case 31: {
        const int32_t i = Source.Pick(7);
        return i == 1 ? 12.0f : i == 2 ? -12.0f : i == 3 ? 24.0f : 0.0f;
    }
    default: {
        const int32_t i = Source.Pick(12);
        return i == 1 ? 12.0f : i == 2 ? -12.0f : 0.0f;
    }
    }
}

struct Range {
    float Lo;
    float Hi;
};

// Normalized ranges, each centred on 0.5. Command 29 spends a draw of its own to choose between
// two widths; the other commands draw nothing here.
Range FineRange(TRandomSource& Source, int32_t Command)
{
    switch (Command) {
    case 29:
        return Source.Real() < 0.6f ? Range{0.43f, 0.57f} : Range{0.36f, 0.64f};
    case 30:
    case 37:
        return {0.01f, 0.99f};
    case 35:
        return {0.36f, 0.64f};
    case 36:
        return {0.2f, 0.8f};
    default:
        return {0.45f, 0.55f};
    }
}

} // namespace

int32_t TRandomSource::Pick(int32_t n)
{
    // A count below 1 gives 0 without spending a draw. Otherwise the draw is scaled and truncated:
    // 0.99 with n 3 gives 2.97, so 2. The clamp keeps the result a valid index even if a source
    // returns exactly 1.
    if (n < 1) return 0;
    return std::clamp(int32_t(Real() * float(n)), 0, n - 1);
}

namespace cards {
TRandomSource& ProcessRandom() { return ProcessSource(); }
void SeedProcessRandom(uint32_t Seed) { ProcessSource().Generator.seed(Seed); }
} // namespace cards

// Each part has its own chance, and a negative index means that parameter is left out. Passes
// stands before the index test, so a left-out parameter still spends its chance draw; swapping the
// two would change the later values of a seeded run.
void TDSPPLuginX::RandomizeOscillator(int32_t Amp, int32_t Pan, int32_t Wave, int32_t WaveBank, int32_t Coarse,
                                      int32_t Fine, const TRandomizeSettings& Settings, TRandomSource& Source)
{
    if (Settings.OscCategory == -1) return;
    if (Passes(Source, Settings.AmpChance) && Amp >= 0) SetParameter(Amp, Between(Source, 750.0f, 1020.0f));
    if (Passes(Source, Settings.PanChance) && Pan >= 0) {
        const bool wide = Settings.Command == 41 || Settings.Command == 42;
        SetParameterNormalized(Pan, wide ? Between(Source, 0.2f, 0.8f) : Between(Source, 0.4f, 0.6f));
    }
    if (Passes(Source, Settings.WaveChance)) {
        // A given bank comes first, with the given wave or else a random one from 0 to 119. A
        // given wave alone goes with bank 0. The category chooses only when neither is given.
        if (WaveBank >= 0 && Settings.GivenWaveBank >= 0) {
            SetParameter(WaveBank, float(Settings.GivenWaveBank));
            if (Wave >= 0) SetParameter(Wave, float(Settings.GivenWave >= 0 ? Settings.GivenWave : Source.Pick(120)));
        } else if (Wave >= 0 && Settings.GivenWave >= 0) {
            SetParameter(Wave, float(Settings.GivenWave));
            if (WaveBank >= 0) SetParameter(WaveBank, 0.0f);
        } else if (Wave >= 0 && WaveBank >= 0) {
            const WavePick p = CategoryWave(Source, Settings.OscCategory, Settings.Variety);
            SetParameter(Wave, float(p.Wave));
            SetParameter(WaveBank, float(p.Bank));
        } else {
            if (Wave >= 0) SetParameter(Wave, Source.Real() * 120.0f);
            if (WaveBank >= 0) SetParameter(WaveBank, Source.Real() * 3.0f);
        }
    }
    if (Passes(Source, Settings.CoarseChance) && Coarse >= 0)
        SetParameter(Coarse, CoarseSemitones(Source, Settings.Command));
    if (Passes(Source, Settings.FineChance) && Fine >= 0) {
        const Range r = FineRange(Source, Settings.Command);
        SetParameterNormalized(Fine, Between(Source, r.Lo, r.Hi));
    }
}

void TDSPPLuginX::RandomizeEnvelope(int32_t Attack, int32_t Decay, int32_t Sustain, int32_t Release,
                                    const TRandomizeSettings& Settings, TRandomSource& Source)
{
    const int32_t kind = Settings.EnvelopeKind;
    if (kind == -1) return;
    // Normalized ranges in the same order as index below. Kind 0 keeps sustain at 0.8 or above and
    // kind 3 at 0.3 or below; a kind without a set of its own, such as 2, takes the last one.
    const std::array<Range, 4> ranges =
        kind == 0   ? std::array<Range, 4>{{{0.001f, 0.055f}, {0.3f, 0.55f}, {0.8f, 1.0f}, {0.25f, 0.55f}}}
        : kind == 1 ? std::array<Range, 4>{{{0.001f, 0.15f}, {0.3f, 0.55f}, {0.1f, 1.0f}, {0.3f, 0.75f}}}
        : kind == 3 ? std::array<Range, 4>{{{0.001f, 0.15f}, {0.2f, 0.75f}, {0.1f, 0.3f}, {0.25f, 0.55f}}}
                    : std::array<Range, 4>{{{0.001f, 0.15f}, {0.3f, 0.55f}, {0.1f, 1.0f}, {0.25f, 0.55f}}};
    const std::array<int32_t, 4> index{Attack, Decay, Sustain, Release};
    for (size_t i = 0; i < index.size(); ++i)
        if (index[i] >= 0) SetParameterNormalized(index[i], Between(Source, ranges[i].Lo, ranges[i].Hi));
}

void TDSPPLuginX::RandomizeModulator(int32_t First, const TRandomizeSettings& Settings, TRandomSource& Source)
{
    if (Settings.ModulatorMode == -1 || First < 0) return;
    const int32_t mode = Settings.ModulatorMode == 1 || Settings.ModulatorMode == 2 ? Settings.ModulatorMode : 0;
    // Per stage: millisecond ranges for short, medium, long; the sustain (stage 6) is a level.
    struct Stage {
        std::array<Range, 3> Ms;
        // The setting that holds the stage's chance; null means the stage is drawn every time.
        const float TRandomizeSettings::*Chance;
    };
    static const std::array<Stage, 8> stages{{
        {{{{0, 128}, {0, 512}, {0, 3276.8f}}}, &TRandomizeSettings::ModulatorDelayChance},
        {{{{1, 128}, {128, 512}, {409.6f, 4096}}}, nullptr},
        {{{{0, 64}, {0, 512}, {0, 2048}}}, nullptr},
        {{{{0, 128}, {0, 512}, {0, 4096}}}, &TRandomizeSettings::SecondDecayChance},
        {{{{0, 128}, {0, 512}, {0, 4096}}}, &TRandomizeSettings::SecondAttackChance},
        {{{{32, 512}, {102.4f, 2048}, {512, 4096}}}, nullptr},
        {{{{0.8f, 1}, {0.2f, 1}, {0.001f, 1}}}, nullptr},
        {{{{64, 128}, {256, 512}, {1024, 4096}}}, nullptr},
    }};
    // Stage i writes parameter First + i, so the eight parameters must lie together in this order.
    // With First 40 and mode 1, stage 1 puts 128 to 512 ms into parameter 41.
    for (int32_t i = 0; i < int32_t(stages.size()); ++i) {
        const Stage& s = stages[size_t(i)];
        const Range r = s.Ms[size_t(mode)];
        if (i == 6) {
            SetParameterNormalized(First + i, Between(Source, r.Lo, r.Hi));
            continue;
        }
        // A failed chance still writes the stage, as 0 ms, so the earlier value does not survive;
        // only the range draw is skipped.
        const bool on = !s.Chance || Passes(Source, Settings.*s.Chance);
        SetParameter(First + i, MsToTimecents(on ? Between(Source, r.Lo, r.Hi) : 0.0f));
    }
}
