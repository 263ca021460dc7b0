#include "dsp/filter_ladder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/fpu_state.h"

namespace {

bool IsDenormal(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

constexpr uint32_t kDenormalFlag = 0x02;

} // namespace

T24DBResonantLPFilter1::T24DBResonantLPFilter1()
{
    SetResonanceRange(0.001f, 3.999f);
    SetCutoffRange(0.1f, 1.0f);
    Recalculate();
}

void T24DBResonantLPFilter1::Recalculate()
{
    if (UpdateLock != 0) return;
    const float top = 0.24f * static_cast<float>(kTunedRate);
    const float f0 = FCutoff / kCutoffTop * top;
    const float tuned = 1.16f * MapRangeF(f0, 0.001f, top, 0.1f, 1.0f);
    // Each stage's pole keeps its hertz from the tuned rate; the feedback keeps its resonance.
    const float f = Info->SampleRate == kTunedRate
                        ? tuned
                        : static_cast<float>(1.0 - PoleAtRunningRate(std::max(1.0 - double(tuned), 0.0)));
    UpdateWorkingResonance();
    CoefA = f;
    F2 = f * f;
    F4 = F2 * F2;
    InputGain = 0.35013f * F4;
    OneMinusF = 1.0f - f;
    CoefB = (1.0f - 0.15f * tuned * tuned) * WorkingResonance;
}

void T24DBResonantLPFilter1::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    y1 = x1 = y2 = x2 = y3 = x3 = y4 = x4 = 0.0f;
}

T24DBResonantFilter2::T24DBResonantFilter2()
{
    SetCutoffRange(0.001f, 1.0f);
    SetResonanceRange(0.001f, 0.88f);
}

T24DBResonantFilter2LP::T24DBResonantFilter2LP()
{
    FixedMode = 0;
    InScale = 0.01f;
    OutScale = 100.0f;
}

T24DBResonantFilter2HP::T24DBResonantFilter2HP()
{
    Mode = 1;
    FixedMode = 1;
}

T24DBResonantFilter2BP::T24DBResonantFilter2BP()
{
    Mode = 2;
    FixedMode = 2;
}

void T24DBResonantFilter2::Recalculate()
{
    if (UpdateLock != 0) return;
    // The stages are bilinear: each keeps the corner it has at the tuned rate, the feedback the
    // resonance it has there.
    const double f = double(FCutoff) / kCutoffTop;
    const double q = 1 - f;
    const double pp = (1 - BilinearPoleAtRunningRate(1 - 2 * (f + 0.8 * f * q))) * 0.5;
    p = static_cast<float>(pp);
    CoefA = static_cast<float>(2 * pp - 1);
    UpdateWorkingResonance();
    CoefB = static_cast<float>((0.5 * q * (1 - q + 5.6 * q * q) + 1) * WorkingResonance);
}

void T24DBResonantFilter2::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    b0 = b1 = b2 = b3 = b4 = t1 = t2 = 0.0f;
}

T24DBResonantFilter3::T24DBResonantFilter3()
{
    SetCutoffRange(10.001f, 16384.0f);
    SetResonanceRange(0.001f, 1.0f);
}

void T24DBResonantFilter3::Recalculate()
{
    if (UpdateLock != 0) return;
    const double rate = kTunedRate;
    const double f0 = std::clamp(double(FCutoff) / kCutoffTop * (0.12 * rate), 0.001, 0.12 * rate);
    // As the 303's stages: the curve holds at the tuned rate, each stage keeps its corner from it.
    const double fn = f0 * 2 / rate;
    const double tunedK = 3.6 * fn - 1.6 * fn * fn - 1;
    const double kk = -BilinearPoleAtRunningRate(-tunedK);
    const double pp = (kk + 1) * 0.5;
    const double tunedP = (tunedK + 1) * 0.5;
    const double scale = fn > 0 ? std::pow(fn, (1 - tunedP) * 1.386249) : 0.0;
    UpdateWorkingResonance();
    CoefA = static_cast<float>(ShareAtRunningRate(fn, 0.24));
    k = static_cast<float>(kk);
    p = static_cast<float>(pp);
    CoefB = static_cast<float>(WorkingResonance * scale);
}

void T24DBResonantFilter3::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    y1 = y2 = y3 = y4 = x0 = p1 = p2 = p3 = 0.0f;
}

