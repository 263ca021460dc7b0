#include "dsp/phaser.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include <immintrin.h>

#include "foundation/signal_blocks.h"

namespace dsp {
namespace {

int32_t StageCount(int32_t Value)
{
    if (Value > PhaserCore::kMaxStages) Value = PhaserCore::kMaxStages;
    if (Value % 2 != 0) --Value;
    return Value < 2 ? 2 : Value;
}

// Above this gain of the feedback loop the feedbacks are scaled so that the gain runs from here up
// to kTopLoopGain over what the ranges allow (2, both feedbacks and cross-feeds at one).
constexpr double kKneeLoopGain = 0.99;
constexpr double kTopLoopGain = 0.995;
constexpr double kHighestLoopGain = 2.0;
constexpr int32_t kLoopPhaseSteps = 64;

// One chain of first-order all-passes with coefficient G; C is 1 - G^2. The fused form writes
// each stage as y = C u - G x, one fused step on the chain of stages that sets the pace (the
// state v = G u + x branches off it). It rounds differently from the two-step form, so it runs
// only where the feedback loop is damped enough to keep those differences small; a loop near
// unity gain would let them grow, and there the two-step form keeps the samples as they were.
// std::fma rounds alike on every machine, so the two-lane path can give these samples exactly.
template <bool Fused> inline float Chain(float In, float* States, int32_t Stages, float G, float C)
{
    for (int32_t s = 0; s < Stages; ++s) {
        const float u = States[s];
        if constexpr (Fused) {
            States[s] = std::fma(G, u, In);
            In = std::fma(-G, In, C * u);
        } else {
            const float v = G * u + In;
            In = std::fma(-G, v, u);
            States[s] = v;
        }
    }
    // Tiny coefficients push the stages' products below the normal range.
    return FlushSubnormal(In);
}

} // namespace

PhaserCore::PhaserCore() { Clear(); }

void PhaserCore::BuffersChanged()
{
    TDSPStereoEffect::BuffersChanged();
    Offsets.Allocate(Info->SamplesPerMs);
    Recalculate();
    Clear();
}

void PhaserCore::ReleaseBuffers()
{
    Offsets.Free();
    TDSPStereoEffect::ReleaseBuffers();
}

void PhaserCore::Recalculate()
{
    TDSPStereoEffect::Recalculate();
    Offsets.SetOffset(StereoOffset, Info->SamplesPerMs);
}

void PhaserCore::Clear()
{
    std::fill(std::begin(StatesLeft), std::end(StatesLeft), 0.0f);
    std::fill(std::begin(StatesRight), std::end(StatesRight), 0.0f);
    FeedbackStateLeft = 0.0f;
    FeedbackStateRight = 0.0f;
    PreviousLeft = 0.0f;
    PreviousRight = 0.0f;
    Offsets.Clear();
}

void PhaserCore::SetStagesLeft(int32_t Value)
{
    Value = StageCount(Value);
    if (Value == StagesLeft) return;
    StagesLeft = Value;
    Clear();
}

void PhaserCore::SetStagesRight(int32_t Value)
{
    Value = StageCount(Value);
    if (Value == StagesRight) return;
    StagesRight = Value;
    Clear();
}

void PhaserCore::SetFeedbackLeft(float Value) { FeedbackLeft = std::clamp(Value, -1.0f, 1.0f); }
void PhaserCore::SetFeedbackRight(float Value) { FeedbackRight = std::clamp(Value, -1.0f, 1.0f); }
void PhaserCore::SetCrossLeftToRight(float Value) { CrossLeftToRight = std::clamp(Value, -1.0f, 1.0f); }
void PhaserCore::SetCrossRightToLeft(float Value) { CrossRightToLeft = std::clamp(Value, -1.0f, 1.0f); }
void PhaserCore::SetPhaseLeft(float Value) { PhaseLeft = std::clamp(Value, 0.0f, 1.0f); }
void PhaserCore::SetPhaseRight(float Value) { PhaseRight = std::clamp(Value, 0.0f, 1.0f); }
void PhaserCore::SetDepthLeft(float Value) { DepthLeft = std::clamp(Value, 0.0f, 1.0f); }
void PhaserCore::SetDepthRight(float Value) { DepthRight = std::clamp(Value, 0.0f, 1.0f); }

void PhaserCore::SetStereoOffset(float Value)
{
    Value = std::clamp(Value, -OffsetLines::kMaxOffsetMs, OffsetLines::kMaxOffsetMs);
    if (Value == StereoOffset) return;
    StereoOffset = Value;
    Recalculate();
}

float PhaserCore::Coefficient(float Phase, float Depth, float L)
{
    constexpr float kScale = static_cast<float>(1.0 / (std::numbers::e * std::numbers::e - 1.0));
    const float c = (std::exp(2.0f * L) - 1.0f) * kScale;
    const float g = 1.0f - (1.0f - Depth) * Phase - Depth * (1.0f - Phase) * c;
    // NaN from a wild LFO value falls to 0 as well.
    return g > 1.0f ? 1.0f : (g >= 0.0f ? g : 0.0f);
}

// Both sides in the two low lanes of one register: the same operations in the same order as
// the per-sample path, so the samples are the same, with half the instructions in the way of
// the chain of stages that sets the pace. Needs the processor's fused multiply-add.
template <bool WithDry, bool Fused>
__attribute__((target("fma"))) void PhaserCore::RenderBothSides(float* Left, float* Right, float NewL, float NewR)
{
    const int32_t n = BlockFrames();
    const int32_t count = StagesLeft;
    const float inv = 1.0f / static_cast<float>(n);
    __m128 state[kMaxStages];
    for (int32_t s = 0; s < count; ++s)
        state[s] = _mm_setr_ps(StatesLeft[s], StatesRight[s], 0.0f, 0.0f);
    __m128 g = _mm_setr_ps(PreviousLeft, PreviousRight, 0.0f, 0.0f);
    const __m128 step = _mm_setr_ps((NewL - PreviousLeft) * inv, (NewR - PreviousRight) * inv, 0.0f, 0.0f);
    // The first sample adds the stored feedback; the fused form folds it into one step after.
    __m128 feedbackSource = _mm_setr_ps(FeedbackStateLeft, FeedbackStateRight, 0.0f, 0.0f);
    __m128 feedbackGain = _mm_set1_ps(1.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 level = _mm_set1_ps(InputLevel);
    const __m128 cross = _mm_setr_ps(CrossRightToLeft, CrossLeftToRight, 0.0f, 0.0f);
    const __m128 feedback = _mm_setr_ps(LoopFeedbackLeft, LoopFeedbackRight, 0.0f, 0.0f);
    const __m128 wet = _mm_setr_ps(WetLeft, WetRight, 0.0f, 0.0f);
    const __m128 dry = _mm_setr_ps(DryLeft, DryRight, 0.0f, 0.0f);
    const __m128 exponent = _mm_castsi128_ps(_mm_set1_epi32(0x7F800000));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // From 2^-40 up the table's values (below 1e-20) are under half a unit in the last place:
    // adding one gives the same sum back.
    const __m128 denormalFloor = _mm_set1_ps(0x1p-40f);
    const float* z = DenormalTable;
    for (int32_t i = 0; i < n; ++i) {
        g = _mm_add_ps(g, step);
        const __m128 x = _mm_unpacklo_ps(_mm_load_ss(Left + i), _mm_load_ss(Right + i));
        const __m128 c = _mm_fnmadd_ps(g, g, one);
        __m128 in = Fused ? _mm_fmadd_ps(feedbackSource, feedbackGain, _mm_mul_ps(x, level))
                          : _mm_add_ps(_mm_mul_ps(x, level), _mm_mul_ps(feedbackSource, feedbackGain));
        // Branches, not blends, so that the chain of stages does not wait for the tests: they
        // almost never pass while sound plays. Only the two low lanes carry the sides.
        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(in, magnitude), denormalFloor)) & 3) [[unlikely]]
            in = _mm_add_ps(in, _mm_set1_ps(z[i]));
        for (int32_t s = 0; s < count; ++s) {
            const __m128 u = state[s];
            if constexpr (Fused) {
                state[s] = _mm_fmadd_ps(g, u, in);
                in = _mm_fnmadd_ps(g, in, _mm_mul_ps(c, u));
            } else {
                const __m128 v = _mm_add_ps(_mm_mul_ps(g, u), in);
                in = _mm_fnmadd_ps(g, v, u);
                state[s] = v;
            }
        }
        // FlushSubnormal on both lanes, in a branch that keeps the flush off the path into the
        // next sample.
        const __m128i bits = _mm_castps_si128(_mm_and_ps(in, exponent));
        const __m128 tiny = _mm_castsi128_ps(_mm_cmpeq_epi32(bits, _mm_setzero_si128()));
        const __m128 swapped = _mm_shuffle_ps(in, in, _MM_SHUFFLE(3, 2, 0, 1));
        __m128 own = in;
        __m128 other = swapped;
        if (_mm_movemask_ps(tiny) & 3) [[unlikely]] {
            own = _mm_andnot_ps(tiny, in);
            other = _mm_andnot_ps(_mm_shuffle_ps(tiny, tiny, _MM_SHUFFLE(3, 2, 0, 1)), swapped);
        }
        const __m128 out = Fused ? _mm_fmadd_ps(other, cross, own) : _mm_add_ps(own, _mm_mul_ps(other, cross));
        feedbackSource = out;
        feedbackGain = feedback;
        __m128 y = _mm_mul_ps(out, wet);
        if constexpr (WithDry) y = _mm_add_ps(y, _mm_mul_ps(x, dry));
        Left[i] = Offsets.PushLeft(_mm_cvtss_f32(y));
        Right[i] = Offsets.PushRight(_mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 2, 0, 1))));
    }
    alignas(16) float lanes[4];
    for (int32_t s = 0; s < count; ++s) {
        _mm_store_ps(lanes, state[s]);
        StatesLeft[s] = lanes[0];
        StatesRight[s] = lanes[1];
    }
    _mm_store_ps(lanes, _mm_mul_ps(feedbackSource, feedbackGain));
    FeedbackStateLeft = lanes[0];
    FeedbackStateRight = lanes[1];
    PreviousLeft = NewL;
    PreviousRight = NewR;
}

