/*
 * Runs two reverbs built from comb and all-pass delay lines: one takes its delays and feedbacks
 * from input buffers, the other from a fixed table and a diffusion gain. Both constructors create
 * the lines and give them the rate record, and Recalculate hands them a changed one. The first
 * reverb updates its lines before stepping them, and FMindStale decides whether a step must mind
 * entries left from before a reset. The second keeps no such flag and asks its lines at each step.
 */
#include "dsp/schroeder_reverb.h"

#include <algorithm>
#include <cmath>

#include "foundation/signal_blocks.h"

namespace {

constexpr float kMinLevel = 0.0001f;
constexpr float kMaxLevel = 0.9999f;
constexpr float kMinCutoff = 10.0f;
constexpr float kMaxCutoff = 22000.0f;
constexpr float kMaxLoopFeedback = 0.999f;
constexpr float kFixedFeedback = 0.5f;
constexpr int32_t kLineInputs = 6;

template <class Line> std::unique_ptr<Line> MakeLine(TDSPRateInfo& Record)
{
    auto line = std::make_unique<Line>();
    line->FollowSharedInfo();
    line->SetInfo(Record);
    return line;
}

// NaN is tested first because every comparison with it is false, so std::clamp would hand it back
// and it would stay in the feedback path.
float ClampOrZero(float Value, float Low, float High)
{
    return std::isnan(Value) ? 0.0f : std::clamp(Value, Low, High);
}

} // namespace

TDSPSchroederReverb::TDSPSchroederReverb()
    : Comb1(MakeLine<TDSPCombFilter>(*Info)), Comb2(MakeLine<TDSPCombFilter>(*Info)),
      Comb3(MakeLine<TDSPCombFilter>(*Info)), Comb4(MakeLine<TDSPCombFilter>(*Info)),
      AllPass1(MakeLine<TDSPAllPassFilter>(*Info)), AllPass2(MakeLine<TDSPAllPassFilter>(*Info))
{
    // Default sources for the six (delay, feedback) pairs: i = 0 fills inputs 1 and 2, i = 5 fills
    // 11 and 12. Input 0, the signal, is left alone.
    for (int32_t i = 0; i < kLineInputs; ++i) {
        Inputs[1 + 2 * i] = Buffer100;
        Inputs[2 + 2 * i] = HalfBuffer;
    }
}

float TDSPSchroederReverb::StepMindingStale(float X)
{
    const float y = StepLines<true>(X);
    // Asked again after each such step, so the flag drops once no line has old entries and Step
    // returns to the short path.
    FMindStale = AnyStale();
    return y;
}

void TDSPSchroederReverb::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    Recalculate();
}

void TDSPSchroederReverb::Recalculate()
{
    for (TDSPDelay* line : Lines())
        line->SetInfo(*Info);
}

void TDSPSchroederReverb::SetLevel(float Value)
{
    // The level stays strictly between 0 and 1: 0 becomes 0.0001 and 1 becomes 0.9999. NaN gives
    // the minimum.
    Level = std::isnan(Value) ? kMinLevel : std::clamp(Value, kMinLevel, kMaxLevel);
}

void TDSPSchroederReverb::ResetState()
{
    for (TDSPDelay* line : Lines())
        line->ResetState();
    // Must follow the line resets: a line may still hold old entries, and with the flag down Step
    // would play them.
    FMindStale = AnyStale();
    InputValue = OutputValue = 0.0f;
}

void TDSPSchroederReverb::CopyVoiceState(const TDSPSchroederReverb& From)
{
    // Both arrays list the lines in the same order, so each comb or all-pass copies from its
    // counterpart. Level, MaxDelay and TimeUnit are not taken over here.
    const std::array<TDSPDelay*, 6> to = Lines();
    const std::array<TDSPDelay*, 6> from = From.Lines();
    for (size_t i = 0; i < to.size(); ++i)
        to[i]->CopyVoiceState(*from[i]);
    FMindStale = AnyStale();
    InputValue = From.InputValue;
    OutputValue = From.OutputValue;
}

void TDSPSchroederReverb::SetMaxDelayAll(int32_t Ms)
{
    MaxDelay = Ms;
    for (TDSPDelay* line : Lines())
        line->SetMaxDelay(Ms);
}

void TDSPSchroederReverb::SetTimeUnitAll(int32_t Unit)
{
    TimeUnit = Unit;
    for (TDSPDelay* line : Lines())
        line->SetTimeUnit(Unit);
}

// Line i reads inputs 1 + 2i and 2 + 2i at Index, so i = 4, the first all-pass, uses 9 and 10.
// With Delays false the delay inputs are not read.
void TDSPSchroederReverb::UpdateLines(int32_t Index, bool Delays)
{
    const std::array<TDSPDelay*, 6> lines = Lines();
    for (int32_t i = 0; i < kLineInputs; ++i) {
        TDSPDelay& line = *lines[static_cast<size_t>(i)];
        if (Delays) {
            const float d = Inputs[1 + 2 * i][Index];
            // An unchanged delay skips the call, while the feedback below is set every time.
            if (d != line.DelaySetting) line.SetDelay(d);
        }
        line.SetFeedback(Inputs[2 + 2 * i][Index]);
    }
}

