#include "cards/mono/plucked_string.h"

#include <algorithm>
#include <bit>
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
    const int32_t length = std::clamp(RequestedLength, mono::kStringMinLength, mono::kStringMaxLength);
    // Slots past the old length come into play.
    if (length != LoopLength) ++LoopEdits;
    LoopLength = length;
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
    ++LoopEdits;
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
    ++LoopEdits;
}

namespace {

// A where Mask is all ones, B where it is zero.
[[gnu::always_inline]] inline float Pick(__m128 Mask, float A, float B)
{
    return _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(Mask, _mm_set_ss(A)), _mm_andnot_ps(Mask, _mm_set_ss(B))));
}

// (A + B) / 2. Halving is exact away from the subnormal range, so A / 2 + B / 2 as one fused
// step rounds as the sum does, and the averaging's chain from one slot to the next is one step
// shorter; only a function built for the processor's fused step may ask for it.
template <bool Fused> [[gnu::always_inline]] inline float Average(float A, float B)
{
    if constexpr (Fused)
        return __builtin_fmaf(B, 0.5f, A * 0.5f);
    else
        return (A + B) * 0.5f;
}

// The averaging at one write position Here, with Behind the slot before it as the previous
// step left it, when the 24-bit draw R is below Threshold (see dsp::DrawsBelow). ByMask
// chooses the averaging by mask, not by branch, for a chance that would mislead any guess (the
// slot is then stored either way, unchanged when not averaged); a chance near 0 or 1 is
// guessed right, and the branch is the shorter chain. Also, when not null, is the same slot of a
// twin's loop, which takes each slot this one is given. Fused takes the average as one fused
// step (see Average).
template <bool ByMask, bool Fused = false>
[[gnu::always_inline]] inline void DampAt(float* Here, float& Behind, float& Last, uint32_t Threshold, uint32_t R,
                                          float* Also = nullptr)
{
    if constexpr (ByMask) {
        const float old = *Here;
        // Both below 2^31, so the signed compare orders them.
        const __m128 take =
            _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_cvtsi32_si128(int32_t(Threshold)), _mm_cvtsi32_si128(int32_t(R))));
        const float here = Pick(take, Average<Fused>(old, Behind), old);
        *Here = here;
        if (Also) *Also = here;
        Last = Pick(take, here, Last);
        Behind = here;
    } else {
        float here = *Here;
        if (R < Threshold) {
            here = Average<Fused>(here, Behind);
            *Here = here;
            if (Also) *Also = here;
            Last = here;
        }
        Behind = here;
    }
}

} // namespace

// One string's block render with its state in registers: the output may be any float array,
// so the compiler could not keep the members there across the stores otherwise. Every step is
// inlined so that the state never leaves the registers.
#define TLV_STRING_INLINE [[gnu::always_inline]] inline
struct TDSPPluckedString::Run {
    TLV_STRING_INLINE explicit Run(TDSPPluckedString& S)
        : String(S), Random(S.Random), Loop(S.Loop), Length(S.LoopLength), Span(double(S.LoopLength)),
          Chance(S.DampingChance + 0.0001f), Threshold(dsp::DrawsBelow(Chance)), Gain(S.OutputGain),
          ForwardStep(S.ForwardIncrement), BackwardStep(S.BackwardIncrement),
          Masked(S.MaskedSteps || (Chance > 0.1f && Chance < 0.9f))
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
    // R is this sample's 24-bit draw from the string's random source.
    template <bool ByMask> TLV_STRING_INLINE float Step(uint32_t R)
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
    template <bool ByMask> TLV_STRING_INLINE void Damp(uint32_t R)
    {
        DampAt<ByMask>(Loop + W, Behind, Last, Threshold, R);
    }

