#include "cards/mono/plucked_string.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <immintrin.h>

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
        Damp<ByMask>(R);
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
    // The averaging at the write position, which stays where it is.
    template <bool ByMask> TLV_STRING_INLINE void Damp(float R)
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
    // Both strings' blocks with the heads in lanes; needs a processor with AVX.
    __attribute__((target("avx"))) static void PairInLanes(TDSPPluckedString& A, TDSPPluckedString& B, float Mix);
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

// The two strings' four heads in the lanes of one register: positions advance and wrap as the
// step's do, then each head's two neighbouring slots come in one load. The slot after the last
// holds a copy of the first over the block, so that a head on the last slot needs no wrap; the
// slot's own value comes back after the block.
template <bool MaskedA, bool MaskedB, bool InStep, class Run>
[[gnu::always_inline]] inline __attribute__((target("avx"))) void PairLanes(Run& RA, Run& RB, float* A, float* B,
                                                                            int32_t N, float Mix)
{
    float* const la = RA.Loop;
    float* const lb = RB.Loop;
    const int32_t lengthA = RA.Length, lengthB = RB.Length;
    const float keptA = la[lengthA], keptB = lb[lengthB];
    la[lengthA] = la[0];
    lb[lengthB] = lb[0];
    const double inf = std::numeric_limits<double>::infinity();
    // Lanes: A forward, A backward, B forward, B backward.
    __m256d p = _mm256_setr_pd(RA.Forward, RA.Backward, RB.Forward, RB.Backward);
    const __m256d step = _mm256_setr_pd(RA.ForwardStep, RA.BackwardStep, RB.ForwardStep, RB.BackwardStep);
    const __m256d span = _mm256_setr_pd(RA.Span, RA.Span, RB.Span, RB.Span);
    // A forward head wraps at the length, a backward one below 0.
    const __m256d top = _mm256_setr_pd(RA.Span, inf, RB.Span, inf);
    const __m256d bottom = _mm256_setr_pd(-inf, 0.0, -inf, 0.0);
    const __m128i last = _mm_setr_epi32(lengthA - 1, lengthA - 1, lengthB - 1, lengthB - 1);
    const __m128 gain = _mm_setr_ps(RA.Gain, 0.0f, RB.Gain, 0.0f);
    for (int32_t s = 0; s < N; ++s) {
        const float r = RA.Random.NextFloat();
        RA.template Damp<MaskedA>(r);
        RB.template Damp<MaskedB>(InStep ? r : RB.Random.NextFloat());
        if (RA.W == 0) la[lengthA] = RA.Behind;
        if (RB.W == 0) lb[lengthB] = RB.Behind;
        p = _mm256_add_pd(p, step);
        for (;;) {
            const __m256d over = _mm256_cmp_pd(p, top, _CMP_GE_OQ);
            const __m256d under = _mm256_cmp_pd(p, bottom, _CMP_LT_OQ);
            if (!_mm256_movemask_pd(_mm256_or_pd(over, under))) break;
            p = _mm256_blendv_pd(p, _mm256_sub_pd(p, span), over);
            p = _mm256_blendv_pd(p, _mm256_add_pd(p, span), under);
        }
        // The forward heads stay below the length; a backward one may round up onto it.
        const __m128i i = _mm_min_epi32(_mm256_cvttpd_epi32(p), last);
        const __m128 f = _mm256_cvtpd_ps(_mm256_sub_pd(p, _mm256_cvtepi32_pd(i)));
        const uint64_t ia = uint64_t(_mm_cvtsi128_si64(i)), ib = uint64_t(_mm_extract_epi64(i, 1));
        // Each lane's slot and the one after it.
        __m128 pa = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(la + uint32_t(ia))));
        pa = _mm_loadh_pi(pa, reinterpret_cast<const __m64*>(la + (ia >> 32)));
        __m128 pb = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lb + uint32_t(ib))));
        pb = _mm_loadh_pi(pb, reinterpret_cast<const __m64*>(lb + (ib >> 32)));
        const __m128 here = _mm_shuffle_ps(pa, pb, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 next = _mm_shuffle_ps(pa, pb, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 v = _mm_add_ps(here, _mm_mul_ps(_mm_sub_ps(next, here), f));
        // (0 + forward) + backward, as the step sums them.
        const __m128 swapped = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
        const __m128 out = _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_setzero_ps(), v), swapped), gain);
        const float x = _mm_cvtss_f32(out), y = _mm_cvtss_f32(_mm_movehl_ps(out, out));
        A[s] = x + Mix * (y - x);
        B[s] = y;
        if (++RA.W >= lengthA) RA.W = 0;
        if (++RB.W >= lengthB) RB.W = 0;
    }
    alignas(32) double at[4];
    _mm256_store_pd(at, p);
    RA.Forward = at[0];
    RA.Backward = at[1];
    RB.Forward = at[2];
    RB.Backward = at[3];
    la[lengthA] = keptA;
    lb[lengthB] = keptB;
    if (InStep) RB.Random = RA.Random;
}

template <bool MaskedA, bool MaskedB, class Run>
[[gnu::always_inline]] inline __attribute__((target("avx"))) void PairLanes(Run& RA, Run& RB, float* A, float* B,
                                                                            int32_t N, float Mix, bool InStep)
{
    if (InStep)
        PairLanes<MaskedA, MaskedB, true>(RA, RB, A, B, N, Mix);
    else
        PairLanes<MaskedA, MaskedB, false>(RA, RB, A, B, N, Mix);
}

} // namespace

__attribute__((target("avx"))) void TDSPPluckedString::Run::PairInLanes(TDSPPluckedString& A, TDSPPluckedString& B,
                                                                        float Mix)
{
    const int32_t n = A.RenderBlockLength();
    Run ra(A), rb(B);
    const bool inStep = std::memcmp(&ra.Random, &rb.Random, sizeof(ra.Random)) == 0;
    const int32_t masked = (ra.Masked ? 2 : 0) + (rb.Masked ? 1 : 0);
    if (masked == 3)
        PairLanes<true, true>(ra, rb, A.OutputBlock, B.OutputBlock, n, Mix, inStep);
    else if (masked == 2)
        PairLanes<true, false>(ra, rb, A.OutputBlock, B.OutputBlock, n, Mix, inStep);
    else if (masked == 1)
        PairLanes<false, true>(ra, rb, A.OutputBlock, B.OutputBlock, n, Mix, inStep);
    else
        PairLanes<false, false>(ra, rb, A.OutputBlock, B.OutputBlock, n, Mix, inStep);
}

void TDSPPluckedString::ProcessPair(TDSPPluckedString& A, TDSPPluckedString& B, float Mix)
{
    // Chosen once on the first call, not by a load-time resolver (which a thread sanitizer's
    // start-up cannot run).
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx && A.InLanes && B.InLanes) return Run::PairInLanes(A, B, Mix);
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
