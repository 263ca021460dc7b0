#include "dsp/stk_effects.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/float4.h"
#include "foundation/conversions.h"

namespace {

constexpr float kMod0Hz = 0.2f;
constexpr float kMod1Hz = 0.222222f;
constexpr float kMod1Factor = 1.1111f;

constexpr float kShiftMin = 12.0f;
constexpr float kShiftMax = 1012.0f;
constexpr float kShiftSpan = 1000.0f;
constexpr float kShiftHalf = 500.0f;
constexpr float kShiftCentre = 512.0f;
constexpr int32_t kShiftLineLength = 1024;

float WrapSweep(float D)
{
    while (D > kShiftMax)
        D -= kShiftSpan;
    while (D < kShiftMin)
        D += kShiftSpan;
    return D;
}

// Zero and denormal outputs have no exponent bits.
float FlushDenormal(float X) { return (std::bit_cast<uint32_t>(X) & 0x7f800000u) == 0 ? 0.0f : X; }

} // namespace

TDSPSTK_Chorus::TDSPSTK_Chorus()
{
    // The lines and sweeps run on the chorus's own record, whatever kind it is.
    for (auto& l : Lines)
        l.FollowSharedInfo();
    Setup();
    Clear();
}

void TDSPSTK_Chorus::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Stk::SetInfo(Record);
    for (auto& m : Mods)
        m.SetInfo(*Info);
    for (auto& l : Lines)
        l.SetInfo(*Info);
    Setup();
}

void TDSPSTK_Chorus::Setup()
{
    Lines[0].SetMaximumDelay(RoundF(1.414f * BaseDelay + 2.0f), float(RoundF(BaseDelay)));
    Lines[1].SetMaximumDelay(RoundF(BaseDelay + 2.0f), float(RoundF(BaseDelay)));
    BaseLength = BaseDelay;
    Mods[0].SetFrequency(kMod0Hz);
    Mods[1].SetFrequency(kMod1Hz);
    ModDepth = 0.05f;
    EffectMix = 0.5f;
}

void TDSPSTK_Chorus::Clear()
{
    for (auto& l : Lines)
        l.Clear();
    ChannelOutputs = {};
    OutputValue = 0.0f;
}

void TDSPSTK_Chorus::SetEffectMix(float Mix) { EffectMix = std::clamp(Mix, 0.0f, 1.0f); }

void TDSPSTK_Chorus::SetModFrequency(float Hz)
{
    Mods[0].SetFrequency(Hz);
    Mods[1].SetFrequency(Hz * kMod1Factor);
}

void TDSPSTK_Chorus::Process()
{
    const float x = InputValue;
    Mods[0].Tick();
    Mods[1].Tick();
    Lines[0].SetDelay((Mods[0].OutputValue + 1.0f) * BaseLength * 0.707f);
    Lines[1].SetDelay((1.0f - Mods[1].OutputValue) * BaseLength * 0.5f);
    const float dry = (1.0f - EffectMix) * x;
    ChannelOutputs[0] = dry + EffectMix * Lines[0].Tick(x);
    ChannelOutputs[1] = dry + EffectMix * Lines[1].Tick(x);
    OutputValue = FlushDenormal((ChannelOutputs[0] + ChannelOutputs[1]) * 0.5f);
}

TDSPSTK_PitShift::TDSPSTK_PitShift()
{
    for (int i = 0; i < 2; ++i)
        Lines[size_t(i)].SetMaximumDelay(kShiftLineLength, Delays[size_t(i)]);
}

// The sweep counts samples, so a new rate changes nothing here.
void TDSPSTK_PitShift::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Stk::SetInfo(Record);
    for (auto& l : Lines)
        l.SetInfo(Record);
}

void TDSPSTK_PitShift::SetEffectMix(float Mix) { EffectMix = std::clamp(Mix, 0.0f, 1.0f); }

void TDSPSTK_PitShift::SetShift(float Ratio)
{
    if (Ratio == 1.0f) {
        SweepRate = 0.0f;
        Delays[0] = kShiftCentre;
    } else {
        SweepRate = 1.0f - Ratio;
    }
}

void TDSPSTK_PitShift::Process()
{
    const float x = InputValue;
    Delays[0] = WrapSweep(Delays[0] + SweepRate);
    Delays[1] = WrapSweep(Delays[0] + kShiftHalf);
    Lines[0].SetDelay(Delays[0]);
    Lines[1].SetDelay(Delays[1]);
    Envelopes[1] = std::fabs(Delays[0] - kShiftCentre) * 0.002f;
    Envelopes[0] = 1.0f - Envelopes[1];
    const float y = Envelopes[0] * Lines[0].Tick(x) + Envelopes[1] * Lines[1].Tick(x);
    OutputValue = EffectMix * y + (1.0f - EffectMix) * x;
}

TDSPSTK_NRev::TDSPSTK_NRev()
{
    EffectMix = 0.0f;
    SetT60(T60);
}

