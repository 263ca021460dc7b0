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
        RunChunks(this->AmplitudeBlock, [this](int32_t I) { return Next(this->IncrementBlock[I]); });
    }

    void ProcessInputBuffer() override
    {
        this->FollowPitchInput(this->Inputs[0][0]);
        const float inc = this->Increment;
        RunChunks(this->Inputs[1], [this, inc](int32_t) { return Next(inc); });
    }

    void ProcessInputSample() override
    {
        const int32_t i = CurrentSampleIndex;
        this->FollowPitchInput(this->Inputs[0][i]);
        this->OutputBlock[i] = Next(this->Increment) * this->Inputs[1][i];
    }

    void ProcessIncrementBlock() override
    {
        this->FollowPitchInput(this->Inputs[0][0]);
        RunChunks(this->Inputs[1], [this](int32_t I) { return Next(this->IncrementBlock[I]); });
    }

    void ProcessPWInputs() override
    {
        this->FollowPitchInput(this->Inputs[0][0]);
        const float* pw = this->Inputs[2];
        const float inc = this->Increment;
        RunChunks(this->Inputs[1], [this, pw, inc](int32_t I) {
            this->PulseWidth = pw[I];
            return Next(inc);
        });
    }

    void ProcessPWBlocks() override
    {
        RunChunks(this->AmplitudeBlock, [this](int32_t I) {
            this->PulseWidth = this->PulseWidthBlock[I];
            return Next(this->IncrementBlock[I]);
        });
    }

    void ProcessPMSyncBlocks() override
    {
        RunChunks(this->AmplitudeBlock, [this](int32_t I) { return SyncNext(I); });
    }

    void ProcessPMSyncPWBlocks() override
    {
        RunChunks(this->AmplitudeBlock, [this](int32_t I) {
            this->PulseWidth = this->PulseWidthBlock[I];
            return SyncNext(I);
        });
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    // The values are computed a chunk at a time into a local array and scaled into the output
    // after it: no store of the value loop can then alias the oscillator's own state, which
    // stays in registers instead of being reloaded from memory after every output sample (and
    // the reload's cost no longer depends on where the output block falls against the object).
    template <class NextValue> void RunChunks(const float* Amp, NextValue&& Value)
    {
        constexpr int32_t kChunk = 64;
        float* const out = this->OutputBlock;
        const int32_t n = this->RenderBlockLength();
        float v[kChunk];
        for (int32_t start = 0; start < n; start += kChunk) {
            const int32_t m = n - start < kChunk ? n - start : kChunk;
            for (int32_t k = 0; k < m; ++k)
                v[k] = Value(start + k);
            for (int32_t k = 0; k < m; ++k)
                out[start + k] = v[k] * Amp[start + k];
        }
    }

    // The base's plain step with the value computed inline: read, then advance.
    float Next(float Inc)
    {
        const float v = Self().Value();
        this->OutputValue = v;
        this->Phase += Inc;
        this->WrapBlockPhase();
        return v;
    }

    // The base's phase-modulated, hard-synced step with the value computed inline.
    float SyncNext(int32_t I)
    {
        const float kept = this->Phase;
        this->Phase += this->PhaseModBlock[I];
        this->WrapBlockPhase();
        const float v = Self().Value();
        this->OutputValue = v;
        this->Phase = kept + this->IncrementBlock[I];
        this->WrapBlockPhase();
        if (this->SyncGateBlock[I] <= 0.0f) {
            this->SyncArmed = true;
        } else if (this->SyncArmed) {
            this->Phase = this->SyncPhaseBlock[I];
            this->SyncArmed = false;
        }
        return v;
    }
};

} // namespace dsp