bool PhaserCore::FusedForm() const
{
    // A bound on the loop's gain through cross-feed and feedback; false for NaN.
    const float loop = std::max(std::fabs(FeedbackLeft) * (1.0f + std::fabs(CrossRightToLeft)),
                                std::fabs(FeedbackRight) * (1.0f + std::fabs(CrossLeftToRight)));
    return loop <= kFusedLoopGain && std::max(StagesLeft, StagesRight) <= kFusedStages;
}

double PhaserCore::WorstLoopGain() const
{
    // The loop takes out = [[fL e^jt, xRL fR], [xLR fL e^jt, fR]] out', t the left chain's phase
    // against the right one's; its gain is that matrix's spectral radius, here at its worst over t.
    const double a = FeedbackLeft, d = FeedbackRight;
    const double cross = double(CrossRightToLeft) * FeedbackRight * double(CrossLeftToRight) * FeedbackLeft;
    double worst = 0.0;
    for (int32_t k = 0; k < kLoopPhaseSteps; ++k) {
        const std::complex<double> turn = std::polar(1.0, 2.0 * std::numbers::pi * k / kLoopPhaseSteps);
        const std::complex<double> trace = a * turn + d, det = (a * d - cross) * turn;
        const std::complex<double> root = std::sqrt(trace * trace - 4.0 * det);
        worst = std::max({worst, std::abs(trace + root) / 2.0, std::abs(trace - root) / 2.0});
    }
    return worst;
}

