#pragma once

// Linear envelopes of the physical models. They take no input; the output sample is the value.

#include <cstdint>

#include "dsp/stk_bases.h"

// Ramps linearly to a target at a fixed step per sample, then idles.
class TDSPSTK_Envelope : public TDSPSTK_Stk {
public:
    virtual void KeyOn();
    virtual void KeyOff();
    virtual void SetRate(float Rate) { this->Rate = Rate < 0.0f ? -Rate : Rate; }
    // Seconds from 0 to 1 at the record's rate; callers never pass 0.
    virtual void SetTime(float Seconds);
    virtual void SetTarget(float Target);
    virtual void SetValue(float Value);
    // Test seam: which stage runs, read back by the tests of the envelope blocks.
    virtual int16_t GetState() const { return State; }
    void Process() override;

    float Value = 0.0f;
    float Target = 0.0f;
    float Rate = 0.001f;
    int16_t State = 0;

protected:
    // Steps per sample for a time in seconds at the current rate record.
    float StepForTime(float Seconds) const;
};

// Attack, decay, sustain, release. States: 1 attack, 2 decay, 3 sustain, 4 release, 5 done.
class TDSPSTK_ADSR : public TDSPSTK_Envelope {
public:
    enum : int16_t { kAttack = 1, kDecay = 2, kSustain = 3, kRelease = 4, kDone = 5 };

    TDSPSTK_ADSR() { State = kAttack; }

    void KeyOn() override;
    void KeyOff() override;
    void SetTarget(float Target) override;
    void SetValue(float Value) override;
    int16_t GetState() const override { return State; }
    void Process() override;

    void SetAttackRate(float Rate) { AttackRate = Rate < 0.0f ? -Rate : Rate; }
    void SetSustainLevel(float Level) { SustainLevel = Level < 0.0f ? 0.0f : Level; }
    void SetReleaseRate(float Rate) { ReleaseRate = Rate < 0.0f ? -Rate : Rate; }
    // Seconds per unit of travel; callers never pass 0.
    void SetAttackTime(float Seconds) { AttackRate = StepForTime(Seconds); }
    void SetDecayTime(float Seconds) { DecayRate = StepForTime(Seconds); }
    void SetReleaseTime(float Seconds) { ReleaseRate = StepForTime(Seconds); }
    void SetAllTimes(float Attack, float Decay, float Sustain, float Release);

    float AttackRate = 0.001f;
    float DecayRate = 0.001f;
    float SustainLevel = 0.5f;
    float ReleaseRate = 0.01f;
};

// Per-sample steps are inline so an owning model's loop can fold them in.
inline void TDSPSTK_Envelope::Process()
{
    if (State > 0) {
        if (Target > Value) {
            Value += Rate;
            if (Value >= Target) {
                Value = Target;
                State = 0;
            }
        } else {
            Value -= Rate;
            if (Value <= Target) {
                Value = Target;
                State = 0;
            }
        }
    }
    OutputValue = Value;
}

inline void TDSPSTK_ADSR::Process()
{
    switch (State) {
    case kAttack:
        Value += Rate;
        if (Value >= Target) {
            Value = Target;
            Rate = DecayRate;
            Target = SustainLevel;
            State = kDecay;
        }
        break;
    case kDecay:
        Value -= DecayRate;
        if (Value <= SustainLevel) {
            Value = SustainLevel;
            Rate = 0.0f;
            State = kSustain;
        }
        break;
    case kRelease:
        Value -= ReleaseRate;
        if (Value <= 0.0f) {
            Value = 0.0f;
            State = kDone;
        }
        break;
    default:
        break;
    }
    OutputValue = Value;
}
