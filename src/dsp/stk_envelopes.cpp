#include "dsp/stk_envelopes.h"

#include <cmath>

float TDSPSTK_Envelope::StepForTime(float Seconds) const
{
    return float(1.0 / (std::fabs(double(Seconds)) * double(Info->SampleRate)));
}

void TDSPSTK_Envelope::KeyOn()
{
    Target = 1.0f;
    if (Value != Target) State = 1;
}

void TDSPSTK_Envelope::KeyOff()
{
    Target = 0.0f;
    if (Value != Target) State = 1;
}

void TDSPSTK_Envelope::SetTime(float Seconds) { Rate = StepForTime(Seconds); }

void TDSPSTK_Envelope::SetTarget(float NewTarget)
{
    Target = NewTarget;
    if (Value != Target) State = 1;
}

void TDSPSTK_Envelope::SetValue(float NewValue)
{
    State = 0;
    Target = NewValue;
    Value = NewValue;
}

void TDSPSTK_ADSR::KeyOn()
{
    Target = 1.0f;
    Rate = AttackRate;
    State = kAttack;
}

void TDSPSTK_ADSR::KeyOff()
{
    Target = 0.0f;
    Rate = ReleaseRate;
    State = kRelease;
}

void TDSPSTK_ADSR::SetTarget(float NewTarget)
{
    Target = NewTarget;
    if (Value < Target) {
        State = kAttack;
        SustainLevel = Target;
        Rate = AttackRate;
    }
    if (Value > Target) {
        SustainLevel = Target;
        State = kDecay;
        Rate = DecayRate;
    }
}

void TDSPSTK_ADSR::SetValue(float NewValue)
{
    State = kSustain;
    Target = NewValue;
    Value = NewValue;
    SustainLevel = NewValue;
    Rate = 0.0f;
}

void TDSPSTK_ADSR::SetAllTimes(float Attack, float Decay, float Sustain, float Release)
{
    SetAttackTime(Attack);
    SetDecayTime(Decay);
    SetSustainLevel(Sustain);
    SetReleaseTime(Release);
}
