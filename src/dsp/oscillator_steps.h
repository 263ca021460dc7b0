#pragma once

#include <cstdint>

#include "dsp/oscillator_base.h"

namespace dsp {

// A phase in cycles folded into the first cycle, 0 up to 1.
inline float FoldCycle(float Cycles)
{
    const float t = float(int32_t(Cycles));
    return Cycles - (t > Cycles ? t - 1.0f : t);
}

// Gives an oscillator class the base's block, input and one-millisecond routines from one
// inline Value(), so block loops make no virtual call per sample. Value() reads Phase (and
// may move it) and returns the sample before amplitude, unless ValueScaled says it
// already includes Amplitude. The loops keep the base routines' order: read, scale,
// advance, wrap.
template <class Derived, class Base, bool ValueScaled = false> class TOscillatorSteps : public Base {
public:
    using Base::Base;

    void Process() override { this->OutputValue = Self().Value(); }
    // One phase unit a cycle, read without a further call. The waves are written for the phase
    // their own steps keep (0 up to the wrap), so a phase outside one cycle is folded into it.
    float ReadRawAtPhase(float Cycles) override
    {
        if constexpr (ValueScaled) return Base::ReadRawAtPhase(Cycles);
        const float kept = this->Phase;
        this->Phase = FoldCycle(Cycles);
        const float v = Self().Value();
        this->Phase = kept;
        return v;
    }

    void ProcessInPlace(float* Buffer) override
    {
        const int32_t n = this->MsLengthFor(Buffer);
        for (int32_t i = 0; i < n; ++i) {
            const float v = Self().Value();
            Buffer[i] = ValueScaled ? v : v * this->Amplitude;
            this->Phase += this->Increment;
            if (this->Phase > this->PhaseBound) this->Phase -= this->WrapAmount;
        }
    }

    void ProcessBlock() override
    {
        const int32_t n = this->RenderBlockLength();
        for (int32_t i = 0; i < n; ++i)
            Step(i, this->AmplitudeBlock[i], this->IncrementBlock[i]);
    }

    void ProcessInputBuffer() override
    {
        this->FollowPitchInput(this->Inputs[0][0]);
        const float* amp = this->Inputs[1];
        const int32_t n = this->RenderBlockLength();
        for (int32_t i = 0; i < n; ++i)
            Step(i, amp[i], this->Increment);
    }

    void ProcessInputSample() override
    {
        const int32_t i = CurrentSampleIndex;
        this->FollowPitchInput(this->Inputs[0][i]);
        Step(i, this->Inputs[1][i], this->Increment);
    }

    void ProcessIncrementBlock() override
    {
        this->FollowPitchInput(this->Inputs[0][0]);
        const int32_t n = this->RenderBlockLength();
        for (int32_t i = 0; i < n; ++i)
            Step(i, this->Inputs[1][i], this->IncrementBlock[i]);
    }

    void ProcessPWInputs() override
    {
        this->FollowPitchInput(this->Inputs[0][0]);
        const int32_t n = this->RenderBlockLength();
        for (int32_t i = 0; i < n; ++i) {
            this->PulseWidth = this->Inputs[2][i];
            Step(i, this->Inputs[1][i], this->Increment);
        }
    }

    void ProcessPWBlocks() override
    {
        const int32_t n = this->RenderBlockLength();
        for (int32_t i = 0; i < n; ++i) {
            this->PulseWidth = this->PulseWidthBlock[i];
            Step(i, this->AmplitudeBlock[i], this->IncrementBlock[i]);
        }
    }

    void ProcessPMSyncBlocks() override
    {
        const int32_t n = this->RenderBlockLength();
        for (int32_t i = 0; i < n; ++i)
            SyncStep(i, this->PhaseModBlock[i], this->AmplitudeBlock[i], this->IncrementBlock[i],
                     this->SyncGateBlock[i], this->SyncPhaseBlock[i]);
    }

    void ProcessPMSyncPWBlocks() override
    {
        const int32_t n = this->RenderBlockLength();
        for (int32_t i = 0; i < n; ++i) {
            this->PulseWidth = this->PulseWidthBlock[i];
            SyncStep(i, this->PhaseModBlock[i], this->AmplitudeBlock[i], this->IncrementBlock[i],
                     this->SyncGateBlock[i], this->SyncPhaseBlock[i]);
        }
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    // The base's plain step with the value computed inline.
    void Step(int32_t I, float Amp, float Inc)
    {
        this->OutputValue = Self().Value();
        this->OutputBlock[I] = this->OutputValue * Amp;
        this->Phase += Inc;
        this->WrapBlockPhase();
    }

    // The base's phase-modulated, hard-synced step with the value computed inline.
    void SyncStep(int32_t I, float PhaseMod, float Amp, float Inc, float Gate, float GatePhase)
    {
        const float kept = this->Phase;
        this->Phase += PhaseMod;
        this->WrapBlockPhase();
        this->OutputValue = Self().Value();
        this->Phase = kept;
        this->OutputBlock[I] = this->OutputValue * Amp;
        this->Phase += Inc;
        this->WrapBlockPhase();
        if (Gate <= 0.0f) {
            this->SyncArmed = true;
        } else if (this->SyncArmed) {
            this->Phase = GatePhase;
            this->SyncArmed = false;
        }
    }
};

} // namespace dsp