void PhaserCore::LoopFeedback(float& Left, float& Right) const
{
    Left = FeedbackLeft;
    Right = FeedbackRight;
    const double gain = WorstLoopGain();
    if (!(gain > kKneeLoopGain)) return;
    // Scaling both feedbacks scales the loop's gain alike.
    const double limited = kKneeLoopGain + (kTopLoopGain - kKneeLoopGain) *
                                               (std::min(gain, kHighestLoopGain) - kKneeLoopGain) /
                                               (kHighestLoopGain - kKneeLoopGain);
    Left = static_cast<float>(Left * limited / gain);
    Right = static_cast<float>(Right * limited / gain);
}

void PhaserCore::UpdateLoopFeedback()
{
    const float key[4] = {FeedbackLeft, FeedbackRight, CrossLeftToRight, CrossRightToLeft};
    if (std::equal(std::begin(key), std::end(key), std::begin(LoopKey))) return;
    std::copy(std::begin(key), std::end(key), std::begin(LoopKey));
    LoopFeedback(LoopFeedbackLeft, LoopFeedbackRight);
}

void PhaserCore::Render(float* Left, float* Right, float LfoLeft, float LfoRight)
{
    UpdateLoopFeedback();
    // Chosen once on the first call, not by a load-time resolver.
    static const bool fma = __builtin_cpu_supports("fma");
    if (!fma || StagesLeft != StagesRight || std::isnan(CrossLeftToRight) || std::isnan(CrossRightToLeft)) {
        RenderPerSample(Left, Right, LfoLeft, LfoRight);
        return;
    }
    if (Offsets.Capacity() == 0 || BlockFrames() <= 0) return;
    const float newL = Coefficient(PhaseLeft, DepthLeft, LfoLeft);
    const float newR = Coefficient(PhaseRight, DepthRight, LfoRight);
    if (FusedForm()) {
        if (DryNegligible)
            RenderBothSides<false, true>(Left, Right, newL, newR);
        else
            RenderBothSides<true, true>(Left, Right, newL, newR);
    } else if (DryNegligible) {
        RenderBothSides<false, false>(Left, Right, newL, newR);
    } else {
        RenderBothSides<true, false>(Left, Right, newL, newR);
    }
}

