#pragma once

// Four-operator FM instruments. Each member differs from the others only in its settings and in
// how the operators are wired in the per-sample step.

#include <array>
#include <cstdint>

#include "dsp/stk_bases.h"
#include "dsp/stk_envelopes.h"
#include "dsp/stk_filters.h"
#include "dsp/wavetable_oscillators.h"

namespace physical {

inline constexpr int32_t kFMOperators = 4;
inline constexpr int32_t kFMGainSteps = 100;
inline constexpr int32_t kFMSustainSteps = 16;
// The table oscillators' lowest frequency.
inline constexpr float kFMMinFrequency = 1e-7f;

// The control value v (raw 0..127) as 0..1; anything not above 0, NaN included, is 0.
inline float FMControlValue(float V)
{
    const float n = float(double(V) * double(1.0f / 127.0f));
    if (!(n > 0.0f)) return 0.0f;
    return n > 1.0f ? 1.0f : n;
}

// An operator's set frequency without the note the oscillator also derives (a logarithm the
// models never read), for the members that retune four operators every sample.
inline void RetuneOperator(TDSPTableOscillator& Op, float Hz)
{
    if (Hz == Op.Frequency) return;
    Op.Frequency = Hz < kFMMinFrequency                     ? kFMMinFrequency
                   : Hz > TDSPBaseOscillator::kMaxFrequency ? TDSPBaseOscillator::kMaxFrequency
                                                            : Hz;
    Op.Increment = Op.Frequency * Op.IncrementScale;
    if (Op.Increment >= float(Op.TableLength)) Op.Increment = float(Op.TableLength - 1);
}

// Attack, decay, sustain level and release of one envelope; a sustain step of 0 or more takes
// the level from the sustain table instead.
struct FMEnvelopeTimes {
    float Attack, Decay, Sustain, Release;
    int32_t SustainStep = -1;
};

} // namespace physical

class TDSPSTK_FM : public TDSPSTK_Instrmnt {
public:
    TDSPSTK_FM();

    void SetInfo(TDSPRateInfo& Record) override;
    // The shared part of every member's setup; members run it first.
    void ResetState() override;
    void NoteOff(float Amplitude) override { KeyOff(); }
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;

    void SetRatio(int32_t Index, float Ratio);
    void KeyOn();
    void KeyOff();

    TDSPTableOscillator& Operator(int32_t Index) { return *Operators[size_t(Index)]; }