    TDSPPluckedString& String;
    dsp::CardRandom Random;
    float* const Loop;
    const int32_t Length;
    const double Span;
    const float Chance;
    // The draws below it average: Chance as an integer compare.
    const uint32_t Threshold;
    const float Gain;
    const double ForwardStep, BackwardStep;
    // Whether the chance is far enough from 0 and 1 to mislead a branch.
    const bool Masked;
    // Both strings' blocks in runs without wraps, the heads in lanes; needs AVX2 and FMA.
    __attribute__((target("avx2,fma"))) static void PairInRuns(TDSPPluckedString& A, TDSPPluckedString& B, float Mix);
    // One string's N frames into Out the same way.
    __attribute__((target("avx2,fma"))) static void AloneInRuns(TDSPPluckedString& S, float* Out, int32_t N);
    // A's block the same way for a pair of twins, B taking every slot A's loop is given and
    // A's samples, and A's block the pair's mix.
    __attribute__((target("avx2,fma"))) static void TwinsInRuns(TDSPPluckedString& A, TDSPPluckedString& B, float Mix);
    double Forward, Backward;
    int32_t W;
    // The last average, and the sample behind the write position as the previous step left it.
    float Last, Behind;
};
#undef TLV_STRING_INLINE

namespace {
// Whether the string renders with its heads in lanes on this processor.
bool InLanesHere(const TDSPPluckedString& S)
{
    // Chosen once on the first call, not by a load-time resolver (which a thread sanitizer's
    // start-up cannot run).
    static const bool lanes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return lanes && S.InLanes;
}
} // namespace

void TDSPPluckedString::ProcessInPlace(float* Buffer)
{
    ++LoopEdits;
    const int32_t n = Buffer == OutputBlock ? RenderBlockLength() : Info->BlockLength;
    if (InLanesHere(*this)) return Run::AloneInRuns(*this, Buffer, n);
    Run r(*this);
    if (r.Masked)
        for (int32_t s = 0; s < n; ++s)
            Buffer[s] = r.Step<true>(r.Random.NextBits24());
    else
        for (int32_t s = 0; s < n; ++s)
            Buffer[s] = r.Step<false>(r.Random.NextBits24());
}

namespace {

// Each step waits on its own string's loop and random source, so the two interleave.
template <bool MaskedA, bool MaskedB, class Run>
[[gnu::always_inline]] inline void RenderPair(Run& RA, Run& RB, float* A, float* B, int32_t N, float Mix, bool InStep)
{
    if (InStep) {
        for (int32_t s = 0; s < N; ++s) {
            const float r = RA.Random.NextBits24();
            const float x = RA.template Step<MaskedA>(r);
            const float y = RB.template Step<MaskedB>(r);
            A[s] = x + Mix * (y - x);
            B[s] = y;
        }
        RB.Random = RA.Random;
        return;
    }
    for (int32_t s = 0; s < N; ++s) {
        const float x = RA.template Step<MaskedA>(RA.Random.NextBits24());
        const float y = RB.template Step<MaskedB>(RB.Random.NextBits24());
        A[s] = x + Mix * (y - x);
        B[s] = y;
    }
}

// The pair renders a block in runs of frames that no wrap reaches: neither write position
// passes the end of its loop and no head passes an end of its loop, so that those frames need
// no wrap checks and their mix goes four frames a step. A frame that a wrap reaches goes alone
// and wraps as the step does.
#define TLV_PAIR_TARGET __attribute__((target("avx2,fma")))
#define TLV_PAIR_INLINE [[gnu::always_inline]] inline TLV_PAIR_TARGET

// The heads in lanes (A forward, A backward, B forward, B backward). A forward head wraps at
// the length, a backward one below 0.
struct Heads {
    __m256d Step, Span, Top, Bottom;
    __m128i LastSlot;
};

// Whether no position from Low to High, lane by lane, needs a wrap.
TLV_PAIR_INLINE bool Inside(__m256d Low, __m256d High, const Heads& H)
{
    return !_mm256_movemask_pd(
        _mm256_or_pd(_mm256_cmp_pd(High, H.Top, _CMP_GE_OQ), _mm256_cmp_pd(Low, H.Bottom, _CMP_LT_OQ)));
}

// The next frame's positions, by the step's add and wrap.
TLV_PAIR_INLINE __m256d Advance(__m256d P, const Heads& H)
{
    P = _mm256_add_pd(P, H.Step);
    while (!Inside(P, P, H)) {
        const __m256d over = _mm256_cmp_pd(P, H.Top, _CMP_GE_OQ);
        const __m256d under = _mm256_cmp_pd(P, H.Bottom, _CMP_LT_OQ);
        P = _mm256_blendv_pd(P, _mm256_sub_pd(P, H.Span), over);
        P = _mm256_blendv_pd(P, _mm256_add_pd(P, H.Span), under);
    }
    return P;
}

// How many of the next N frames after positions P need no head wrap: by the distances to the
// wraps, then checked on the last frame, whose positions are P plus the steps give or take the
// serial adds' rounding (the heads move one way).
TLV_PAIR_INLINE int32_t FramesInside(__m256d P, const Heads& H, int32_t N)
{
    const __m256d slack = _mm256_set1_pd(1e-9);
    auto fits = [&](int32_t n) __attribute__((always_inline)) TLV_PAIR_TARGET {
        const __m256d reach = _mm256_add_pd(P, _mm256_mul_pd(H.Step, _mm256_set1_pd(double(n))));
        return Inside(_mm256_sub_pd(reach, slack), _mm256_add_pd(reach, slack), H);
    };
    // Most runs reach the end of what is asked: the check alone, without the division.
    if (fits(N)) return N;
    // Forward lanes run up to the length, backward ones down to 0.
    const __m256d backward = _mm256_castsi256_pd(_mm256_setr_epi64x(0, -1, 0, -1));
    const __m256d room = _mm256_blendv_pd(_mm256_sub_pd(H.Span, P), P, backward);
    const __m256d speed = _mm256_andnot_pd(_mm256_set1_pd(-0.0), H.Step);
    alignas(32) double f[4];
    _mm256_store_pd(f, _mm256_min_pd(_mm256_div_pd(room, speed), _mm256_set1_pd(double(N))));
    int32_t n = int32_t(std::min({f[0], f[1], f[2], f[3]}));
    for (; n > 0; n /= 2)
        if (fits(n)) break;
    return n;
}

// The slots of two heads and the one after each, at the two slot numbers in Slots' halves.
TLV_PAIR_INLINE __m128 SlotPairs(const float* Loop, uint64_t Slots)
{
    const __m128 p = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Loop + uint32_t(Slots))));
    return _mm_loadh_pi(p, reinterpret_cast<const __m64*>(Loop + (Slots >> 32)));
}

