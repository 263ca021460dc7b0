#include "dsp/vector_ops.h"

#include "dsp/float4.h"
#include "foundation/hot_code.h"

namespace {

constexpr uint32_t kGroup = 16;

// Four lanes a step: at -O2 a plain loop stays one sample at a time, since Dst may be A or B.
// Each step reads its lanes before it writes them, so Dst may still be A or B.
template <typename Op> void Binary(float* Dst, const float* A, const float* B, uint32_t Count, Op op)
{
    dsp::Lanes(int32_t(Count), [&](auto L, int32_t J) { L.Put(Dst + J, op(L.Get(A + J), L.Get(B + J))); });
}

template <typename Op> void Pair(float* Dst, const float* Src, const float* P, uint32_t Count, Op op)
{
    uint32_t i = 0;
    for (; i + kGroup <= Count; i += kGroup)
        for (uint32_t k = 0; k < kGroup; k += 2) {
            Dst[i + k] = op(Src[i + k], P[0]);
            Dst[i + k + 1] = op(Src[i + k + 1], P[1]);
        }
    for (; i < Count; i += 2) {
        Dst[i] = op(Src[i], P[0]);
        Dst[i + 1] = op(Src[i + 1], P[1]);
    }
}

constexpr auto kMul = [](auto a, auto b) { return a * b; };
constexpr auto kAdd = [](auto a, auto b) { return a + b; };
constexpr auto kSub = [](auto a, auto b) { return a - b; };

TLV_HOT void PlainMul(float* Dst, const float* A, const float* B, uint32_t Count) { Binary(Dst, A, B, Count, kMul); }
void PlainAdd(float* Dst, const float* A, const float* B, uint32_t Count) { Binary(Dst, A, B, Count, kAdd); }
void PlainSub(float* Dst, const float* A, const float* B, uint32_t Count) { Binary(Dst, A, B, Count, kSub); }
void PlainScalePair(float* Dst, const float* Src, const float* P, uint32_t Count) { Pair(Dst, Src, P, Count, kMul); }
void PlainOffsetPair(float* Dst, const float* Src, const float* P, uint32_t Count) { Pair(Dst, Src, P, Count, kAdd); }

} // namespace

constinit const TVectorOps VectorOps = {&PlainMul, &PlainAdd, &PlainSub, &PlainScalePair, &PlainOffsetPair};