    std::array<TDSPSTK_ADSR, physical::kFMOperators> Envelopes;
    TSineOsc2 Op0, Op1, Op2;
    // Half-wave table: the feedback operator of every member.
    TWavBlnkOsc1 Op3;
    std::array<TDSPTableOscillator*, physical::kFMOperators> Operators{&Op0, &Op1, &Op2, &Op3};
    TSineOsc2 Vibrato;
    TDSPSTK_TwoZero Feedback;
    int32_t OperatorCount = physical::kFMOperators;
    float BaseFrequency = 440.0f;
    std::array<float, physical::kFMOperators> Ratios{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, physical::kFMOperators> Gains{1.0f, 1.0f, 1.0f, 1.0f};
    float ModDepth = 0.0f;
    float Control1 = 1.0f;
    float Control2 = 1.0f;
    float DoubledControl2 = 2.0f;
    std::array<float, physical::kFMGainSteps> GainTable{};
    std::array<float, physical::kFMSustainSteps> SustainTable{};

protected:
    // The record to every child, before a setup.
    void HandRecord(TDSPRateInfo& Record);
    // The member's setup values, applied after the shared part.
    struct Settings {
        std::array<float, physical::kFMOperators> Ratios;
        std::array<int32_t, physical::kFMOperators> Gains; // indices into the gain table
        std::array<physical::FMEnvelopeTimes, physical::kFMOperators> Envelopes;
        float FeedbackGain, VibratoHz, ModDepth;
    };
    void Apply(const Settings& S);
    // Gains = Scale x the gain-table entries.
    void SetGains(const std::array<int32_t, physical::kFMOperators>& Indices, float Scale);
    // Operator I by its own type, so its calls bind without the virtual table.
    template <int32_t I> auto& Op()
    {
        if constexpr (I == 0)
            return Op0;
        else if constexpr (I == 1)
            return Op1;
        else if constexpr (I == 2)
            return Op2;
        else
            return Op3;
    }
    // Every operator at Hz x its ratio (the per-sample retune of the vibrato members).
    void Retune(float Hz)
    {
        physical::RetuneOperator(Op0, Hz * Ratios[0]);
        physical::RetuneOperator(Op1, Hz * Ratios[1]);
        physical::RetuneOperator(Op2, Hz * Ratios[2]);
        physical::RetuneOperator(Op3, Hz * Ratios[3]);
    }
    float TickVibrato()
    {
        Vibrato.TDSPTableOscillator::Process();
        Vibrato.TDSPTableOscillator::Advance();
        return Vibrato.OutputValue;
    }
    // Offset X (cycles) that operator I adds to its phase at every advance from its next tick on.
    template <int32_t I> void SetOffset(float X) { Op<I>().SetIncrementOffset(X); }
    // Ticks operator I and its envelope; returns gain x envelope x operator output.
    template <int32_t I> float TickOperator()
    {
        TDSPTableOscillator& op = Op<I>();
        TDSPSTK_ADSR& e = Envelopes[I];
        // The table oscillator's tick, bound directly.
        op.TDSPTableOscillator::Process();
        op.TDSPTableOscillator::Advance();
        e.Process();
        return float(double(Gains[I]) * e.OutputValue * op.OutputValue);
    }
    // Ticks operator I read Cycles ahead of its phase, without moving the phase by them: phase
    // modulation, whose modulator's mean shifts no partial off the harmonics.
    template <int32_t I> float TickOperatorAt(float Cycles)
    {
        TDSPTableOscillator& op = Op<I>();
        op.SetIncrementOffset(0.0f);
        const float shift = Cycles * float(op.CycleLength);
        op.Phase += shift;
        const float y = TickOperator<I>();
        op.Phase -= shift;
        return y;
    }
    float FeedbackOut() const { return Feedback.OutputValue; }
    void RunFeedback(float X)
    {
        Feedback.InputValue = X;
        Feedback.Process();
    }

    // The per-sample steps; members pick theirs.
    float StepTwoCarriers(); // Rhodey, Wurley, TubeBell
    float StepHevyMetl();
    float StepPercFlut();
    float StepBeeThree();
};

namespace physical {

// A member's own step bound without a virtual call per sample: Process and ProcessBlock run
// Derived::Step.
template <class Derived> class FMMember : public TDSPSTK_FM {
public:
    void Process() final { OutputValue = static_cast<Derived*>(this)->Step(); }
    void ProcessBlock() final
    {
        const int32_t n = RenderBlockLength();
        auto* self = static_cast<Derived*>(this);
        for (int32_t i = 0; i < n; ++i) {
            InputValue = InputBlock[i];
            OutputValue = self->Step();
            OutputBlock[i] = OutputValue;
        }
    }
};

} // namespace physical

class TDSPSTK_Rhodey final : public physical::FMMember<TDSPSTK_Rhodey> {
public:
    TDSPSTK_Rhodey() { ResetState(); }
    void ResetState() override;
    void NoteOn(float Frequency, float Amplitude) override;
    // The operators run an octave up: base frequency 2 f.
    void SetFrequency(float Frequency) override;
    float Step() { return StepTwoCarriers(); }
};

class TDSPSTK_Wurley final : public physical::FMMember<TDSPSTK_Wurley> {
public:
    TDSPSTK_Wurley() { ResetState(); }
    void ResetState() override;
    void NoteOn(float Frequency, float Amplitude) override;
    // Operators 2 and 3 take their (negative) ratio itself as frequency.
    void SetFrequency(float Frequency) override;
    float Step() { return StepTwoCarriers(); }
};

class TDSPSTK_TubeBell final : public physical::FMMember<TDSPSTK_TubeBell> {
public:
    TDSPSTK_TubeBell() { ResetState(); }
    void ResetState() override;
    void NoteOn(float Frequency, float Amplitude) override;
    float Step() { return StepTwoCarriers(); }
};

class TDSPSTK_HevyMetl final : public physical::FMMember<TDSPSTK_HevyMetl> {
public:
    TDSPSTK_HevyMetl() { ResetState(); }
    void ResetState() override;
    void NoteOn(float Frequency, float Amplitude) override;
    float Step() { return StepHevyMetl(); }
};

class TDSPSTK_PercFlut final : public physical::FMMember<TDSPSTK_PercFlut> {
public:
    TDSPSTK_PercFlut() { ResetState(); }
    void ResetState() override;
    void NoteOn(float Frequency, float Amplitude) override;
    // Only stores the base frequency: the step retunes the operators every sample.
    void SetFrequency(float Frequency) override { BaseFrequency = Frequency; }
    float Step() { return StepPercFlut(); }
};

class TDSPSTK_BeeThree final : public physical::FMMember<TDSPSTK_BeeThree> {
public:
    TDSPSTK_BeeThree() { ResetState(); }
    void ResetState() override;
    void NoteOn(float Frequency, float Amplitude) override;
    float Step() { return StepBeeThree(); }
};

class TDSPSTK_FMVoices final : public physical::FMMember<TDSPSTK_FMVoices> {
public:
    TDSPSTK_FMVoices() { ResetState(); }
    void ResetState() override;
    void NoteOn(float Frequency, float Amplitude) override;
    // Derives operators 0 to 2 from the vowel's formants; f <= 0 is ignored.
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;
    float Step();

    int32_t Vowel = 0;
    std::array<float, 3> Tilts{1.0f, 0.5f, 0.2f};
    std::array<float, 3> ModIndices{1.0f, 1.1f, 1.1f};

private:
    // The feedback operator's phase offset, from the last sample's feedback.
    float feedbackPhase_ = 0.0f;
};
