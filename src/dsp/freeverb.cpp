#include "dsp/freeverb.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dsp/float4.h"

// The eight-lane helpers are always inlined into the function built for them: no call passes
// such a vector, whatever its ABI.
#pragma GCC diagnostic ignored "-Wpsabi"

void TDSPFreeverbFilter::SetLength(int32_t Value)
{
    Value = std::max(Value, 1);
    if (Position >= Value) Position = 0;
    Buffer.resize(size_t(Value), 0.0f);
    Length = Value;
}

void TDSPComb::Process()
{
    float& slot = Buffer[size_t(Position)];
    OutputValue = dsp::FlushDenormal(slot);
    FilterStore = dsp::FlushDenormal(OutputValue * Damp2 + FilterStore * Damp1);
    slot = FilterStore * Feedback + InputValue;
    if (++Position >= Length) Position = 0;
}

void TDSPComb::SetDamp(float Value)
{
    Damp1 = Value;
    Damp2 = 1.0f - Value;
}

void TDSPAllpass::Process()
{
    float& slot = Buffer[size_t(Position)];
    const float b = dsp::FlushDenormal(slot);
    OutputValue = b - InputValue;
    slot = InputValue + b * Feedback;
    if (++Position >= Length) Position = 0;
}

TDSPFreeverb::TDSPFreeverb()
{
    for (int32_t k = 0; k < kCombCount; ++k)
        Combs[size_t(k)].Reserve(kCombTuning[size_t(k)] + kMaxSpread);
    for (int32_t k = 0; k < kAllpassCount; ++k)
        Allpasses[size_t(k)].Reserve(kAllpassTuning[size_t(k)] + kMaxSpread);
    SetBufferLengths();
}

void TDSPFreeverb::Update()
{
    const bool frozen = Mode >= 0.5f;
    RoomSizeInEffect = frozen ? 1.0f : RoomSize;
    DampingInEffect = frozen ? 0.0f : Damping;
    for (TDSPComb& c : Combs) {
        c.SetFeedback(RoomSizeInEffect);
        c.SetDamp(DampingInEffect);
    }
}

void TDSPFreeverb::SetRoomSize(float Value)
{
    RoomSize = std::min(Value * 0.2999f + 0.7f, 1.0f);
    Update();
}

void TDSPFreeverb::SetDamp(float Value)
{
    Damping = (1.0f - Value) * 0.4f;
    Update();
}

void TDSPFreeverb::SetMode(float Value)
{
    Mode = Value;
    Update();
}

void TDSPFreeverb::SetBufferLengths()
{
    // Spreads beyond the room set aside would allocate on the audio thread.
    const int32_t spread = std::clamp(SpreadOffset, 0, kMaxSpread);
    for (int32_t k = 0; k < kCombCount; ++k)
        Combs[size_t(k)].SetLength(kCombTuning[size_t(k)] + spread);
    for (int32_t k = 0; k < kAllpassCount; ++k)
        Allpasses[size_t(k)].SetLength(kAllpassTuning[size_t(k)] + spread);
}

// The input reaches the combs unscaled: no input gain, not even while frozen, so the card's
// wet level alone sets how loud the reverb is and a frozen room still takes new sound.
void TDSPFreeverb::Process()
{
    float sum = 0.0f;
    for (TDSPComb& c : Combs) {
        c.InputValue = InputValue;
        c.Process();
        sum += c.OutputValue;
    }
    for (TDSPAllpass& a : Allpasses) {
        a.InputValue = sum;
        a.Process();
        sum = a.OutputValue;
    }
    OutputValue = sum;
}

static_assert(TDSPFreeverb::kMaxAhead <=
              *std::min_element(TDSPFreeverb::kAllpassTuning.begin(), TDSPFreeverb::kAllpassTuning.end()));
static_assert(TDSPFreeverb::kMaxAhead <=
              *std::min_element(TDSPFreeverb::kCombTuning.begin(), TDSPFreeverb::kCombTuning.end()));