void PhaserCore::RenderPerSample(float* Left, float* Right, float LfoLeft, float LfoRight)
{
    UpdateLoopFeedback();
    const int32_t n = BlockFrames();
    if (Offsets.Capacity() == 0 || n <= 0) return;
    const float newL = Coefficient(PhaseLeft, DepthLeft, LfoLeft);
    const float newR = Coefficient(PhaseRight, DepthRight, LfoRight);
    if (FusedForm())
        PerSample<true>(Left, Right, newL, newR);
    else
        PerSample<false>(Left, Right, newL, newR);
}

template <bool Fused> void PhaserCore::PerSample(float* Left, float* Right, float NewL, float NewR)
{
    const int32_t n = BlockFrames();
    const float inv = 1.0f / static_cast<float>(n);
    const float stepL = (NewL - PreviousLeft) * inv;
    const float stepR = (NewR - PreviousRight) * inv;
    float gl = PreviousLeft;
    float gr = PreviousRight;
    const float* z = DenormalTable;
    float sourceL = FeedbackStateLeft;
    float sourceR = FeedbackStateRight;
    float gainL = 1.0f;
    float gainR = 1.0f;
    for (int32_t i = 0; i < n; ++i) {
        gl += stepL;
        gr += stepR;
        const auto input = [](float X, float Source, float Gain) {
            return Fused ? std::fma(Source, Gain, X) : X + Source * Gain;
        };
        const auto crossed = [](float Own, float Other, float Cross) {
            return Fused ? std::fma(Other, Cross, Own) : Own + Other * Cross;
        };
        const float inL = Chain<Fused>(input(Left[i] * InputLevel, sourceL, gainL) + z[i], StatesLeft, StagesLeft, gl,
                                       std::fma(-gl, gl, 1.0f));
        const float inR = Chain<Fused>(input(Right[i] * InputLevel, sourceR, gainR) + z[i], StatesRight, StagesRight,
                                       gr, std::fma(-gr, gr, 1.0f));
        const float l = crossed(inL, inR, CrossRightToLeft);
        const float r = crossed(inR, inL, CrossLeftToRight);
        sourceL = l;
        sourceR = r;
        gainL = LoopFeedbackLeft;
        gainR = LoopFeedbackRight;
        if (DryNegligible) {
            Left[i] = Offsets.PushLeft(l * WetLeft);
            Right[i] = Offsets.PushRight(r * WetRight);
        } else {
            Left[i] = Offsets.PushLeft(l * WetLeft + Left[i] * DryLeft);
            Right[i] = Offsets.PushRight(r * WetRight + Right[i] * DryRight);
        }
    }
    FeedbackStateLeft = sourceL * gainL;
    FeedbackStateRight = sourceR * gainR;
    PreviousLeft = NewL;
    PreviousRight = NewR;
}

} // namespace dsp