// Four heads' reads from their slot pairs (two in A, two in B) at fractions F.
TLV_PAIR_INLINE __m128 Between(__m128 A, __m128 B, __m128 F)
{
    const __m128 here = _mm_shuffle_ps(A, B, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 next = _mm_shuffle_ps(A, B, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_ps(here, _mm_mul_ps(_mm_sub_ps(next, here), F));
}

// One frame's positions P, the slots of their heads in A's loop and in B's, and their fractions.
struct HeadSlots {
    __m256d P;
    uint64_t A, B;
    __m128 F;
};

// LastSlot is each loop's last slot, in every lane.
TLV_PAIR_INLINE HeadSlots SlotsAt(__m256d P, __m128i LastSlot)
{
    // The forward heads stay below the length; a backward one may round up onto it.
    const __m128i i = _mm_min_epi32(_mm256_cvttpd_epi32(P), LastSlot);
    return {P, uint64_t(_mm_cvtsi128_si64(i)), uint64_t(_mm_extract_epi64(i, 1)),
            _mm256_cvtpd_ps(_mm256_sub_pd(P, _mm256_cvtepi32_pd(i)))};
}

// The frame's four reads as (A forward, A backward, B forward, B backward).
TLV_PAIR_INLINE __m128 ReadSlots(const HeadSlots& S, const float* LoopA, const float* LoopB)
{
    return Between(SlotPairs(LoopA, S.A), SlotPairs(LoopB, S.B), S.F);
}

// One frame's four reads at P.
TLV_PAIR_INLINE __m128 ReadHeads(__m256d P, const Heads& H, const float* LoopA, const float* LoopB)
{
    return ReadSlots(SlotsAt(P, H.LastSlot), LoopA, LoopB);
}

// Where a string's render leaves it: Heads holds its forward and backward position.
template <class Run>
TLV_PAIR_INLINE void Leave(Run& R, const double* Heads, int32_t W, float Behind, float Last,
                           const dsp::CardRandom& Random)
{
    R.Forward = Heads[0];
    R.Backward = Heads[1];
    R.W = W;
    R.Behind = Behind;
    R.Last = Last;
    R.Random = Random;
}

// A pair's block. The slot after each loop's last holds a copy of its first over the block, so
// that a head on the last slot needs no wrap; the slot's own value comes back after.
template <bool MaskedA, bool MaskedB, bool InStep, bool OneChance, class Run>
TLV_PAIR_INLINE void PairRuns(Run& RA, Run& RB, float* A, float* B, int32_t N, float Mix)
{
    float* const la = RA.Loop;
    float* const lb = RB.Loop;
    const int32_t lengthA = RA.Length, lengthB = RB.Length;
    const float keptA = la[lengthA], keptB = lb[lengthB];
    la[lengthA] = la[0];
    lb[lengthB] = lb[0];
    const double inf = std::numeric_limits<double>::infinity();
    const Heads h{_mm256_setr_pd(RA.ForwardStep, RA.BackwardStep, RB.ForwardStep, RB.BackwardStep),
                  _mm256_setr_pd(RA.Span, RA.Span, RB.Span, RB.Span), _mm256_setr_pd(RA.Span, inf, RB.Span, inf),
                  _mm256_setr_pd(-inf, 0.0, -inf, 0.0),
                  _mm_setr_epi32(lengthA - 1, lengthA - 1, lengthB - 1, lengthB - 1)};
    __m256d p = _mm256_setr_pd(RA.Forward, RA.Backward, RB.Forward, RB.Backward);
    // Two frames' gains, for (A, B, A, B) as the sums come.
    const __m128 gain = _mm_setr_ps(RA.Gain, RB.Gain, RA.Gain, RB.Gain);
    const __m128 gainOne = _mm_setr_ps(RA.Gain, 0.0f, RB.Gain, 0.0f);
    const __m128 mix = _mm_set1_ps(Mix);
    // The averaging's state in locals, which the loop's stores cannot reach.
    dsp::CardRandom randomA = RA.Random, randomB = RB.Random;
    int32_t wa = RA.W, wb = RB.W;
    float behindA = RA.Behind, behindB = RB.Behind, lastA = RA.Last, lastB = RB.Last;
    const uint32_t thresholdA = RA.Threshold, thresholdB = RB.Threshold;
    // One frame's averaging at the write positions Here.
    auto damp = [&](float* HereA, float* HereB) __attribute__((always_inline))
    {
        const uint32_t r = randomA.NextBits24();
        if constexpr (OneChance) {
            // One draw and one chance: both strings average or neither does.
            float x = *HereA, y = *HereB;
            if (r < thresholdA) {
                x = (x + behindA) * 0.5f;
                y = (y + behindB) * 0.5f;
                *HereA = lastA = x;
                *HereB = lastB = y;
            }
            behindA = x;
            behindB = y;
        } else {
            DampAt<MaskedA, true>(HereA, behindA, lastA, thresholdA, r);
            DampAt<MaskedB, true>(HereB, behindB, lastB, thresholdB, InStep ? r : randomB.NextBits24());
        }
    };
    // Two frames' reads V0 and V1 summed into Out (A0, B0, A1, B1) and mixed into the even
    // lanes of Mixed. Within the 128-bit halves: lane crossings would lengthen the path from
    // the reads to the stores, which bounds how far the frames overlap.
    auto mixTwo = [&](__m128 V0, __m128 V1, __m128 & Out, __m128 & Mixed) __attribute__((always_inline))
    {
        const __m128 forward = _mm_shuffle_ps(V0, V1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 backward = _mm_shuffle_ps(V0, V1, _MM_SHUFFLE(3, 1, 3, 1));
        // (0 + forward) + backward, as the step sums them.
        Out = _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_setzero_ps(), forward), backward), gain);
        const __m128 swapped = _mm_shuffle_ps(Out, Out, _MM_SHUFFLE(2, 3, 0, 1));
        Mixed = _mm_add_ps(Out, _mm_mul_ps(mix, _mm_sub_ps(swapped, Out)));
    };
    // One frame's reads V summed and mixed into A and B.
    auto mixOne = [&](__m128 V, float* ToA, float* ToB) __attribute__((always_inline))
    {
        // (0 + forward) + backward, as the step sums them.
        const __m128 swapped = _mm_shuffle_ps(V, V, _MM_SHUFFLE(2, 3, 0, 1));
        const __m128 out = _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_setzero_ps(), V), swapped), gainOne);
        const float x = _mm_cvtss_f32(out), y = _mm_cvtss_f32(_mm_movehl_ps(out, out));
        *ToA = x + Mix * (y - x);
        *ToB = y;
    };
    for (int32_t s = 0; s < N;) {
        // The frames ahead that no wrap reaches (mostly the whole block); a write position at 0
        // starts with a wrap.
        const int32_t run = wa == 0 || wb == 0 ? 0 : FramesInside(p, h, std::min({N - s, lengthA - wa, lengthB - wb}));
        if (run == 0) {
            // A frame with every wrap.
            damp(la + wa, lb + wb);
            if (wa == 0) la[lengthA] = behindA;
            if (wb == 0) lb[lengthB] = behindB;
            wa = wa + 1 == lengthA ? 0 : wa + 1;
            wb = wb + 1 == lengthB ? 0 : wb + 1;
            p = Advance(p, h);
            mixOne(ReadHeads(p, h, la, lb), A + s, B + s);
            ++s;
            continue;
        }
        float* hereA = la + wa;
        float* hereB = lb + wb;
        float* const a = A + s;
        float* const b = B + s;
        // A frame inside the run: average, advance the heads, read them.
        auto step = [&]() __attribute__((always_inline)) TLV_PAIR_TARGET
        {
            damp(hereA++, hereB++);
            p = _mm256_add_pd(p, h.Step);
            return ReadHeads(p, h, la, lb);
        };
        // The same with the next frame's slots worked out a frame ahead of its reads, which
        // then wait only on the averaging before them.
        HeadSlots next = SlotsAt(_mm256_add_pd(p, h.Step), h.LastSlot);
        auto stepAhead = [&]() __attribute__((always_inline)) TLV_PAIR_TARGET
        {
            damp(hereA++, hereB++);
            const HeadSlots now = next;
            p = now.P;
            next = SlotsAt(_mm256_add_pd(p, h.Step), h.LastSlot);
            return ReadSlots(now, la, lb);
        };
        int32_t k = 0;
        for (; k + 4 <= run; k += 4) {
            const __m128 v0 = stepAhead();
            const __m128 v1 = stepAhead();
            __m128 out01, mixed01;
            mixTwo(v0, v1, out01, mixed01);
            const __m128 v2 = stepAhead();
            const __m128 v3 = stepAhead();
            __m128 out23, mixed23;
            mixTwo(v2, v3, out23, mixed23);
            _mm_storeu_ps(a + k, _mm_shuffle_ps(mixed01, mixed23, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(b + k, _mm_shuffle_ps(out01, out23, _MM_SHUFFLE(3, 1, 3, 1)));
        }
        for (; k < run; ++k) {
            mixOne(step(), a + k, b + k);
        }
        wa += run;
        wb += run;
        if (wa == lengthA) wa = 0;
        if (wb == lengthB) wb = 0;
        s += run;
    }
    alignas(32) double heads[4];
    _mm256_store_pd(heads, p);
    Leave(RA, heads, wa, behindA, lastA, randomA);
    Leave(RB, heads + 2, wb, behindB, lastB, InStep ? randomA : randomB);
    la[lengthA] = keptA;
    lb[lengthB] = keptB;
}

template <bool MaskedA, bool MaskedB, class Run>
TLV_PAIR_INLINE void PairRuns(Run& RA, Run& RB, float* A, float* B, int32_t N, float Mix, bool InStep)
{
    if (!InStep)
        PairRuns<MaskedA, MaskedB, false, false>(RA, RB, A, B, N, Mix);
    else if (!MaskedA && !MaskedB && RA.Threshold == RB.Threshold)
        PairRuns<false, false, true, true>(RA, RB, A, B, N, Mix);
    else
        PairRuns<MaskedA, MaskedB, true, false>(RA, RB, A, B, N, Mix);
}

// One string's heads in lanes (forward, backward), as a pair's are.
struct HeadPair {
    __m128d Step, Span, Top, Bottom;
    __m128i LastSlot;
};

TLV_PAIR_INLINE bool Inside(__m128d Low, __m128d High, const HeadPair& H)
{
    return !_mm_movemask_pd(_mm_or_pd(_mm_cmp_pd(High, H.Top, _CMP_GE_OQ), _mm_cmp_pd(Low, H.Bottom, _CMP_LT_OQ)));
}

TLV_PAIR_INLINE __m128d Advance(__m128d P, const HeadPair& H)
{
    P = _mm_add_pd(P, H.Step);
    while (!Inside(P, P, H)) {
        P = _mm_blendv_pd(P, _mm_sub_pd(P, H.Span), _mm_cmp_pd(P, H.Top, _CMP_GE_OQ));
        P = _mm_blendv_pd(P, _mm_add_pd(P, H.Span), _mm_cmp_pd(P, H.Bottom, _CMP_LT_OQ));
    }
    return P;
}

// As FramesInside for a pair.
TLV_PAIR_INLINE int32_t FramesInside(__m128d P, const HeadPair& H, int32_t N)
{
    const __m128d slack = _mm_set1_pd(1e-9);
    auto fits = [&](int32_t n) __attribute__((always_inline)) TLV_PAIR_TARGET {
        const __m128d reach = _mm_add_pd(P, _mm_mul_pd(H.Step, _mm_set1_pd(double(n))));
        return Inside(_mm_sub_pd(reach, slack), _mm_add_pd(reach, slack), H);
    };
    if (fits(N)) return N;
    const __m128d room = _mm_blend_pd(_mm_sub_pd(H.Span, P), P, 0b10);
    const __m128d speed = _mm_andnot_pd(_mm_set1_pd(-0.0), H.Step);
    alignas(16) double f[2];
    _mm_store_pd(f, _mm_min_pd(_mm_div_pd(room, speed), _mm_set1_pd(double(N))));
    int32_t n = int32_t(std::min(f[0], f[1]));
    for (; n > 0; n /= 2)
        if (fits(n)) break;
    return n;
}

// One frame's two reads at P in the low lanes (forward, backward).
TLV_PAIR_INLINE __m128 ReadHeads(__m128d P, const HeadPair& H, const float* Loop)
{
    const __m128i i = _mm_min_epi32(_mm_cvttpd_epi32(P), H.LastSlot);
    const __m128 f = _mm_cvtpd_ps(_mm_sub_pd(P, _mm_cvtepi32_pd(i)));
    const __m128 p = SlotPairs(Loop, uint64_t(_mm_cvtsi128_si64(i)));
    return Between(p, p, f);
}

// A twin of the string rendered alone (a second string in its state with its loop): its loop
// takes every slot the render averages, its block every sample, and the string's own block
// the pair's mix of the two (the twin's sample being the string's).
struct Twin {
    float* Loop;
    float* Out;
    float Mix;
};

// One string's block as PairRuns renders a pair's, with Twinned for a twin.
template <bool Masked, bool Twinned, class Run>
TLV_PAIR_INLINE void AloneRuns(Run& R, float* Out, int32_t N, const Twin& T = {})
{
    float* const loop = R.Loop;
    const int32_t length = R.Length;
    const float kept = loop[length];
    loop[length] = loop[0];
    const double inf = std::numeric_limits<double>::infinity();
    const HeadPair h{_mm_setr_pd(R.ForwardStep, R.BackwardStep), _mm_set1_pd(R.Span), _mm_setr_pd(R.Span, inf),
                     _mm_setr_pd(-inf, 0.0), _mm_set1_epi32(length - 1)};
    __m128d p = _mm_setr_pd(R.Forward, R.Backward);
    const __m128 gain = _mm_set1_ps(R.Gain);
    dsp::CardRandom random = R.Random;
    int32_t w = R.W;
    float behind = R.Behind, last = R.Last;
    const uint32_t threshold = R.Threshold;
    const __m128 mix = _mm_set1_ps(T.Mix);
    // (0 + forward) + backward, as the step sums them.
    auto sum = [&](__m128 V) __attribute__((always_inline))
    {
        return _mm_cvtss_f32(_mm_mul_ss(
            _mm_add_ss(_mm_add_ss(_mm_setzero_ps(), V), _mm_shuffle_ps(V, V, _MM_SHUFFLE(1, 1, 1, 1))), gain));
    };
    // Sample I of the block; a twin's is the same.
    auto put = [&](int32_t I, float X) __attribute__((always_inline))
    {
        if constexpr (Twinned) {
            T.Out[I] = X;
            X = X + T.Mix * (X - X);
        }
        Out[I] = X;
    };
    for (int32_t s = 0; s < N;) {
        const int32_t run = w == 0 ? 0 : FramesInside(p, h, std::min(N - s, length - w));
        if (run == 0) {
            DampAt<Masked, true>(loop + w, behind, last, threshold, random.NextBits24(), Twinned ? T.Loop + w : nullptr);
            if (w == 0) loop[length] = behind;
            w = w + 1 == length ? 0 : w + 1;
            p = Advance(p, h);
            put(s++, sum(ReadHeads(p, h, loop)));
            continue;
        }
        float* here = loop + w;
        float* also = Twinned ? T.Loop + w : nullptr;
        auto damp = [&]() __attribute__((always_inline))
        {
            DampAt<Masked, true>(here++, behind, last, threshold, random.NextBits24(), also);
            if constexpr (Twinned) ++also;
        };
        auto step = [&]() __attribute__((always_inline)) TLV_PAIR_TARGET
        {
            damp();
            p = _mm_add_pd(p, h.Step);
            return ReadHeads(p, h, loop);
        };
        // The next two frames' positions, and their slots and fractions in one set of wide steps
        // (the two frames in the lanes of a pair's four heads), worked out a pair ahead of their
        // reads: the reads then wait only on the averaging before them.
        struct Ahead {
            __m128d P;
            HeadSlots S;
        };
        auto ahead = [&](__m128d From) __attribute__((always_inline)) TLV_PAIR_TARGET
        {
            const __m128d first = _mm_add_pd(From, h.Step);
            const __m128d second = _mm_add_pd(first, h.Step);
            return Ahead{second, SlotsAt(_mm256_set_m128d(second, first), h.LastSlot)};
        };
        Ahead next = ahead(p);
        // Two frames' reads (forward, backward, forward, backward); each frame's slots are read
        // after its own averaging and before the next one's.
        auto two = [&]() __attribute__((always_inline)) TLV_PAIR_TARGET
        {
            const Ahead now = next;
            p = now.P;
            next = ahead(p);
            damp();
            const __m128 a = SlotPairs(loop, now.S.A);
            damp();
            return Between(a, SlotPairs(loop, now.S.B), now.S.F);
        };
        int32_t k = 0;
        for (; k + 4 <= run; k += 4) {
            const __m128 v01 = two(), v23 = two();
            const __m128 forward = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 backward = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(3, 1, 3, 1));
            __m128 v = _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_setzero_ps(), forward), backward), gain);
            if constexpr (Twinned) {
                _mm_storeu_ps(T.Out + s + k, v);
                // (v - v) x mix is exact (a zero, or not a number), so the fused step rounds as
                // the product then the sum do.
                v = _mm_fmadd_ps(_mm_sub_ps(v, v), mix, v);
            }
            _mm_storeu_ps(Out + s + k, v);
        }
        for (; k < run; ++k)
            put(s + k, sum(step()));
        w += run;
        if (w == length) w = 0;
        s += run;
    }
    alignas(16) double heads[2];
    _mm_store_pd(heads, p);
    Leave(R, heads, w, behind, last, random);
    loop[length] = kept;
}

} // namespace

