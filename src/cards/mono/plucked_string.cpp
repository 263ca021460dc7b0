#include "cards/mono/plucked_string.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/conversions.h"

TDSPPluckedString::TDSPPluckedString()
{
    FollowSharedInfo();
    SetBuffered(true);
    SetInfo(*Info);
}

TDSPPluckedString::~TDSPPluckedString() = default;

void TDSPPluckedString::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    Exciter.SetInfo(Record);
    // The next SetPitch computes the increments for the new rate.
    Pitch += 0.00001f;
}

void TDSPPluckedString::UpdateLength()
{
    if (RequestedLength == AppliedLength) return;
    AppliedLength = RequestedLength;
    LoopLength = std::clamp(RequestedLength, mono::kStringMinLength, mono::kStringMaxLength);
}

void TDSPPluckedString::SetPitch(float NewPitch, float DetuneValue)
{
    UpdateLength();
    if (NewPitch == Pitch && DetuneValue == Detune) return;
    Pitch = NewPitch;
    Detune = DetuneValue;
    const float length = float(LoopLength);
    ForwardIncrement = PitchRatio(Info->SampleRate, NewPitch, length);
    const float q = std::clamp(NewPitch + DetuneValue, 0.0f, 120.0f);
    BackwardIncrement = -double(PitchRatio(Info->SampleRate, q, length));
}

void TDSPPluckedString::Pluck()
{
    const float r = Random.NextFloat();
    Pitch += r * 0.00001f;
    Detune -= Random.NextFloat() * 0.00001f;
    WriteIndex = 0;
    ForwardPosition = BackwardPosition = 0.0;
    LastAverage = 0.0f;
    UpdateLength();
    Exciter.SetAmplitude(1.0f);
    Exciter.SetStartPhase(0.0f);
    Exciter.ResetPhase();
    for (int32_t i = 0; i < LoopLength; ++i) {
        Exciter.Process();
        Loop[i] = Exciter.OutputValue;
    }
}

void TDSPPluckedString::CopyFrom(const TDSPPluckedString* Other)
{
    if (!Other || Other == this) return;
    WriteIndex = std::min(Other->WriteIndex, LoopLength - 1);
    ForwardPosition = Other->ForwardPosition;
    BackwardPosition = Other->BackwardPosition;
    LastAverage = Other->LastAverage;
    std::memcpy(Loop, Other->Loop, sizeof(Loop));
}

// One string's block render with its state in registers: the output may be any float array,
// so the compiler could not keep the members there across the stores otherwise. Every step is
// inlined so that the state never leaves the registers.
#define TLV_STRING_INLINE [[gnu::always_inline]] inline
struct TDSPPluckedString::Run {
    TLV_STRING_INLINE explicit Run(TDSPPluckedString& S)
        : String(S), Random(S.Random), Loop(S.Loop), Length(S.LoopLength), Span(double(S.LoopLength)),
          Chance(S.DampingChance + 0.0001f), Gain(S.OutputGain), ForwardStep(S.ForwardIncrement),
          BackwardStep(S.BackwardIncrement)
    {
        // Positions taken over from a longer string start inside this one.
        if (S.ForwardPosition >= Span || S.ForwardPosition < 0.0)
            S.ForwardPosition = std::fmod(std::fabs(S.ForwardPosition), Span);
        if (S.BackwardPosition >= Span || S.BackwardPosition < 0.0)
            S.BackwardPosition = std::fmod(std::fabs(S.BackwardPosition), Span);
        if (S.WriteIndex >= Length || S.WriteIndex < 0) S.WriteIndex = 0;
        Forward = S.ForwardPosition;
        Backward = S.BackwardPosition;
        W = S.WriteIndex;
        Last = S.LastAverage;
        Behind = Loop[W == 0 ? Length - 1 : W - 1];
    }
    TLV_STRING_INLINE ~Run()
    {
        String.Random = Random;
        String.ForwardPosition = Forward;
        String.BackwardPosition = Backward;
        String.WriteIndex = W;
        String.LastAverage = Last;
    }
    TLV_STRING_INLINE float Read(double X, int32_t I) const
    {
        const int32_t j = I + 1 >= Length ? 0 : I + 1;
        return Loop[I] + (Loop[j] - Loop[I]) * float(X - double(I));
    }
    // R is this sample's draw from the string's random source.
    TLV_STRING_INLINE float Step(float R)
    {
        float here = Loop[W];
        if (R < Chance) {
            here = (here + Behind) * 0.5f;
            Loop[W] = here;
            Last = here;
        }
        Behind = here;
        Forward += ForwardStep;
        while (Forward >= Span)
            Forward -= Span;
        Backward += BackwardStep;
        while (Backward < 0.0)
            Backward += Span;
        // The forward head stays below the length; the backward one may round up onto it.
        float sum = 0.0f;
        sum += Read(Forward, int32_t(Forward));
        sum += Read(Backward, std::min(int32_t(Backward), Length - 1));
        if (++W >= Length) W = 0;
        return sum * Gain;
    }

    TDSPPluckedString& String;
    dsp::CardRandom Random;
    float* const Loop;
    const int32_t Length;
    const double Span;
    const float Chance, Gain;
    const double ForwardStep, BackwardStep;
    double Forward, Backward;
    int32_t W;
    // The last average, and the sample behind the write position as the previous step left it.
    float Last, Behind;
};
#undef TLV_STRING_INLINE

void TDSPPluckedString::ProcessInPlace(float* Buffer)
{
    const int32_t n = Buffer == OutputBlock ? RenderBlockLength() : Info->BlockLength;
    Run r(*this);
    for (int32_t s = 0; s < n; ++s)
        Buffer[s] = r.Step(r.Random.NextFloat());
}

void TDSPPluckedString::ProcessPair(TDSPPluckedString& A, TDSPPluckedString& B, float Mix)
{
    // Each step waits on its own string's loop and random source, so the two interleave.
    const int32_t n = A.RenderBlockLength();
    float* const a = A.OutputBlock;
    float* const b = B.OutputBlock;
    Run ra(A), rb(B);
    // The strings of one voice are plucked together and draw in step: one draw serves both.
    if (std::memcmp(&ra.Random, &rb.Random, sizeof(ra.Random)) == 0) {
        for (int32_t s = 0; s < n; ++s) {
            const float r = ra.Random.NextFloat();
            const float x = ra.Step(r);
            const float y = rb.Step(r);
            a[s] = x + Mix * (y - x);
            b[s] = y;
        }
        rb.Random = ra.Random;
        return;
    }
    for (int32_t s = 0; s < n; ++s) {
        const float x = ra.Step(ra.Random.NextFloat());
        const float y = rb.Step(rb.Random.NextFloat());
        a[s] = x + Mix * (y - x);
        b[s] = y;
    }
}
