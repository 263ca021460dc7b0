#pragma once

// The parameter layout of the light oscillator cards. Programs, banks and songs keep values by
// index, so these formulas are a stored format: N oscillators from base B (4 on the
// one-oscillator card, 10 on the others), 52 + 21 N indexes in all. The pitch-LFO block runs
// LFO-major, the amplitude-LFO block oscillator-major.

#include <cstdint>
#include <vector>

struct TParamInfo;

namespace inst::light {

// Which card's spelling of the shared table.
enum class TableVariant : uint8_t { Synth1, Synth2, Synth3, Synth6 };

// What a parameter index of a level's table stands for. Osc, Lfo, Env and Filter are 0-based.
enum class LightField : uint8_t {
    None,
    Gain,
    Tune,
    Fine,
    FirstNoteEnvelope,
    Voices,
    GlideTime,
    BendRange,
    EnvAttack,
    EnvDecay,
    EnvSustain,
    EnvRelease,
    OscAmount,
    OscPan,
    OscWaveform,
    OscTune,
    OscFinetune,
    OscDiatonic,
    FilterOn,
    FilterType,
    FilterCutoff,
    FilterQ,
    FilterBandwidth,
    FilterEnv,
    FilterLfo,
    LfoFrequency,
    LfoWaveform,
    LfoAmp,
    LfoReset,
    ShapeOn,
    ShapeAmount,
    ShapeType,
    ShapeRoute,
    ModType,
    PitchLfo,
    PitchEnv,
    AttackStart,
    AttackEnd,
    AttackTime,
    ReleaseEnd,
    ReleaseTime,
    AmpLfo,
    OscEnv,
};

struct LightParam {
    LightField Field = LightField::None;
    int32_t Osc = 0;
    int32_t Sub = 0; // the LFO or envelope of a per-oscillator row, the envelope of a filter row
    int32_t Filter = 0;
};

struct LightLayout {
    int32_t N = 1;
    int32_t B = 4;

    constexpr int32_t Count() const { return B + 52 + 21 * N; }
    constexpr int32_t Gain() const { return B; }
    constexpr int32_t Voices() const { return B + 4; }
    constexpr int32_t Env(int32_t E, int32_t Stage) const { return B + 7 + 4 * E + Stage; }
    constexpr int32_t Amount(int32_t K) const { return B + 15 + K; }
    constexpr int32_t Pan(int32_t K) const { return B + 15 + N + K; }
    constexpr int32_t Waveform(int32_t K) const { return B + 15 + 2 * N + K; }
    constexpr int32_t OscTune(int32_t K) const { return B + 15 + 3 * N + K; }
    constexpr int32_t OscFine(int32_t K) const { return B + 15 + 4 * N + K; }
    constexpr int32_t Diatonic(int32_t K) const { return B + 15 + 5 * N + K; }
    // Offsets 0 on, 1 type, 2 cutoff, 3 Q, 4 bandwidth, 5..6 envelopes, 7..9 LFOs.
    constexpr int32_t Filter(int32_t F, int32_t Offset) const { return B + 15 + 6 * N + 10 * F + Offset; }
    // Offsets 0 frequency, 1 waveform, 2 amp, 3 reset.
    constexpr int32_t Lfo(int32_t J, int32_t Offset) const { return B + 35 + 6 * N + 4 * J + Offset; }
    constexpr int32_t Shape() const { return B + 47 + 6 * N; }
    constexpr int32_t ModType() const { return B + 51 + 6 * N; }
    constexpr int32_t PitchLfo(int32_t K, int32_t J) const { return B + 52 + 6 * N + J * N + K; }
    constexpr int32_t PitchEnv(int32_t K, int32_t E) const { return B + 52 + 9 * N + E * N + K; }
    constexpr int32_t AttackStart(int32_t K) const { return B + 52 + 11 * N + K; }
    constexpr int32_t AttackEnd(int32_t K) const { return B + 52 + 12 * N + K; }
    constexpr int32_t AttackTime(int32_t K) const { return B + 52 + 13 * N + K; }
    constexpr int32_t ReleaseEnd(int32_t K) const { return B + 52 + 14 * N + K; }
    constexpr int32_t ReleaseTime(int32_t K) const { return B + 52 + 15 * N + K; }
    constexpr int32_t AmpLfo(int32_t K, int32_t J) const { return B + 52 + 16 * N + 3 * K + J; }
    constexpr int32_t OscEnv(int32_t K, int32_t E) const { return B + 52 + 19 * N + E * N + K; }

    // What Index means on this layout; Field None outside B .. Count - 1.
    LightParam Decode(int32_t Index) const;
};

constexpr LightLayout LayoutOf(TableVariant V)
{
    switch (V) {
    case TableVariant::Synth1:
        return {1, 4};
    case TableVariant::Synth2:
        return {2, 10};
    case TableVariant::Synth3:
        return {3, 10};
    case TableVariant::Synth6:
        break;
    }
    return {6, 10};
}

// Declares the whole table of a level into the card's descriptors (indexes B .. Count - 1).
void DeclareLightTable(std::vector<TParamInfo>& Items, TableVariant V);

} // namespace inst::light