TLV_PAIR_TARGET void TDSPPluckedString::Run::AloneInRuns(TDSPPluckedString& S, float* Out, int32_t N)
{
    Run r(S);
    if (r.Masked)
        AloneRuns<true, false>(r, Out, N);
    else
        AloneRuns<false, false>(r, Out, N);
}

TLV_PAIR_TARGET void TDSPPluckedString::Run::TwinsInRuns(TDSPPluckedString& A, TDSPPluckedString& B, float Mix)
{
    Run r(A);
    const Twin t{B.Loop, B.OutputBlock, Mix};
    const int32_t n = A.RenderBlockLength();
    if (r.Masked)
        AloneRuns<true, true>(r, A.OutputBlock, n, t);
    else
        AloneRuns<false, true>(r, A.OutputBlock, n, t);
}

TLV_PAIR_TARGET void TDSPPluckedString::Run::PairInRuns(TDSPPluckedString& A, TDSPPluckedString& B, float Mix)
{
    const int32_t n = A.RenderBlockLength();
    Run ra(A), rb(B);
    const bool inStep = std::memcmp(&ra.Random, &rb.Random, sizeof(ra.Random)) == 0;
    const int32_t masked = (ra.Masked ? 2 : 0) + (rb.Masked ? 1 : 0);
    if (masked == 3)
        PairRuns<true, true>(ra, rb, A.OutputBlock, B.OutputBlock, n, Mix, inStep);
    else if (masked == 2)
        PairRuns<true, false>(ra, rb, A.OutputBlock, B.OutputBlock, n, Mix, inStep);
    else if (masked == 1)
        PairRuns<false, true>(ra, rb, A.OutputBlock, B.OutputBlock, n, Mix, inStep);
    else
        PairRuns<false, false>(ra, rb, A.OutputBlock, B.OutputBlock, n, Mix, inStep);
}

