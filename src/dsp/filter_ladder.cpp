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
    const float top = 0.24f * static_cast<float>(Info->SampleRate);
    const float f0 = FCutoff / kCutoffTop * top;
    const float f = 1.16f * MapRangeF(f0, 0.001f, top, 0.1f, 1.0f);
    UpdateWorkingResonance();
    CoefA = f;
    F2 = f * f;
    F4 = F2 * F2;
    InputGain = 0.35013f * F4;
    OneMinusF = 1.0f - f;
    CoefB = (1.0f - 0.15f * F2) * WorkingResonance;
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
    const double f = double(FCutoff) / kCutoffTop;
    const double q = 1 - f;
    const double pp = f + 0.8 * f * q;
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
    const double rate = Info->SampleRate;
    const double f0 = std::clamp(double(FCutoff) / kCutoffTop * (0.12 * rate), 0.001, 0.12 * rate);
    const double fn = f0 * 2 / rate;
    const double kk = 3.6 * fn - 1.6 * fn * fn - 1;
    const double pp = (kk + 1) * 0.5;
    const double scale = fn > 0 ? std::pow(fn, (1 - pp) * 1.386249) : 0.0;
    UpdateWorkingResonance();
    CoefA = static_cast<float>(fn);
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
    const float top = 0.24f * static_cast<float>(Info->SampleRate);
    const float f0 = std::min(FCutoff, 16384.0f) / kCutoffTop * top;
    WorkingCutoff = MapRangeF(f0, 0.001f, top, 0.001f, 0.999f);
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
    float f = std::min(FCutoff, 16384.0f) / 16384.0f * HighestFrequency;
    ClampF(f, 10.0f, HighestFrequency);
    WorkingCutoff = f;
    K = f * W;
}

void TMoogFilter::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    Feedback = PrevA = PrevB = PrevInput = 0.0f;
    std::fill(std::begin(S), std::end(S), 0.0f);
    std::fill(std::begin(T), std::end(T), 0.0f);
    std::fill(std::begin(U), std::end(U), 0.0f);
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
    TFilterSteps::ProcessInPlace(Buffer);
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
    float fhz = (std::min(FCutoff, 16384.0f) * CutoffScale + CutoffOffset) / 16384.0f * HighestFrequency;
    ClampF(fhz, 1.0f, HighestFrequency);
    CoefA = fhz;
    const double f = fhz / (0.5 * Info->SampleRate);
    const double pp = f * (f * (f * -2.7528 + 3.0429) + 1.718) - 0.9984;
    fc = static_cast<float>(f);
    p = static_cast<float>(pp);
    k = static_cast<float>(((pp + 1) * -2.7079 + 10.963 - 14.934 + 8.4974) * CoefB);
    StageGain = static_cast<float>((pp + 1) * 0.5);
    Drive = FBandwidth;
}

void T303Filter::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    y1 = x1 = y2 = x2 = y3 = x3 = y4 = x4 = 0.0f;
    PrevS = 0.0f;
}