void TDSPSTK_NRev::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Reverb::SetInfo(Record);
    SetT60(T60);
}

int32_t TDSPSTK_NRev::ScaledLength(int32_t Length, int32_t SampleRate)
{
    auto d = static_cast<int32_t>(double(SampleRate) / 25641.0 * Length);
    if (d % 2 == 0) ++d;
    // Past the prime test's range lengths stay odd; no rate the engine runs at gets there.
    while (d <= UINT16_MAX && !IsPrime(static_cast<uint16_t>(d)))
        d += 2;
    return d;
}

void TDSPSTK_NRev::SetT60(float Seconds)
{
    if (!(Seconds > 0.0f)) return;
    T60 = Seconds;
    const int32_t rate = Info->SampleRate;
    auto build = [&](TDSPSTK_DElay& Line, int32_t Length) {
        const int32_t d = ScaledLength(Length, rate);
        Line.SetInfo(*Info);
        Line.SetMaximumDelay(d, float(d));
        return d;
    };
    for (size_t i = 0; i < Combs.size(); ++i) {
        const int32_t d = build(Combs[i], kCombLengths[i]);
        CombCoefficients[i] = float(std::pow(10.0, -3.0 * d / (double(rate) * Seconds)));
    }
    for (size_t i = 0; i < AllPasses.size(); ++i)
        build(AllPasses[i], kAllPassLengths[i]);
    AllpassCoefficient = 0.7f;
    Clear();
}

void TDSPSTK_NRev::Clear()
{
    for (auto& l : Combs)
        l.Clear();
    for (auto& l : AllPasses)
        l.Clear();
    LastOutputLeft = LastOutputRight = LowpassState = 0.0f;
    OutputValue = 0.0f;
}

void TDSPSTK_NRev::Process()
{
    const float x = InputValue;
    const float a = AllpassCoefficient;
    float s = 0.0f;
    for (size_t i = 0; i < Combs.size(); ++i)
        s += Combs[i].Tick(x + CombCoefficients[i] * Combs[i].OutputValue);
    // One all-pass step: feeds In, returns the section's output.
    auto allPass = [a](TDSPSTK_DElay& Line, float In) {
        const float c = Line.OutputValue;
        const float d = a * c + In;
        Line.Tick(d);
        return c - a * d;
    };
    for (size_t i = 0; i < 3; ++i)
        s = allPass(AllPasses[i], s);
    LowpassState = 0.7f * LowpassState + 0.3f * s;
    const float u = allPass(AllPasses[3], LowpassState);
    const float dry = (1.0f - EffectMix) * x;
    LastOutputLeft = EffectMix * allPass(AllPasses[4], u) + dry;
    LastOutputRight = EffectMix * allPass(AllPasses[5], u) + dry;
    OutputValue = (LastOutputLeft + LastOutputRight) * 0.5f;
}

// Stage by stage over chunks no longer than the shortest line, so a chunk's outputs only read
// samples stored before it; only the low-pass runs sample by sample. Each sample is computed
// with Process's operations in Process's order.
void TDSPSTK_NRev::RunBlock(const float* In, float* Out, int32_t Frames, int32_t Stride)
{
    using stkblock::kChunk;
    int32_t most = kChunk;
    for (const TDSPSTK_DElay& l : Combs)
        most = std::min(most, l.Length - 1);
    for (size_t i = 0; i < 6; ++i)
        most = std::min(most, AllPasses[i].Length - 1);
    if (most < 1) {
        RunBySample(In, Out, Frames, Stride);
        return;
    }
    const float a = AllpassCoefficient;
    float x[kChunk], t[kChunk + 1], w[kChunk], s[kChunk], left[kChunk], right[kChunk];
    for (int32_t done = 0; done < Frames;) {
        const int32_t n = std::min(most, Frames - done);
        for (int32_t j = 0; j < n; ++j)
            x[j] = In[(done + j) * Stride];
        dsp::Fill4(s, n, 0.0f);
        for (size_t i = 0; i < Combs.size(); ++i) {
            const float g = CombCoefficients[i];
            Combs[i].Peek(t, n);
            dsp::Lanes(n, [&](auto L, int32_t j) {
                L.Put(w + j, L.Get(x + j) + g * L.Get(t + j));
                L.Put(s + j, L.Get(s + j) + L.Get(t + j + 1));
            });
            Combs[i].Commit(w, n);
        }
        for (size_t i = 0; i < 3; ++i)
            AllPassChunk(AllPasses[i], a, s, s, t, w, n);
        float lp = LowpassState;
        for (int32_t j = 0; j < n; ++j)
            s[j] = lp = 0.7f * lp + 0.3f * s[j];
        LowpassState = lp;
        AllPassChunk(AllPasses[3], a, s, s, t, w, n);
        AllPassChunk(AllPasses[4], a, s, left, t, w, n);
        AllPassChunk(AllPasses[5], a, s, right, t, w, n);
        MixChunk(x, left, right, w, n, Out + done * Stride, Stride);
        done += n;
    }
}