bool TDSPPluckedString::Twins(TDSPPluckedString& A, TDSPPluckedString& B)
{
    if (&A == &B) return false;
    if (B.ComparedWith != &A || B.ComparedEdits != A.LoopEdits || B.OwnEditsCompared != B.LoopEdits) {
        B.ComparedWith = &A;
        B.ComparedEdits = A.LoopEdits;
        B.OwnEditsCompared = B.LoopEdits;
        // Slots past the length count once a new length makes them part of the loop, an edit.
        B.SameLoop =
            A.LoopLength == B.LoopLength && std::memcmp(A.Loop, B.Loop, sizeof(float) * size_t(A.LoopLength)) == 0;
    }
    return B.SameLoop && A.LoopLength == B.LoopLength && A.ForwardIncrement == B.ForwardIncrement &&
           A.BackwardIncrement == B.BackwardIncrement && A.ForwardPosition == B.ForwardPosition &&
           A.BackwardPosition == B.BackwardPosition && A.WriteIndex == B.WriteIndex &&
           std::bit_cast<uint32_t>(A.LastAverage) == std::bit_cast<uint32_t>(B.LastAverage) &&
           A.OutputGain == B.OutputGain && A.DampingChance == B.DampingChance && A.MaskedSteps == B.MaskedSteps &&
           std::memcmp(&A.Random, &B.Random, sizeof(A.Random)) == 0;
}

void TDSPPluckedString::RenderTwins(TDSPPluckedString& A, TDSPPluckedString& B, float Mix)
{
    // A renders alone, not an edit of its loop: B takes what the block changes as it goes.
    Run::TwinsInRuns(A, B, Mix);
    B.ForwardPosition = A.ForwardPosition;
    B.BackwardPosition = A.BackwardPosition;
    B.WriteIndex = A.WriteIndex;
    B.LastAverage = A.LastAverage;
    B.Random = A.Random;
}

void TDSPPluckedString::ProcessPair(TDSPPluckedString& A, TDSPPluckedString& B, float Mix)
{
    const bool lanes = InLanesHere(A) && InLanesHere(B);
    if (lanes && Twins(A, B)) return RenderTwins(A, B, Mix);
    // Rendered apart, the loops may part.
    B.SameLoop = false;
    if (lanes) return Run::PairInRuns(A, B, Mix);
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

#undef TLV_PAIR_INLINE
#undef TLV_PAIR_TARGET