TXResonantFilter1::TXResonantFilter1()
{
    SetCutoffRange(0.001f, 0.999f);
    SetResonanceRange(0.001f, 0.999f);
}

void TXResonantFilter1::Recalculate()
{
    if (UpdateLock != 0) return;
    const float top = 0.24f * static_cast<float>(kTunedRate);
    const auto share = [top](float Cutoff) {
        return MapRangeF(std::min(Cutoff, 16384.0f) / kCutoffTop * top, 0.001f, top, 0.001f, 0.999f);
    };
    WorkingCutoff = static_cast<float>(ShareAtRunningRate(share(FCutoff), share(kCutoffTop)));
    UpdateWorkingResonance();
    const double r = WorkingResonance;
    Feedback = static_cast<float>(r + r / (1 - double(WorkingCutoff)));
}

void TXResonantFilter1::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    b0 = b1 = 0.0f;
}

void TMoogFilter::SetInfo(TDSPRateInfo& Record)
{
    TDSPFilter::SetInfo(Record);
    HighestFrequency = static_cast<float>(0.25 * Info->SampleRate);
    W = static_cast<float>(6.28319 / (2.0 * Info->SampleRate));
}

void TMoogFilter::Recalculate()
{
    if (UpdateLock != 0) return;
    Resonance4 = 4.2f * FResonance;
    float f = std::min(FCutoff, 16384.0f) / 16384.0f * static_cast<float>(0.25 * kTunedRate);
    ClampF(f, 10.0f, HighestFrequency);
    WorkingCutoff = f;
    // Each stage's pole, 1 - K, keeps the hertz it has at the tuned rate.
    K = Info->SampleRate == kTunedRate
            ? f * W
            : static_cast<float>(1.0 - PoleAtRunningRate(std::max(1.0 - double(f) * M_PI / kTunedRate, 0.0)));
}

void TMoogFilter::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    Feedback = PrevA = PrevB = PrevInput = 0.0f;
    std::fill(std::begin(S), std::end(S), 0.0f);
    std::fill(std::begin(T), std::end(T), 0.0f);
    std::fill(std::begin(U), std::end(U), 0.0f);
}

void TMoogFilter::PrepareSteps()
{
    using dsp::Float4;
    TSteps& c = Steps;
    const float a = MeanA, a2 = a * a, a3 = a2 * a;
    const float A2 = A * A, A4 = A2 * A2, A03 = 0.3f * A;
    c.MeanA = a;
    c.MeanA2 = a2;
    c.MeanA03 = 0.3f * a;
    c.MeanB = MeanB;
    c.Resonance4 = Resonance4;
    c.A4 = A4;
    // The second half's input is u0 = (x - Resonance4 h) A with h = v0 a^3 + (the first
    // half's last stage from S); u0 reaches stage i as u0 A^i and its U terms as u0 (0.3 - B) A^i.
    const Float4 uFromU0 = Float4{1.0f, A, A2, A2 * A} * (0.3f - B);
    // v0 reaches the first half's stage i as v0 a^i and its T terms as v0 (0.3 - b) a^i.
    const Float4 tFromV0 = Float4{1.0f, a, a2, a3} * (0.3f - MeanB);
    const Float4 viaT = dsp::PoleScan(tFromV0, A, A2);
    dsp::Store4(c.TFromV0, tFromV0);
    dsp::Store4(c.UFromX, A * uFromU0);
    dsp::Store4(c.UFromV0, dsp::ShiftUp1(viaT) * A03 - viaT * B - (A * Resonance4 * a3) * uFromU0);
    // The last stage's share of v0: through T, and through the feedback of the first half.
    c.Loop = a * (viaT[3] - A4 * Resonance4 * a3);
    c.LoopFeedback = Resonance4 * c.Loop;
    // Column j: both half steps run on the state S = unit vector j with no input.
    for (int j = 0; j < 4; ++j) {
        Float4 unit{};
        unit[j] = 1.0f;
        const Float4 first = dsp::PoleScan(unit, a, a2);
        const Float4 firstT = dsp::ShiftUp1(first) * c.MeanA03 - first * MeanB;
        const Float4 second = dsp::PoleScan(firstT, A, A2);
        const Float4 secondU = dsp::ShiftUp1(second) * A03 - second * B;
        dsp::Store4(c.FromS[j], secondU - (A * Resonance4 * first[3]) * uFromU0);
        c.OutFromS[j] = second[3] - A4 * Resonance4 * first[3];
    }
    const float key[5] = {A, B, PrevA, PrevB, Resonance4};
    std::copy(std::begin(key), std::end(key), c.Key);
}

