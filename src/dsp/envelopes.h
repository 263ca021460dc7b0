#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "dsp/dsp_control.h"
#include "dsp/float4.h"
#include "dsp/voice_note_start.h"

// Gated envelope node: input 0 is the gate, further inputs the stage times and the sustain.
// Setters only store and mark; the next processing call recalculates the sample counts.
class TDSPEnvelope : public TDSPControl {
public:
    TDSPEnvelope();

    void SetAttack(float Value) { Store(AttackTime, Value); }
    void SetDecay(float Value) { Store(DecayTime, Value); }
    void SetRelease(float Value) { Store(ReleaseTime, Value); }
    void SetSustain(float Value);
    void SetDelay(float Value) { Store(DelayTime, Value); }
    void SetSpeed(float Value);
    void SetOscDelayMode(int16_t Value) { OscDelayMode = Value < 0 ? 0 : Value > 3 ? 3 : Value; }
    // The scale type and scale-to value a voice's envelope takes from its card, and the scale-to
    // factor the card's modulation gives it at every control tick (never below 0).
    void SetScaleType(uint8_t Value) { ScaleType = Value; }
    void SetScaleTo(float Value) { ScaleTo = Value; }
    void SetScaleToFactor(float Value) { ScaleToFactor = Value > 0.0f ? Value : 0.0f; }

    void SetGate(float Value);
    void SetGateValue(float Value);
    void SetVelocity(float Value);
    void Restart(float Velocity);
    void ContinueLegato(TDSPEnvelope* Previous, const TVoiceNoteStart& Trigger, float Velocity);
    void TakeOver(TDSPEnvelope* Previous, const TVoiceNoteStart& Trigger, float Velocity);
    void TakeOverLevel(TDSPEnvelope* Previous);
    void Silence();
    void Reset();
    void Kill() { Reset(); }
    // Where From's voice is: its stage, level and crossfade; the settings are the caller's.
    void CopyVoiceState(const TDSPEnvelope& From);
    // At 0 and at the start of its attack, as a new voice's envelope.
    void ResetState() override
    {
        Silence();
        Reset();
    }
    void StepMillisecond();

    virtual void GateChanged();
    virtual void ProcessBlockLog() { FillOutput(true); }
    virtual void ProcessSampleLog();
    virtual void ProcessInputsBlock() {}
    virtual void ProcessInputsSample() {}
    virtual void ProcessInputsBlockLog() {}
    virtual void ProcessInputsSampleLog() {}
    virtual void ProcessLog();
    virtual void RenderLevels(float* Buffer);

    // Sample counts follow the rate, so a new rate record recalculates them.
    void SetInfo(TDSPRateInfo& Record) override
    {
        TDSPControl::SetInfo(Record);
        RecalcPending = true;
    }
    void ProcessBlock() override { FillOutput(false); }
    void Process() override {}
    void Recalculate() override;
    void ProcessInputBuffer() override { ProcessBlock(); }
    void ProcessInputSample() override;

    // Logarithmic view of a level: 0 stays 0 and 1 gives the full velocity.
    static float LogLevel(float Level, float Velocity);