namespace {

// Samples of a stage from its position up to Count, before its buffer wraps.
int32_t RunBeforeWrap(const TDSPFreeverbFilter& F, int32_t Count) { return std::min(Count, F.Length - F.Position); }

void Advance(TDSPFreeverbFilter& F, int32_t Count)
{
    F.Position += Count;
    if (F.Position >= F.Length) F.Position -= F.Length;
}

using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Float8 Load8(const float* P)
{
    Float8 v;
    std::memcpy(&v, P, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void Store8(float* P, Float8 V) { std::memcpy(P, &V, sizeof V); }

// dsp::FlushDenormal in each lane.
[[gnu::always_inline]] inline Float8 Flush8(Float8 V) { return (((Int8)V & 0x7f800000) == 0) ? Float8{} : V; }

[[gnu::always_inline]] inline dsp::Float4 Flush4(dsp::Float4 V)
{
    return (((dsp::Int4)V & 0x7f800000) == 0) ? dsp::Float4{} : V;
}

// Rows become columns: R[k][t] moves to R[t][k].
[[gnu::always_inline]] inline void Transpose8(Float8 (&R)[8])
{
    Float8 t[8], u[8];
    for (int32_t p = 0; p < 4; ++p) {
        t[2 * p] = __builtin_shufflevector(R[2 * p], R[2 * p + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[2 * p + 1] = __builtin_shufflevector(R[2 * p], R[2 * p + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int32_t p = 0; p < 2; ++p) {
        const Float8 a = t[4 * p], b = t[4 * p + 1], c = t[4 * p + 2], d = t[4 * p + 3];
        u[4 * p] = __builtin_shufflevector(a, c, 0, 1, 8, 9, 4, 5, 12, 13);
        u[4 * p + 1] = __builtin_shufflevector(a, c, 2, 3, 10, 11, 6, 7, 14, 15);
        u[4 * p + 2] = __builtin_shufflevector(b, d, 0, 1, 8, 9, 4, 5, 12, 13);
        u[4 * p + 3] = __builtin_shufflevector(b, d, 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int32_t q = 0; q < 4; ++q) {
        R[q] = __builtin_shufflevector(u[q], u[q + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        R[q + 4] = __builtin_shufflevector(u[q], u[q + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// One engine's eight combs over a run in which none wraps, as the sample loop holds them.
struct CombLanes {
    float* Slot[TDSPFreeverb::kCombCount];
    float Store[TDSPFreeverb::kCombCount], D1[TDSPFreeverb::kCombCount], D2[TDSPFreeverb::kCombCount];
    float Feedback[TDSPFreeverb::kCombCount], Last[TDSPFreeverb::kCombCount];
    float* Out;
};

static_assert(TDSPFreeverb::kCombCount == 8, "one comb a lane");

// Eight samples at a time: each comb's eight slots are read along time, summed along time,
// turned so the lanes are the combs, stepped through the one-pole recurrence sample by sample
// (every comb at once, each engine's chain beside the other's), and turned back. Per lane the
// same operations in the same order as the sample loop. Returns the samples done.
template <int32_t E> [[gnu::always_inline]] inline int32_t CombEights(CombLanes (&L)[E], int32_t M)
{
    Float8 store[E], d1[E], d2[E], fb[E], last[E];
    for (int32_t e = 0; e < E; ++e) {
        store[e] = Load8(L[e].Store);
        d1[e] = Load8(L[e].D1);
        d2[e] = Load8(L[e].D2);
        fb[e] = Load8(L[e].Feedback);
        last[e] = Load8(L[e].Last);
    }
    int32_t i = 0;
    for (; i + 8 <= M; i += 8) {
        Float8 r[E][8];
        for (int32_t e = 0; e < E; ++e) {
            Float8 sum{};
            for (int32_t k = 0; k < 8; ++k) {
                r[e][k] = Flush8(Load8(L[e].Slot[k] + i));
                sum += r[e][k];
            }
            Store8(L[e].Out + i, sum);
            Transpose8(r[e]);
            last[e] = r[e][7];
        }
        for (int32_t t = 0; t < 8; ++t)
            for (int32_t e = 0; e < E; ++e) {
                store[e] = Flush8(r[e][t] * d2[e] + store[e] * d1[e]);
                r[e][t] = store[e] * fb[e];
            }
        for (int32_t e = 0; e < E; ++e) {
            Transpose8(r[e]);
            for (int32_t k = 0; k < 8; ++k)
                Store8(L[e].Slot[k] + i, r[e][k]);
        }
    }
    for (int32_t e = 0; e < E; ++e) {
        Store8(L[e].Store, store[e]);
        Store8(L[e].Last, last[e]);
    }
    return i;
}

template <int32_t E> int32_t CombEightsGeneric(CombLanes (&L)[E], int32_t M) { return CombEights<E>(L, M); }
template <int32_t E> __attribute__((target("avx2"))) int32_t CombEightsWide(CombLanes (&L)[E], int32_t M)
{
    return CombEights<E>(L, M);
}

// The sample loop, from sample From of the run.
void CombTail(CombLanes& L, int32_t From, int32_t M)
{
    constexpr int32_t K = TDSPFreeverb::kCombCount;
    for (int32_t i = From; i < M; ++i) {
        float sum = 0.0f;
#pragma GCC unroll 8
        for (int32_t k = 0; k < K; ++k) {
            const float o = dsp::FlushDenormal(L.Slot[k][i]);
            L.Last[k] = o;
            L.Store[k] = dsp::FlushDenormal(o * L.D2[k] + L.Store[k] * L.D1[k]);
            L.Slot[k][i] = L.Store[k] * L.Feedback[k];
            sum += o;
        }
        L.Out[i] = sum;
    }
}

// The all-passes in series over Out, which holds the combs' sum.
void RunAllpasses(TDSPFreeverb& F, float* Out, int32_t Count)
{
    for (TDSPAllpass& a : F.Allpasses) {
        a.InputValue = Out[Count - 1];
        for (int32_t done = 0; done < Count;) {
            const int32_t m = RunBeforeWrap(a, Count - done);
            float* s = a.Buffer.data() + a.Position;
            float* o = Out + done;
            const float fb = a.Feedback;
            int32_t i = 0;
            // No slot of the run is read after it is written, so the samples are independent.
            for (; i + 4 <= m; i += 4) {
                const dsp::Float4 in = dsp::Load4(o + i), b = Flush4(dsp::Load4(s + i));
                dsp::Store4(s + i, in + b * fb);
                dsp::Store4(o + i, b - in);
            }
            for (; i < m; ++i) {
                const float in = o[i];
                const float b = dsp::FlushDenormal(s[i]);
                s[i] = in + b * fb;
                o[i] = b - in;
            }
            Advance(a, m);
            done += m;
        }
        a.OutputValue = Out[Count - 1];
    }
    F.OutputValue = Out[Count - 1];
}

// RenderAhead of E engines, their combs in runs that none of them wraps within.
template <int32_t E> void RenderEngines(TDSPFreeverb* const (&F)[E], float* const (&Out)[E], int32_t Count)
{
    if (Count <= 0) return;
    constexpr int32_t K = TDSPFreeverb::kCombCount;
    CombLanes lanes[E];
    for (int32_t e = 0; e < E; ++e)
        for (int32_t k = 0; k < K; ++k) {
            TDSPComb& c = F[e]->Combs[size_t(k)];
            c.AheadStart = c.Position;
            lanes[e].Store[k] = c.FilterStore;
            lanes[e].D1[k] = c.Damp1;
            lanes[e].D2[k] = c.Damp2;
            lanes[e].Feedback[k] = c.Feedback;
            lanes[e].Last[k] = c.OutputValue;
        }
    const bool wide = F[0]->WideLanes;
    for (int32_t done = 0; done < Count;) {
        int32_t m = Count - done;
        for (int32_t e = 0; e < E; ++e)
            for (const TDSPComb& c : F[e]->Combs)
                m = RunBeforeWrap(c, m);
        for (int32_t e = 0; e < E; ++e) {
            for (int32_t k = 0; k < K; ++k) {
                TDSPComb& c = F[e]->Combs[size_t(k)];
                lanes[e].Slot[k] = c.Buffer.data() + c.Position;
            }
            lanes[e].Out = Out[e] + done;
        }
        const int32_t eights = wide ? CombEightsWide<E>(lanes, m) : CombEightsGeneric<E>(lanes, m);
        for (int32_t e = 0; e < E; ++e) {
            CombTail(lanes[e], eights, m);
            for (TDSPComb& c : F[e]->Combs)
                Advance(c, m);
        }
        done += m;
    }
    for (int32_t e = 0; e < E; ++e) {
        for (int32_t k = 0; k < K; ++k) {
            F[e]->Combs[size_t(k)].FilterStore = lanes[e].Store[k];
            F[e]->Combs[size_t(k)].OutputValue = lanes[e].Last[k];
        }
        RunAllpasses(*F[e], Out[e], Count);
    }
}

} // namespace

void TDSPFreeverb::RenderAhead(float* Out, int32_t Count)
{
    TDSPFreeverb* const engines[1] = {this};
    float* const outs[1] = {Out};
    RenderEngines<1>(engines, outs, Count);
}

void TDSPFreeverb::RenderAheadPair(TDSPFreeverb& A, float* OutA, TDSPFreeverb& B, float* OutB, int32_t Count)
{
    TDSPFreeverb* const engines[2] = {&A, &B};
    float* const outs[2] = {OutA, OutB};
    RenderEngines<2>(engines, outs, Count);
}

void TDSPFreeverb::AddInput(const float* In, int32_t Count)
{
    if (Count <= 0) return;
    for (TDSPComb& c : Combs) {
        for (int32_t done = 0, p = c.AheadStart; done < Count;) {
            const int32_t m = std::min(Count - done, c.Length - p);
            float* slot = c.Buffer.data() + p;
            const float* in = In + done;
            int32_t i = 0;
            for (; i + 4 <= m; i += 4)
                dsp::Store4(slot + i, dsp::Load4(slot + i) + dsp::Load4(in + i));
            for (; i < m; ++i)
                slot[i] += in[i];
            done += m;
            p = 0;
        }
        c.InputValue = In[Count - 1];
    }
    InputValue = In[Count - 1];
}