void TDSPSchroederReverb::RenderSample(int32_t Index)
{
    InputValue = Inputs[0][Index];
    OutputValue = Step(InputValue);
    OutputBlock[Index] = OutputValue;
}

// Without an output block nothing is stepped, so the lines stand still. The stale flag is read
// once: a block begun with old entries runs the lazy loop to its end, even if the last entry goes
// midway.
void TDSPSchroederReverb::RenderBlock(bool Delays)
{
    if (!OutputBlock) return;
    UpdateLines(0, Delays);
    if (FMindStale) {
        RenderSamples<true>(RenderBlockLength());
        FMindStale = AnyStale();
    } else {
        RenderSamples<false>(RenderBlockLength());
    }
}

template <bool Lazy> void TDSPSchroederReverb::RenderSamples(int32_t Count)
{
    for (int32_t i = 0; i < Count; ++i) {
        InputValue = Inputs[0][i];
        OutputValue = StepLines<Lazy>(InputValue);
        OutputBlock[i] = OutputValue;
    }
}

void TDSPSchroederReverb::SampleFullUpdate()
{
    if (!OutputBlock) return;
    // Delays and feedbacks are taken at sample 0 and hold for the rest of the block, unlike
    // SampleFeedbackUpdate, which reads the feedbacks at every sample.
    if (CurrentSampleIndex == 0) UpdateLines(0, true);
    RenderSample(CurrentSampleIndex);
}

void TDSPSchroederReverb::SampleFeedbackUpdate()
{
    if (!OutputBlock) return;
    UpdateLines(CurrentSampleIndex, false);
    RenderSample(CurrentSampleIndex);
}

TDSPQVReverb1::TDSPQVReverb1()
    : LowPass(std::make_unique<TButterworthFilter1LP>()), Comb1(MakeLine<TDSPCombFilter>(*Info)),
      Comb2(MakeLine<TDSPCombFilter>(*Info)), Comb3(MakeLine<TDSPCombFilter>(*Info)),
      Comb4(MakeLine<TDSPCombFilter>(*Info)), AllPass1(MakeLine<TDSPAllPassFilter>(*Info)),
      AllPass2(MakeLine<TDSPAllPassFilter>(*Info)), AllPass3(MakeLine<TDSPAllPassFilter>(*Info)),
      AllPass4(MakeLine<TDSPAllPassFilter>(*Info))
{
    LowPass->FollowSharedInfo();
    LowPass->SetInfo(*Info);
    // Sizes go before delays, so that a delay such as 160 ms is set on a line already given its
    // 170 ms maximum.
    SetSizes();
    SetDelays();
}

float TDSPQVReverb1::StepMindingStale(float A) { return StepLines<true>(A); }

void TDSPQVReverb1::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    Recalculate();
}

void TDSPQVReverb1::Recalculate()
{
    LowPass->SetInfo(*Info);
    for (TDSPDelay* line : Lines())
        line->SetInfo(*Info);
    SetSizes();
    SetDelays();
}

void TDSPQVReverb1::SetSizes()
{
    const std::array<TDSPDelay*, 8> lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i]->SetMaxDelay(kLines[i].MaxDelayMs);
}

void TDSPQVReverb1::SetDelays()
{
    const std::array<TDSPDelay*, 8> lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i]->SetDelay(kLines[i].DelayMs);
    // Included here so that the constructor and Recalculate need no call of their own.
    ApplyFeedbacks();
}

void TDSPQVReverb1::ApplyFeedbacks()
{
    const std::array<TDSPDelay*, 8> lines = Lines();
    // With the default diffusion of 0.175, combs 2 and 4 and all-passes 1 and 3 get 0.175, and the
    // other four lines get 0.5.
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i]->SetFeedback(kLines[i].DiffusionFeedback ? Diffusion : kFixedFeedback);
}

void TDSPQVReverb1::SetCutoff(float Hz)
{
    // NaN keeps the cutoff in force; 30000 is stored and applied as 22000.
    if (Hz == Cutoff || std::isnan(Hz)) return;
    Cutoff = std::clamp(Hz, kMinCutoff, kMaxCutoff);
    LowPass->SetCutoff(Cutoff);
}

void TDSPQVReverb1::SetLoopFeedback(float Value)
{
    if (Value == LoopFeedback) return;
    // A magnitude below 1 makes the returned sample shrink on its way back into the loop, and NaN
    // opens the loop with 0.
    LoopFeedback = ClampOrZero(Value, -kMaxLoopFeedback, kMaxLoopFeedback);
}

void TDSPQVReverb1::SetSize(float Value) { Size = Value; }

void TDSPQVReverb1::SetDiffusion(float Value)
{
    if (Value == Diffusion) return;
    Diffusion = ClampOrZero(Value, -kMaxLoopFeedback, kMaxLoopFeedback);
    ApplyFeedbacks();
}
