#include "cards/effects/fft_pitchscale.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/computed_oscillators.h"
#include "dsp/fast_atan.h"
#include "dsp/fft.h"
#include "dsp/float4.h"
#include "foundation/conversions.h"

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kInvTwoPi = 1.0f / kTwoPi;
constexpr float kHannOverlapGain = 1.5f;
constexpr float kHalfPi = 0.5f * std::numbers::pi_v<float>;

using dsp::Float4;
using dsp::Int4;

Float4 Sqrt4(Float4 X) { return _mm_sqrt_ps(X); }

Float4 Select4(Int4 Mask, Float4 A, Float4 B) { return Mask ? A : B; }

// atan2 in each lane, with the library's signs and ends: atan2(+-0, x) is +-0 for x >= +0 and
// +-pi for x <= -0.
Float4 Atan2_4(Float4 Y, Float4 X)
{
    const Float4 ax = dsp::AbsV(X), ay = dsp::AbsV(Y);
    const Int4 steep = ay > ax;
    const Float4 big = Select4(steep, ay, ax), small = Select4(steep, ax, ay);
    // The lanes with both zero take 0; their quotient is thrown away.
    const Float4 z = Select4(big > 0.0f, small / big, Float4{});
    Float4 r = dsp::AtanUnit(z);
    r = Select4(steep, kHalfPi - r, r);
    r = Select4(reinterpret_cast<Int4>(X) < 0, kPi - r, r);
    return reinterpret_cast<Float4>(reinterpret_cast<Int4>(r) | (reinterpret_cast<Int4>(Y) & int32_t(0x80000000u)));
}

// Nearest integer, halves to even, as RoundF in the default rounding mode (for |X| < 2^22).
Float4 RoundEven4(Float4 X)
{
    constexpr float kShift = 12582912.0f; // 1.5 x 2^23: adding it leaves no fraction bits
    return (X + kShift) - kShift;
}

// The nearest integer, made even away from zero when odd.
Float4 EvenAwayFromZero4(Float4 X)
{
    Int4 q = __builtin_convertvector(RoundEven4(X), Int4);
    const Int4 odd = q & 1;
    q = q >= 0 ? q + odd : q - odd;
    return __builtin_convertvector(q, Float4);
}

} // namespace

TDSP_FFT_Pitchscale::TDSP_FFT_Pitchscale()
{
    PrepareFFTTables(); // here, not in the first block
    SetOversampling(4);
    SetFrameSize(64);
    SetPitch(2.0f);
}

void TDSP_FFT_Pitchscale::SetFrameSize(int32_t N)
{
    // Only powers of two up to the arrays' size transform.
    N = std::clamp(N, 2, kMaxFrame);
    N = 1 << LowestSetBit(uint16_t(N));
    FrameN = N;
    TwoN = 2 * N;
    HalfN = N / 2;
    InvN = 1.0f / float(N);
    Hop = Oversampling > 0 ? N / Oversampling : N;
    ExpectedAdvance = kTwoPi * float(Hop) / float(N);
    InputLatency = N - Hop;
    // Twice the Hann window on the analysis and synthesis sides: frames a hop apart add up to
    // 1.5 times the input at 1 / ((N/2) x oversampling) alone, so that is divided out.
    OutputScale = Oversampling > 0 ? 1.0f / (float(HalfN) * float(Oversampling) * kHannOverlapGain) : 0.0f;
    Log2N = std::log(float(N)) / std::log(2.0f);
    for (int32_t k = 0; k < N; ++k)
        Window[size_t(k)] = 0.5f - 0.5f * std::cos(kTwoPi * float(k) / float(N));
    for (int32_t k = 0; k <= HalfN; ++k) {
        const double a = 2.0 * std::numbers::pi * double(k) / double(N);
        SplitCos[size_t(k)] = float(std::cos(a));
        SplitSin[size_t(k)] = float(std::sin(a));
    }
    BinSpacing = float(Info->SampleRate) * InvN;
    InvBinSpacing = 1.0f / BinSpacing;
}

void TDSP_FFT_Pitchscale::SetOversampling(int32_t N)
{
    Oversampling = N;
    InvOversampling = N != 0 ? 1.0f / float(N) : 0.0f;
}

void TDSP_FFT_Pitchscale::SetPitch(float Factor)
{
    Pitch = Factor;
    InvPitch = Factor != 0 ? 1.0f / Factor : 0.0f;
}

void TDSP_FFT_Pitchscale::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    BinSpacing = float(Info->SampleRate) * InvN;
    InvBinSpacing = 1.0f / BinSpacing;
}