    float DelayTime = 0.0f;
    float EffectiveSustain = 0.0f;
    float FixedLevel = 1.0f;
    float AttackIncrement = 0.0f;
    float DecayIncrement = 0.0f;
    float ReleaseIncrement = 0.0f;
    float AttackTime = 0.0f;
    float DecayTime = 0.0f;
    float SustainLevel = 0.0f;
    float ReleaseTime = 0.0f;
    float NoteStartLevel = 0.0f;
    float Gate = 0.0f;
    int32_t DelayLength = 0;
    int32_t AttackLength = 0;
    int32_t ReleaseLength = 0;
    int32_t DecayLength = 0;
    float Level = 0.0f;
    float HeldLevel = 0.0f;
    int32_t Position = 0;
    float Velocity = 0.0f;
    float VelocityScale = 1.0f;
    float TimeScale = 1.0f;
    float AttackScale = 1.0f;
    float DecayScale = 1.0f;
    float SustainScale = 1.0f;
    float ReleaseScale = 1.0f;
    float DelayScale = 1.0f;
    float Speed = 1.0f;
    int32_t CrossfadeMs = 6;
    int32_t CrossfadeLength = 0;
    int32_t CrossfadeCounter = 0;
    float CrossfadeStep = 0.0f;
    float CrossfadeStart = 0.0f;
    float AttackOffset = 0.0f;
    int16_t OscDelayMode = 0;
    uint8_t ScaleType = 0;
    float ScaleTo = 1.0f;
    float ScaleToFactor = 1.0f;
    bool UseFixedLevel = false;
    bool RecalcPending = true;
    bool Crossfading = false;
    bool FromAttackOffset = false;
    bool HardRetrigger = false;
    bool Finished = false;
    bool OscDelayActive = false;
    // Frames into the next render at which a Reset asked for by ResetAt takes effect; 0: none.
    int32_t ResetFrame = 0;

protected:
    // A reset still waiting for its frame takes effect at once: whatever touches the envelope
    // before its render comes after it.
    void TakePendingReset()
    {
        if (ResetFrame == 0) return;
        ResetFrame = 0;
        Reset();
    }
    void Store(float& Field, float Value)
    {
        if (Field == Value) return;
        Field = Value;
        RecalcPending = true;
    }
    void StartCrossfade(float From, int32_t Ms);
    // Attack value at fraction Value of the rise, lifted by the take-over offset.
    float AttackValue(float Value) const
    {
        return FromAttackOffset ? AttackOffset + (1.0f - AttackOffset) * Value : Value;
    }
    // Fades Level in from the crossfade start; Advance is the samples one call stands for.
    void ApplyCrossfade(int32_t Advance)
    {
        if (!Crossfading) return;
        if (CrossfadeCounter < CrossfadeLength) {
            Level = CrossfadeStart + (Level - CrossfadeStart) * float(CrossfadeCounter) * CrossfadeStep;
            CrossfadeCounter += Advance;
        }
        if (CrossfadeCounter >= CrossfadeLength) Crossfading = false;
    }
    // The linear release from the held level; at its end the note is finished.
    void ReleaseStep(int32_t Advance)
    {
        if (Position < ReleaseLength) {
            Level = (1.0f - float(Position) * ReleaseIncrement) * HeldLevel;
        } else {
            Level = 0.0f;
            HeldLevel = 0.0f;
            Finished = true;
        }
        Position += Advance;
        if (Position > ReleaseLength) Position = ReleaseLength;
    }
    // Samples per millisecond times the speed and time scale.
    float ScaledRate(float Extra) const;
    void ClampScales();
    void FillOutput(bool Log);
    // What a new note clears beyond the base's state.
    virtual void ClearNoteState() {}
};

// Adds a break level and a second decay.
class TDSPEnvelopeEx : public TDSPEnvelope {
public:
    void SetBreakLevel(float Value);
    virtual void SetDecay2(float Value) { Store(Decay2Time, Value); }
    virtual void SetDecay2From(const float* Value) { SetDecay2(*Value); }
    virtual void SetBreakLevelFrom(const float* Value) { SetBreakLevel(*Value); }
    void Recalculate() override;

    float BreakLevel = 0.0f;
    float Decay2Time = 0.0f;
    int32_t Decay2Length = 0;
    float Decay2Increment = 0.0f;
};