// K and the resonance hold still within a block: after its first sample the coefficients
// equal their previous values, so one set of products serves the rest, and the state runs
// in locals the stores to Out cannot alias.
template <bool Flush> void TMoogFilter::RunLadder(const float* In, float* Out, int32_t N)
{
    if (N <= 0) return;
    float x = In[0];
    float y = Step(x);
    if constexpr (Flush) FlushDenormal(y);
    Out[0] = y;
    if (N > 1) {
        MeanB = (B + PrevB) / 2.0f;
        MeanA = (A + PrevA) / 2.0f;
        if (Steps.Stale(*this)) PrepareSteps();
        const TSteps steps = Steps;
        float s[4], u[4], last[4];
        std::copy(std::begin(S), std::end(S), s);
        std::copy(std::begin(U), std::end(U), u);
        float feedback = Feedback, prevInput = PrevInput, v0 = 0.0f;
        for (int32_t i = 1; i < N; ++i) {
            x = In[i];
            std::copy(std::begin(s), std::end(s), last);
            y = steps.Run(x, s, u, feedback, prevInput, v0);
            if constexpr (Flush) FlushDenormal(y);
            Out[i] = y;
        }
        steps.FirstHalfT(last, v0, T);
        std::copy(std::begin(s), std::end(s), S);
        std::copy(std::begin(u), std::end(u), U);
        Feedback = feedback;
        PrevInput = prevInput;
    }
    InputValue = x;
    OutputValue = y;
}

void TMoogFilter::RunBlock(const float* In, float* Out, int32_t N, bool Flush)
{
    if (Flush)
        RunLadder<true>(In, Out, N);
    else
        RunLadder<false>(In, Out, N);
}

bool TMoogFilter::StateHasDenormal() const
{
    bool any = IsDenormal(Feedback) || IsDenormal(PrevInput);
    for (int i = 0; i < 4; ++i)
        any = any || IsDenormal(S[i]) || IsDenormal(T[i]) || IsDenormal(U[i]);
    return any;
}

void TMoogFilter::ProcessInPlace(float* Buffer)
{
    ApplyQueuedParameters();
    // Rewriting the word clears the sticky status flags.
    plat::WriteMxcsr(plat::ReadMxcsr());
    RunLadder<false>(Buffer, Buffer, MsLengthFor(Buffer));
    // Flushing modes keep the flag clear; the state test covers them.
    const bool denormal = StateHasDenormal() || (plat::ReadMxcsr() & kDenormalFlag) != 0;
    plat::WriteMxcsr(plat::ReadMxcsr());
    if (denormal) ClearBuffers();
}

void T303Filter::SetInfo(TDSPRateInfo& Record)
{
    TDSPFilter::SetInfo(Record);
    HighestFrequency = static_cast<float>(0.2 * Info->SampleRate);
}

void T303Filter::Recalculate()
{
    if (UpdateLock != 0) return;
    CoefB = 1.15f * FResonance;
    float fhz =
        (std::min(FCutoff, 16384.0f) * CutoffScale + CutoffOffset) / 16384.0f * static_cast<float>(0.2 * kTunedRate);
    ClampF(fhz, 1.0f, HighestFrequency);
    CoefA = fhz;
    // The stages' curve is fitted at the tuned rate; elsewhere each stage keeps the corner it has
    // there, and the feedback the resonance it has there.
    const double f = fhz / (0.5 * kTunedRate);
    const double tuned = f * (f * (f * -2.7528 + 3.0429) + 1.718) - 0.9984;
    const double pp = -BilinearPoleAtRunningRate(-tuned);
    fc = static_cast<float>(fhz / (0.5 * Info->SampleRate));
    p = static_cast<float>(pp);
    k = static_cast<float>(((tuned + 1) * -2.7079 + 10.963 - 14.934 + 8.4974) * CoefB);
    StageGain = static_cast<float>((pp + 1) * 0.5);
    Drive = FBandwidth;
}

void T303Filter::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    y1 = x1 = y2 = x2 = y3 = x3 = y4 = x4 = 0.0f;
    PrevS = 0.0f;
}