void TDSP_FFT_Pitchscale::FFT(int32_t Sign)
{
    const float angle = Sign < 0 ? kFFTInverseAngle : kFFTForwardAngle;
    // Bins that come out exactly zero take their neighbour's level in the synthesis, so this
    // keeps the rounding its sound was made with.
    FourierBitsByRecurrence(FrameN, LowestSetBit(uint16_t(FrameN)), WorkRe.data(), WorkIm.data(), Scratch.data(),
                            ScratchIm.data(), angle);
    std::copy_n(Scratch.begin(), FrameN, WorkRe.begin());
    std::copy_n(ScratchIm.begin(), FrameN, WorkIm.begin());
}

void TDSP_FFT_Pitchscale::ProcessBlock()
{
    if (!InputBlock || !OutputBlock) return;
    if (Position == -1) Position = InputLatency;
    if (Cleared == -1) {
        for (auto* a : {&InputQueue, &OutputQueue, &WorkRe, &WorkIm, &AnalysisFreq, &AnalysisMag})
            a->fill(0.0f);
        LastPhase.fill(0.0f);
        PhaseSum.fill(0.0f);
        Accumulator.fill(0.0f);
        Cleared = 1;
    }
    const int32_t n = MsLengthFor(OutputBlock);
    for (int32_t i = 0; i < n; ++i) {
        InputQueue[size_t(Position)] = InputBlock[i];
        OutputBlock[i] = OutputQueue[size_t(Position - InputLatency)];
        if (++Position < FrameN) continue;
        Position = InputLatency;
        ProcessFrame();
    }
}

// The N/2-point transform from Scratch/ScratchIm into WorkRe/WorkIm.
void TDSP_FFT_Pitchscale::HalfTransform(float Angle)
{
    const int32_t m = HalfN;
    if (m > 1) {
        FourierBits(m, LowestSetBit(uint16_t(m)), Scratch.data(), ScratchIm.data(), WorkRe.data(), WorkIm.data(),
                    Angle);
    } else {
        WorkRe[0] = Scratch[0];
        WorkIm[0] = ScratchIm[0];
    }
}

// X[k] for k = 0..N/2 of the windowed frame in WorkRe/WorkIm, from the N/2-point transform of
// its even samples as real and odd ones as imaginary parts.
void TDSP_FFT_Pitchscale::RealForward()
{
    const int32_t m = HalfN;
    for (int32_t k = 0; k < m; ++k) {
        Scratch[size_t(k)] = WorkRe[size_t(2 * k)];
        ScratchIm[size_t(k)] = WorkRe[size_t(2 * k + 1)];
    }
    HalfTransform(kFFTInverseAngle);
    WorkRe[size_t(m)] = WorkRe[0];
    WorkIm[size_t(m)] = WorkIm[0];
    // Pairs k and m - k from both ends, so each pair's inputs are read before it is overwritten.
    for (int32_t k = 0, j = m; k <= j; ++k, --j) {
        const float ar = WorkRe[size_t(k)], ai = WorkIm[size_t(k)];
        const float br = WorkRe[size_t(j)], bi = WorkIm[size_t(j)];
        auto half = [&](float Zr, float Zi, float Cr, float Ci, int32_t At) {
            // E = (Z + conj C) / 2, O = (Z - conj C) / 2i, X = E + e^(-2 pi i At / N) O.
            const float er = 0.5f * (Zr + Cr), ei = 0.5f * (Zi - Ci);
            const float or_ = 0.5f * (Zi + Ci), oi = -0.5f * (Zr - Cr);
            const float c = SplitCos[size_t(At)], sn = SplitSin[size_t(At)];
            WorkRe[size_t(At)] = er + c * or_ + sn * oi;
            WorkIm[size_t(At)] = ei + c * oi - sn * or_;
        };
        half(ar, ai, br, bi, k);
        if (j != k) half(br, bi, ar, ai, j);
    }
    // The two real bins are exactly real, as a real frame's are.
    WorkIm[0] = 0.0f;
    WorkIm[size_t(m)] = 0.0f;
}

