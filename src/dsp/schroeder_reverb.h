#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/comb_allpass.h"
#include "dsp/filter_butterworth.h"

namespace dsp {

// Whether a step of these lines must mind old entries; a test of each line's, without a branch
// for each.
template <size_t N> bool AnyHasStaleEntries(const std::array<TDSPDelay*, N>& Lines)
{
    int32_t any = 0;
    for (const TDSPDelay* line : Lines)
        any |= line->StaleEnd();
    return any != 0;
}

} // namespace dsp

// Four parallel feedback combs into two all-passes in series; every delay and gain comes from
// the node's inputs: 0 signal, then (delay, feedback) pairs for comb 1..4, all-pass 1 and 2.
class TDSPSchroederReverb : public TDSPControl {
public:
    static constexpr float kDefaultLevel = 0.6f;

    TDSPSchroederReverb();

    void SetInfo(TDSPRateInfo& Record) override;
    void Process() override { OutputValue = Step(InputValue); }
    void Recalculate() override;
    virtual void SetLevel(float Value);
    // Every line as a new voice's, or where From's lines are.
    void ResetState() override;
    void CopyVoiceState(const TDSPSchroederReverb& From);

    void SetMaxDelayAll(int32_t Ms);
    void SetTimeUnitAll(int32_t Unit);
    // The owner picks one: delays and feedbacks, or feedbacks only, taken once per block
    // (from sample 0) or per sample at the engine's current index.
    void BlockFullUpdate() { RenderBlock(true); }
    void BlockFeedbackUpdate() { RenderBlock(false); }
    void SampleFullUpdate();
    void SampleFeedbackUpdate();

    float Step(float X)
    {
        if (FMindStale) [[unlikely]]
            return StepMindingStale(X);
        return StepLines<false>(X);
    }
    // Out of line, so the usual step stays small enough to inline.
    [[gnu::noinline]] float StepMindingStale(float X);
    // Lazy: some line still has old entries from before a reset.
    template <bool Lazy> float StepLines(float X)
    {
        const float sum = Comb1->Step<Lazy>(X) + Comb2->Step<Lazy>(X) + Comb3->Step<Lazy>(X) + Comb4->Step<Lazy>(X);
        const float s = sum * 0.25f * Level;
        return dsp::FlushTiny(AllPass2->Step<Lazy>(AllPass1->Step<Lazy>(s)));
    }

    int32_t TimeUnit = 0;
    std::unique_ptr<TDSPCombFilter> Comb1;
    std::unique_ptr<TDSPCombFilter> Comb2;
    std::unique_ptr<TDSPCombFilter> Comb3;
    std::unique_ptr<TDSPCombFilter> Comb4;
    std::unique_ptr<TDSPAllPassFilter> AllPass1;
    std::unique_ptr<TDSPAllPassFilter> AllPass2;
    float Level = kDefaultLevel;
    int32_t MaxDelay = TDSPDelay::kDefaultMaxDelay;

private:
    std::array<TDSPDelay*, 6> Lines() const
    {
        return {Comb1.get(), Comb2.get(), Comb3.get(), Comb4.get(), AllPass1.get(), AllPass2.get()};
    }
    bool AnyStale() const
    {
        return dsp::AnyHasStaleEntries(Lines());
    }
    void UpdateLines(int32_t Index, bool Delays);
    void RenderSample(int32_t Index);
    template <bool Lazy> void RenderSamples(int32_t Count);
    void RenderBlock(bool Delays);

    // Some line may have old entries. Only a reset or a copy, through this reverb, leaves them:
    // a step then asks its lines, until none has.
    bool FMindStale = false;
};

// Fixed network of four combs and four all-passes with a low-passed loop, one per channel of
// the utility reverb.
class TDSPQVReverb1 : public TDSPControl {
public:
    struct Line {
        int32_t MaxDelayMs;
        float DelayMs;
        bool DiffusionFeedback; // else the fixed 0.5
    };
    // Comb 1..4, then all-pass 1..4.
    static constexpr std::array<Line, 8> kLines{{{50, 20, false},
                                                 {60, 40, true},
                                                 {100, 80, false},
                                                 {170, 160, true},
                                                 {20, 10, true},
                                                 {90, 80, false},
                                                 {50, 40, true},
                                                 {160, 150, false}}};

    TDSPQVReverb1();

    void SetInfo(TDSPRateInfo& Record) override;
    void Process() override { OutputValue = Step(InputValue); }
    void Recalculate() override;

    void SetCutoff(float Hz);
    void SetLoopFeedback(float Value);
    void SetSize(float Value);
    void SetDiffusion(float Value);
    // Owner's thread: sizes the buffers.
    void SetSizes();
    void SetDelays();
    void ApplyFeedbacks();

    float Step(float A)
    {
        if (dsp::AnyHasStaleEntries(Lines())) [[unlikely]]
            return StepMindingStale(A);
        return StepLines<false>(A);
    }
    // Out of line, so the usual step stays small enough to inline.
    [[gnu::noinline]] float StepMindingStale(float A);
    // Lazy: some line still has old entries from before a reset.
    template <bool Lazy> float StepLines(float A)
    {
        const float b = LoopState * LoopFeedback + A;
        const float c1 = Comb1->Step<Lazy>(b);
        const float c2 = Comb2->Step<Lazy>(b);
        const float c3 = Comb3->Step<Lazy>(b);
        const float c4 = Comb4->Step<Lazy>(b);
        const float a1 = AllPass1->Step<Lazy>((c1 + c3) * 0.5f);
        const float a2 = AllPass2->Step<Lazy>((c2 + c4) * 0.5f);
        const float f = b + 0.3f * A;
        const float a3 = AllPass3->Step<Lazy>((a1 + f) * 0.5f);
        const float y = AllPass4->Step<Lazy>((a2 - f + a3) * 0.333f);
        LoopState = LowPass->Biquad.Step(y);
        return y;
    }

    float LoopState = 0.0f;
    float LoopFeedback = 0.5f;
    float Cutoff = 256.0f;
    float Size = 0.0f;
    std::unique_ptr<TButterworthFilter1LP> LowPass;
    std::unique_ptr<TDSPCombFilter> Comb1;
    std::unique_ptr<TDSPCombFilter> Comb2;
    std::unique_ptr<TDSPCombFilter> Comb3;
    std::unique_ptr<TDSPCombFilter> Comb4;
    std::unique_ptr<TDSPAllPassFilter> AllPass1;
    std::unique_ptr<TDSPAllPassFilter> AllPass2;
    std::unique_ptr<TDSPAllPassFilter> AllPass3;
    std::unique_ptr<TDSPAllPassFilter> AllPass4;
    float Diffusion = 0.175f;

private:
    std::array<TDSPDelay*, 8> Lines() const
    {
        return {Comb1.get(),    Comb2.get(),    Comb3.get(),    Comb4.get(),
                AllPass1.get(), AllPass2.get(), AllPass3.get(), AllPass4.get()};
    }
};
