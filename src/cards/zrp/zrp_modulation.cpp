#include "cards/zrp/zrp_modulation.h"

#include <algorithm>
#include <cmath>

#include "foundation/midi_utils.h"

namespace zrp {

namespace {

// Tables of the MIDI toolbox by number: bipolar and linear velocity, bipolar and linear key,
// octave, linear octave, four note cycles, their bipolar forms, key mod 12 and key mod 24.
float Table(int32_t T, int32_t Index) { return MidiValueTables[size_t(T)][size_t(std::clamp(Index, 0, 127))]; }

// The card base's derived entries: modulation wheel, breath, foot, portamento time, data entry,
// volume, balance, pan, expression, effect 1 and effect 2.
constexpr std::array<uint8_t, 11> kDerived = {135, 136, 137, 138, 139, 140, 141, 144, 145, 146, 147};
constexpr std::array<uint8_t, 23> kPlain = {16, 17, 18, 19, 70, 71, 72, 73, 74, 75, 76, 77,
                                            78, 79, 80, 81, 82, 83, 91, 92, 93, 94, 95};
constexpr int32_t kChannelPressure = 128, kPitchBend = 130;

// The engine's sources that are worked out from the note or drawn (the rest are runs of lists).
enum EngineSource : int32_t {
    kSrcKey = 1,
    kSrcKeyLinear = 2,
    kSrcVelocity = 3,
    kSrcVelocityLinear = 4,
    kSrcPortaKey = 5,
    kSrcPortaKeyLinear = 6,
    kSrcPortaVelocity = 7,
    kSrcPortaVelocityLinear = 8,
    kSrcKeyMod12 = 17,
    kSrcKeyMod24 = 18,
    kSrcOctave = 19,
    kSrcOctaveLinear = 20,
    kSrcRandom = 58,
    kSrcRandomLinear = 59,
};

// Matrix 1's own sources after its LFOs and sequencer steps.
enum Matrix1Source : int32_t { kM1Env1 = 12, kM1Env2 = 13, kM1Key = 14, kM1Random = 15 };

} // namespace

float GlidingKey(float Previous, float Key, float Clock, float Length)
{
    if (Length <= 0.0f || Clock >= Length) return Key;
    return Previous + (Key - Previous) * Clock / Length;
}

float Sources::Random()
{
    // xorshift: the same sequence on every run of a card.
    Seed ^= Seed << 13;
    Seed ^= Seed >> 17;
    Seed ^= Seed << 5;
    return float(Seed >> 8) * (1.0f / 16777216.0f);
}

float Sources::Value(int32_t N, const VoiceInput& V)
{
    if (N < 1 || N > kEngineSourceCount) return 0.0f;
    switch (N) {
    case kSrcKey:
        return Table(2, V.Key);
    case kSrcKeyLinear:
        return Table(3, V.Key);
    case kSrcVelocity:
        return Table(0, V.Velocity);
    case kSrcVelocityLinear:
        return Table(1, V.Velocity);
    case kSrcPortaKey:
        return (V.PortaKey - 60.0f) / 60.0f;
    case kSrcPortaKeyLinear:
        return V.PortaKey / 120.0f;
    case kSrcPortaVelocity:
        return (V.PortaVelocity - 64.0f) / 64.0f;
    case kSrcPortaVelocityLinear:
        return V.PortaVelocity / 127.0f;
    case kSrcKeyMod12:
        return Table(14, V.Key);
    case kSrcKeyMod24:
        return Table(15, V.Key);
    case kSrcOctave:
        return Table(4, V.Key);
    case kSrcOctaveLinear:
        return Table(5, V.Key);
    case kSrcRandom:
        return 2.0f * Random() - 1.0f;
    case kSrcRandomLinear:
        return Random();
    default:
        break;
    }
    if (N <= 16) return Table(6 + (N - 9), V.Key); // the note cycles and their bipolar forms
    if (N <= 57) {
        if (!Midi) return 0.0f;
        if (N == 21) return Midi->Raw[kChannelPressure];
        if (N == 22) return Midi->KeyPressure[std::clamp<int32_t>(V.Key, 0, 127)];
        if (N == 23) return Midi->Raw[kPitchBend];
        if (N <= 34) return Channel ? Channel[kDerived[size_t(N - 24)]] : 0.0f;
        return Midi->Raw[kPlain[size_t(N - 35)]];
    }
    if (N <= 89) return Values.MEnv[size_t(N - 60)];
    if (N <= 109) return Values.Map[size_t(N - 90)];
    if (N <= 115) return Values.Xy[size_t(N - 110)];
    if (N <= 127) return Values.Abcd[size_t(N - 116)];
    if (N <= 145) {
        const int32_t i = N - 128;
        const float p = i < 6 ? Values.Xy[size_t(i)] : Values.Abcd[size_t(i - 6)];
        return 2.0f * p - 1.0f;
    }
    return Values.Seq64[size_t(N - 146)];
}

float Sources::Matrix1Value(int32_t N, const VoiceInput& V)
{
    if (N >= 1 && N <= 3) return Values.Lfo[size_t(N - 1)];
    if (N >= 4 && N <= 11) return Values.Seq[size_t(N - 4)];
    if (N >= 16 && N < kMatrix1Sources) return Values.Seq64[size_t(N - 16)];
    switch (N) {
    case kM1Env1:
        return V.Env1;
    case kM1Env2:
        return V.Env2;
    case kM1Key:
        return (float(std::clamp<int32_t>(V.Key, 0, 127)) / 127.0f - 0.5f) * 2.0f;
    case kM1Random:
        return 2.0f * Random() - 1.0f;
    default:
        return 0.0f;
    }
}

std::array<float, 4> PadCorners(int32_t Mode, float X, float Y)
{
    if (Mode == 0) return PadWeights(X, Y);
    return {((1.0f - X) + Y) * 0.5f, (X + Y) * 0.5f, ((1.0f - X) + (1.0f - Y)) * 0.5f, ((1.0f - Y) + X) * 0.5f};
}

std::array<float, 2> CrossFadeGains(float D)
{
    D = std::clamp(D, 0.0f, 1.0f);
    float p = 0.0f;
    if (D >= 0.5f) {
        const float c = 2.0f * (D - 0.5f);
        p = 1.0f - (1.0f - c) * (1.0f - c);
    } else {
        const float c = 2.0f * (0.5f - D);
        p = -(1.0f - (1.0f - c) * (1.0f - c));
    }
    return {1.0f - p, 1.0f + p};
}

} // namespace zrp