// The real part of the inverse transform of bins 0..N/2 in WorkRe/WorkIm (the bins above taken
// as zero), into Scratch, through an N/2-point transform of a Hermitian spectrum's halves.
void TDSP_FFT_Pitchscale::RealInverse()
{
    const int32_t m = HalfN;
    // Re of the sum over k <= N/2 equals the inverse of the spectrum made Hermitian from the
    // halved middle bins and the two end bins' real parts.
    for (int32_t k = 1; k < m; ++k) {
        WorkRe[size_t(k)] *= 0.5f;
        WorkIm[size_t(k)] *= 0.5f;
    }
    WorkIm[0] = 0.0f;
    WorkIm[size_t(m)] = 0.0f;
    for (int32_t k = 0; k < m; ++k) {
        const float ar = WorkRe[size_t(k)], ai = WorkIm[size_t(k)];
        const float br = WorkRe[size_t(m - k)], bi = -WorkIm[size_t(m - k)];
        const float er = ar + br, ei = ai + bi;
        const float dr = ar - br, di = ai - bi;
        // D e^(+2 pi i k / N), then Z = E + i D.
        const float c = SplitCos[size_t(k)], sn = SplitSin[size_t(k)];
        const float pr = dr * c - di * sn, pi = dr * sn + di * c;
        Scratch[size_t(k)] = er - pi;
        ScratchIm[size_t(k)] = ei + pr;
    }
    HalfTransform(kFFTForwardAngle);
    for (int32_t k = 0; k < m; ++k) {
        Scratch[size_t(2 * k)] = WorkRe[size_t(k)];
        Scratch[size_t(2 * k + 1)] = WorkIm[size_t(k)];
    }
}

void TDSP_FFT_Pitchscale::ProcessFrame()
{
    using dsp::Float4;
    const int32_t n = FrameN, half = HalfN;
    for (int32_t k = 0; k < n; ++k)
        WorkRe[size_t(k)] = InputQueue[size_t(k)] * Window[size_t(k)];
    RealForward();
    const Float4 lanes{0.0f, 1.0f, 2.0f, 3.0f};
    const float os = float(Oversampling);
    // Groups of four up to N/2; the last may run past it into slots no bin reads.
    for (int32_t k = 0; k <= half; k += 4) {
        const size_t at = size_t(k);
        const Float4 re = dsp::Load4(&WorkRe[at]), im = dsp::Load4(&WorkIm[at]);
        const Float4 kf = lanes + float(k);
        const Float4 magnitude = 2.0f * Sqrt4(re * re + im * im);
        const Float4 phase = Atan2_4(im, re);
        Float4 d = phase - dsp::Load4(&LastPhase[at]);
        dsp::Store4(&LastPhase[at], phase);
        d -= kf * ExpectedAdvance;
        d -= kPi * EvenAwayFromZero4(d / kPi);
        d = os * d / kTwoPi;
        dsp::Store4(&AnalysisFreq[at], kf * BinSpacing + d * BinSpacing);
        dsp::Store4(&AnalysisMag[at], magnitude);
    }
    std::fill_n(SynthesisMag.begin(), n, 0.0f);
    std::fill_n(SynthesisFreq.begin(), n, 0.0f);
    for (int32_t k = 0; k <= half; ++k) {
        const int32_t s = RoundF(float(k) * InvPitch);
        if (s > half || s < 0) continue;
        if (AnalysisMag[size_t(s)] > SynthesisMag[size_t(k)]) {
            SynthesisMag[size_t(k)] = AnalysisMag[size_t(s)];
            SynthesisFreq[size_t(k)] = AnalysisFreq[size_t(s)] * Pitch;
        }
        if (SynthesisFreq[size_t(k)] == 0.0f && k > 0) {
            SynthesisFreq[size_t(k)] = SynthesisFreq[size_t(k - 1)];
            SynthesisMag[size_t(k)] = SynthesisMag[size_t(k - 1)];
        }
    }
    for (int32_t k = 0; k <= half; k += 4) {
        const size_t at = size_t(k);
        const Float4 kf = lanes + float(k);
        Float4 d = (dsp::Load4(&SynthesisFreq[at]) - kf * BinSpacing) * InvBinSpacing;
        d = kTwoPi * d * InvOversampling + kf * ExpectedAdvance;
        // Kept within one turn: a float sum growing for ever would lose the phase's fraction.
        const Float4 sum = dsp::Load4(&PhaseSum[at]) + d;
        const Float4 phase = sum - kTwoPi * RoundEven4(sum * kInvTwoPi);
        dsp::Store4(&PhaseSum[at], phase);
        const Float4 cycles = phase * kInvTwoPi;
        const Float4 magnitude = dsp::Load4(&SynthesisMag[at]);
        dsp::Store4(&WorkRe[at], magnitude * dsp::SinCycles4(cycles + 0.25f));
        dsp::Store4(&WorkIm[at], magnitude * dsp::SinCycles4(cycles));
    }
    RealInverse();
    for (int32_t k = 0; k < n; ++k)
        Accumulator[size_t(k)] += 2.0f * Window[size_t(k)] * Scratch[size_t(k)] * OutputScale;
    std::copy_n(Accumulator.begin(), Hop, OutputQueue.begin());
    std::copy_n(Accumulator.begin() + Hop, n, Accumulator.begin());
    std::copy_n(InputQueue.begin() + Hop, InputLatency, InputQueue.begin());
}
