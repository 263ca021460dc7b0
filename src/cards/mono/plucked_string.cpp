#include "cards/mono/plucked_string.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <xmmintrin.h>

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
          BackwardStep(S.BackwardIncrement), Masked(S.MaskedSteps || (Chance > 0.1f && Chance < 0.9f))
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
    // A where Mask is all ones, B where it is zero.
    TLV_STRING_INLINE static float Pick(__m128 Mask, float A, float B)
    {
        return _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(Mask, _mm_set_ss(A)), _mm_andnot_ps(Mask, _mm_set_ss(B))));
    }
    // R is this sample's draw from the string's random source. ByMask chooses the averaging by
    // mask, not by branch, for a chance that would mislead any guess (the slot is then stored
    // either way, unchanged when not averaged); a chance near 0 or 1 is guessed right, and the
    // branch is the shorter chain.
    template <bool ByMask> TLV_STRING_INLINE float Step(float R)
    {
        if constexpr (ByMask) {
            const float old = Loop[W];
            const __m128 take = _mm_cmplt_ss(_mm_set_ss(R), _mm_set_ss(Chance));
            const float here = Pick(take, (old + Behind) * 0.5f, old);
            Loop[W] = here;
            Last = Pick(take, here, Last);
            Behind = here;
        } else {
            float here = Loop[W];
            if (R < Chance) {
                here = (here + Behind) * 0.5f;
                Loop[W] = here;
                Last = here;
            }
            Behind = here;
        }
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
    // Whether the chance is far enough from 0 and 1 to mislead a branch.
    const bool Masked;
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
    if (r.Masked)
        for (int32_t s = 0; s < n; ++s)
            Buffer[s] = r.Step<true>(r.Random.NextFloat());
    else
        for (int32_t s = 0; s < n; ++s)
            Buffer[s] = r.Step<false>(r.Random.NextFloat());
}

namespace {

// Each step waits on its own string's loop and random source, so the two interleave.
template <bool MaskedA, bool MaskedB, class Run>
[[gnu::always_inline]] inline void RenderPair(Run& RA, Run& RB, float* A, float* B, int32_t N, float Mix, bool InStep)
{
    if (InStep) {
        for (int32_t s = 0; s < N; ++s) {
            const float r = RA.Random.NextFloat();
            const float x = RA.template Step<MaskedA>(r);
            const float y = RB.template Step<MaskedB>(r);
            A[s] = x + Mix * (y - x);
            B[s] = y;
        }
        RB.Random = RA.Random;
        return;
    }
    for (int32_t s = 0; s < N; ++s) {
        const float x = RA.template Step<MaskedA>(RA.Random.NextFloat());
        const float y = RB.template Step<MaskedB>(RB.Random.NextFloat());
        A[s] = x + Mix * (y - x);
        B[s] = y;
    }
}

} // namespace

void TDSPPluckedString::ProcessPair(TDSPPluckedString& A, TDSPPluckedString& B, float Mix)
{
    const int32_t n = A.RenderBlockLength();
    float* const a = A.OutputBlock;
    float* const b = B.OutputBlock;
    Run ra(A), rb(B);
    // The strings of one voice are plucked together and draw in step: one draw serves both.
    const bool inStep = std::memcmp(&ra.Random, &rb.Random, sizeof(ra.Random)) == 0;
    const int32_t masked = (ra.Masked ? 2 : 0) + (rb.Masked ? 1 : 0);
    if (masked == 3)
        RenderPair<true, true>(ra, rb, a, b, n, Mix, inStep);
    else if (masked == 2)
        RenderPair<true, false>(ra, rb, a, b, n, Mix, inStep);
    else if (masked == 1)
        RenderPair<false, true>(ra, rb, a, b, n, Mix, inStep);
    else
        RenderPair<false, false>(ra, rb, a, b, n, Mix, inStep);
}