namespace dsp {

// Which stages a gated envelope runs: an attack 0 to 1, a decay from 1 (to the sustain or
// to 0), and a release or a level that stays when the gate goes off.
struct TEnvelopeStages {
    bool Attack;
    bool Decay;
    bool ToSustain;
    bool Release;
};

// Gives each gated member its sample step inline, so the block loops make no virtual call
// per sample; ReadInputs of the derived class reads its inputs through the setters.
template <class Derived, TEnvelopeStages Stages, class Base = TDSPEnvelope> class TEnvelopeSteps : public Base {
public:
    void Process() override { StepSample(); }
    void ProcessLog() override
    {
        StepSample();
        this->OutputValue = this->LogLevel(this->Level, this->Velocity);
    }
    void ProcessBlock() override { FillBlock<false>(); }
    void ProcessBlockLog() override { FillBlock<true>(); }
    void ProcessInputsBlock() override
    {
        Self().ReadInputs(0);
        FillBlock<false>();
    }
    void ProcessInputsBlockLog() override
    {
        Self().ReadInputs(0);
        FillBlock<true>();
    }
    void ProcessInputsSample() override { InputsSample<false>(); }
    void ProcessInputsSampleLog() override { InputsSample<true>(); }
    // Frames From..To of the block, for a render split at its events: spans filled one after
    // another give the levels one fill of the whole block gives.
    void ProcessSpan(int32_t From, int32_t To)
    {
        this->TakePendingReset();
        FillSpan<false>(From, std::min(To, this->RenderBlockLength()));
    }

    void StepSample()
    {
        this->TakePendingReset();
        if (this->RecalcPending) this->Recalculate();
        if (this->Gate > 0.0f) {
            this->Level = Self().GateOnLevel();
            this->ApplyCrossfade(1);
            this->HeldLevel = this->Level;
        } else if (Stages.Release) {
            this->ReleaseStep(1);
        }
        this->OutputValue = this->Level * this->Velocity;
    }

protected:
    float GateOnLevel()
    {
        int32_t p = this->Position;
        if (Stages.Attack) {
            if (p < this->AttackLength) {
                ++this->Position;
                return this->AttackValue(float(p) * this->AttackIncrement);
            }
            p -= this->AttackLength;
        }
        const float target = Stages.ToSustain ? this->EffectiveSustain : 0.0f;
        if (Stages.Decay) {
            if (p < this->DecayLength) {
                ++this->Position;
                return 1.0f - float(p) * this->DecayIncrement * (1.0f - target);
            }
            return target;
        }
        return 1.0f;
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    template <bool Log> void FillBlock()
    {
        if (this->ResetFrame > 0) [[unlikely]] {
            FillAroundReset<Log>();
            return;
        }
        FillSpan<Log>(0, this->RenderBlockLength());
    }
    // The held part up to the reset's frame, then the release from there.
    template <bool Log> [[gnu::noinline]] void FillAroundReset()
    {
        const int32_t n = this->RenderBlockLength();
        const int32_t k = std::min(this->ResetFrame, n);
        this->ResetFrame = 0;
        FillSpan<Log>(0, k);
        this->Reset();
        FillSpan<Log>(k, n);
    }
    template <bool Log> void FillSpan(int32_t From, int32_t n)
    {
        if (this->RecalcPending) this->Recalculate();
        // Derived classes with a gate-on curve of their own take the per-sample path.
        constexpr bool kPlainCurve = std::is_same_v<decltype(&Derived::GateOnLevel), float (TEnvelopeSteps::*)()>;
        if constexpr (!Log && kPlainCurve) {
            FillRuns(From, n);
            return;
        }
        for (int32_t i = From; i < n; ++i) {
            StepSample();
            this->OutputBlock[i] = Log ? this->LogLevel(this->Level, this->Velocity) : this->OutputValue;
        }
        if (Log && n > From) this->OutputValue = this->OutputBlock[n - 1];
    }

    // The same levels as StepSample, a stage at a time: each stage's level is a closed form of
    // the position, so a run of it needs no test per sample.
    void FillRuns(int32_t From, int32_t n)
    {
        float* out = this->OutputBlock;
        const float velocity = this->Velocity;
        int32_t i = From;
        while (i < n) {
            if (this->RecalcPending || this->Crossfading) {
                StepSample();
                out[i++] = this->OutputValue;
                continue;
            }
            const int32_t left = n - i;
            if (this->Gate > 0.0f) {
                int32_t p = this->Position;
                if (Stages.Attack) {
                    if (p < this->AttackLength) {
                        const int32_t run = std::min(left, this->AttackLength - p);
                        const float inc = this->AttackIncrement;
                        float level;
                        if (this->FromAttackOffset) {
                            const float offset = this->AttackOffset, span = 1.0f - offset;
                            level = dsp::FillLevels(out + i, p, run, velocity,
                                                    [=](auto x) { return offset + span * (x * inc); });
                        } else {
                            level = dsp::FillLevels(out + i, p, run, velocity, [=](auto x) { return x * inc; });
                        }
                        EndRun(level, run);
                        i += run;
                        continue;
                    }
                    p -= this->AttackLength;
                }
                const float target = Stages.ToSustain ? this->EffectiveSustain : 0.0f;
                if (Stages.Decay && p < this->DecayLength) {
                    const int32_t run = std::min(left, this->DecayLength - p);
                    const float inc = this->DecayIncrement, depth = 1.0f - target;
                    const float level =
                        dsp::FillLevels(out + i, p, run, velocity, [=](auto x) { return 1.0f - x * inc * depth; });
                    EndRun(level, run);
                    i += run;
                    continue;
                }
                const float level = Stages.Decay ? target : 1.0f;
                std::fill_n(out + i, left, level * velocity);
                EndRun(level, 0);
                return;
            }
            if (!Stages.Release) {
                std::fill_n(out + i, left, this->Level * velocity);
                this->OutputValue = this->Level * velocity;
                return;
            }
            const int32_t p = this->Position;
            if (p < this->ReleaseLength) {
                const int32_t run = std::min(left, this->ReleaseLength - p);
                const float inc = this->ReleaseIncrement, held = this->HeldLevel;
                const float level =
                    dsp::FillLevels(out + i, p, run, velocity, [=](auto x) { return (1.0f - x * inc) * held; });
                this->Level = level;
                this->Position = p + run;
                this->OutputValue = level * velocity;
                i += run;
                continue;
            }
            // Past the release: silent and finished from here on.
            this->Level = 0.0f;
            this->HeldLevel = 0.0f;
            this->Finished = true;
            this->Position = this->ReleaseLength;
            this->OutputValue = 0.0f * velocity;
            std::fill_n(out + i, left, this->OutputValue);
            return;
        }
    }
    void EndRun(float Level, int32_t Advance)
    {
        this->Level = Level;
        this->HeldLevel = Level;
        this->Position += Advance;
        this->OutputValue = Level * this->Velocity;
    }
    template <bool Log> void InputsSample()
    {
        const int32_t i = CurrentSampleIndex;
        if (i == 0) Self().ReadInputs(0);
        StepSample();
        if (Log) this->OutputValue = this->LogLevel(this->Level, this->Velocity);
        this->OutputBlock[i] = this->OutputValue;
    }
};

} // namespace dsp

class TDSPADSR : public dsp::TEnvelopeSteps<TDSPADSR, {true, true, true, true}> {
public:
    void ReadInputs(int32_t i);
    void ProcessInPlace(float* Buffer) override;
    void RenderLevels(float* Buffer) override;
    // Reset (the gate let go) Frame samples into the next rendered block, so a note-off inside
    // the block starts its release at its own sample; Frame 0 resets at once.
    void ResetAt(int32_t Frame);
    void CopyVoiceState(const TDSPADSR& From)
    {
        TDSPEnvelope::CopyVoiceState(From);
        HeldOutputValue = From.HeldOutputValue;
    }
    // OutputValue as the last render would have ended had no reset split it: what a render that
    // reads the envelope once a millisecond reads in the block the note-off falls in.
    float HeldOutputValue = 0.0f;

private:
    void RenderBlock(float* Buffer, float Gain);
    float GateOnValue(int32_t P, int32_t j) const;
    float HeldValueAt(int32_t j) const;
    void RenderRun(float* Buffer, int32_t n, float Gain);
};

class TDSPADREnvelope : public dsp::TEnvelopeSteps<TDSPADREnvelope, {true, true, false, true}> {
public:
    void ReadInputs(int32_t i);
};

class TDSPADEnvelope : public dsp::TEnvelopeSteps<TDSPADEnvelope, {true, true, false, true}> {
public:
    void ReadInputs(int32_t i);
    void Recalculate() override;
};

class TDSPAEnvelope : public dsp::TEnvelopeSteps<TDSPAEnvelope, {true, false, false, false}> {
public:
    void ReadInputs(int32_t i);
};

class TDSPDEnvelope : public dsp::TEnvelopeSteps<TDSPDEnvelope, {false, true, false, false}> {
public:
    void ReadInputs(int32_t i);
};

class TDSPDREnvelope : public dsp::TEnvelopeSteps<TDSPDREnvelope, {false, true, false, true}> {
public:
    void ReadInputs(int32_t i);
};

class TDSPDSREnvelope : public dsp::TEnvelopeSteps<TDSPDSREnvelope, {false, true, true, true}> {
public:
    void ReadInputs(int32_t i);
};

// Decay down to at least the break level, then a second decay from there to 0.
class TDSPDBDREnvelope : public dsp::TEnvelopeSteps<TDSPDBDREnvelope, {false, true, false, true}, TDSPEnvelopeEx> {
public:
    void ReadInputs(int32_t i);
    float GateOnLevel();
};

// Delay, attack, hold, second decay, second attack, decay with loop modes, then sustain;
// one call per millisecond. Callers read Level and apply their own gain.
class TDSPADHADSR : public TDSPEnvelope {
public:
    static constexpr int16_t kEndless = -1;

