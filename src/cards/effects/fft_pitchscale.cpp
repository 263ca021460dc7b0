#include "cards/effects/fft_pitchscale.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/fft.h"
#include "foundation/conversions.h"

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kInvTwoPi = 1.0f / kTwoPi;
constexpr float kHannOverlapGain = 1.5f;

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

void TDSP_FFT_Pitchscale::ProcessFrame()
{
    const int32_t n = FrameN, half = HalfN;
    for (int32_t k = 0; k < n; ++k) {
        WorkRe[size_t(k)] = InputQueue[size_t(k)] * Window[size_t(k)];
        WorkIm[size_t(k)] = 0.0f;
    }
    FFT(-1);
    for (int32_t k = 0; k <= half; ++k) {
        const float re = WorkRe[size_t(k)], im = WorkIm[size_t(k)];
        const float magnitude = 2.0f * std::sqrt(re * re + im * im);
        const float phase = std::atan2(im, re);
        float d = phase - LastPhase[size_t(k)];
        LastPhase[size_t(k)] = phase;
        d -= float(k) * ExpectedAdvance;
        // The nearest even multiple of pi, away from zero on odd values.
        int32_t q = RoundF(d / kPi);
        q = q >= 0 ? q + (q & 1) : q - ((-q) & 1);
        d -= kPi * float(q);
        d = float(Oversampling) * d / kTwoPi;
        AnalysisFreq[size_t(k)] = float(k) * BinSpacing + d * BinSpacing;
        AnalysisMag[size_t(k)] = magnitude;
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
    for (int32_t k = 0; k <= half; ++k) {
        float d = (SynthesisFreq[size_t(k)] - float(k) * BinSpacing) * InvBinSpacing;
        d = kTwoPi * d * InvOversampling + float(k) * ExpectedAdvance;
        // Kept within one turn: a float sum growing for ever would lose the phase's fraction.
        const float sum = PhaseSum[size_t(k)] + d;
        const float phase = sum - kTwoPi * std::nearbyint(sum * kInvTwoPi);
        PhaseSum[size_t(k)] = phase;
        // One local phase for both: the library then computes cosine and sine in one call.
        WorkRe[size_t(k)] = SynthesisMag[size_t(k)] * std::cos(phase);
        WorkIm[size_t(k)] = SynthesisMag[size_t(k)] * std::sin(phase);
    }
    std::fill(WorkRe.begin() + half + 1, WorkRe.begin() + n, 0.0f);
    std::fill(WorkIm.begin() + half + 1, WorkIm.begin() + n, 0.0f);
    FFT(1);
    for (int32_t k = 0; k < n; ++k)
        Accumulator[size_t(k)] += 2.0f * Window[size_t(k)] * WorkRe[size_t(k)] * OutputScale;
    std::copy_n(Accumulator.begin(), Hop, OutputQueue.begin());
    std::copy_n(Accumulator.begin() + Hop, n, Accumulator.begin());
    std::copy_n(InputQueue.begin() + Hop, InputLatency, InputQueue.begin());
}