    TDSPADHADSR();

    void SetHold(float Value) { Store(HoldTime, Value); }
    void SetDecay2(float Value) { Store(Decay2Time, Value); }
    void SetAttack2(float Value) { Store(Attack2Time, Value); }
    void SetSpeedFactor(float Value) { Store(SpeedFactor, Value); }
    void SetLinkedRelease(float Value) { Store(LinkedRelease, Value); }
    void SetReleaseLink(float Value) { Store(ReleaseLink, Value); }
    void SetOscDelayAmount(float Value) { Store(OscDelayAmount, Value); }
    void SetLoopMode(int16_t Value);
    bool DelayDone() const;

    void Recalculate() override;
    void Process() override;
    void ProcessBlock() override;

    float Decay2Time = 0.0f;
    float Attack2Time = 0.0f;
    float HoldTime = 0.0f;
    float SpeedFactor = 1.0f;
    float LinkedRelease = 1.0f;
    float ReleaseLink = 0.0f;
    float OscDelayAmount = 0.0f;
    int32_t LoopStart = 0;
    int32_t DelayEnd = 0;
    int32_t AttackEnd = 0;
    int32_t HoldEnd = 0;
    int32_t Decay2End = 0;
    int32_t Attack2End = 0;
    int32_t DecayEnd = 0;
    int32_t OscDelayLength = 0;
    int32_t HoldLength = 0;
    int32_t Decay2Length = 0;
    int32_t Attack2Length = 0;
    float Decay2Increment = 0.0f;
    float Attack2Increment = 0.0f;
    int16_t RepeatLimit = 0;
    int16_t LoopMode = 0;
    int16_t RepeatCounter = 0;

protected:
    void ClearNoteState() override { RepeatCounter = 0; }
};
