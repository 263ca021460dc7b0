#pragma once

// The voices of the mono-synth cards: volume and modulation envelopes, a modulation LFO and a
// filter shared by all, and one subclass per kind of sound generator.

#include <array>
#include <cstdint>
#include <memory>

#include "cards/mono/fmx_engine.h"
#include "cards/mono/plucked_string.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/env_stages.h"
#include "dsp/multi_filter.h"
#include "synthengine/voices.h"

class TButterworthFilter1;

namespace mono {

// Where the trigger record carries the actions only this family reads.
inline constexpr int kStringAction = kOscPhaseAction;
inline constexpr int kPhaseAction = kOscPhaseAction;
inline constexpr int kModulatorAction1 = kCardActionA;
inline constexpr int kModulatorAction2 = kCardActionB;

inline constexpr int32_t kMaxVoiceOscillators = 33;

} // namespace mono

class TDSPMonoSynthVoice : public TVORNVoice {
public:
    TDSPMonoSynthVoice();
    ~TDSPMonoSynthVoice() override;

    void SetInfo(TDSPRateInfo& Record) override;
    void Reset() override;
    void MarkSteal() override;
    void Release() override;
    void Trigger(VoiceTriggerRecord& Record) override;
    void NoteStart() override;
    void ResetLFOs() override;
    void ResetKeySyncedLFOs() override;
    void TakeOverLFOs(const VoiceTriggerRecord& Record) override;

    static void SetupEnvelopeStages(TEnvStages& Envelope);

    // A release the pool asked for inside the block (ReleaseFrame) waits here for the render,
    // which lets the envelopes go at that frame; anything else that touches the voice first
    // takes it at once.
    void TakePendingRelease()
    {
        if (PendingReleaseFrame == 0) return;
        PendingReleaseFrame = 0;
        ReleaseEnvelopes();
    }
    // The card's render lets the envelopes its generators read go at the pending release's
    // frame; the output stage lets the volume envelope go after it.
    void ReleaseGeneratorEnvelopes()
    {
        if (PendingReleaseFrame == 0 || GeneratorsReleased) return;
        GeneratorsReleased = true;
        ReleaseModulation();
    }
    // The frame of a block of Frames where the generators let the modulation envelope go in
    // this block, Frames when they did not: what follows the envelope after the generators
    // (the mix, the cutoff) turns there.
    int32_t GeneratorReleaseFrame(int32_t Frames) const
    {
        if (!GeneratorsReleased || PendingReleaseFrame <= 0) [[likely]]
            return Frames;
        return PendingReleaseFrame < Frames ? PendingReleaseFrame : Frames;
    }
    int32_t PendingReleaseFrame = 0;
    bool GeneratorsReleased = false;
    // The frame of the previous block where the output stage let the volume envelope go (0:
    // none), and its level held up to there: what follows that level a block late turns there.
    int32_t VolumeReleasedFrame = 0;
    float VolumeHeldOutput = 0.0f;

    TEnvStages VolumeEnvelope;
    TEnvStages ModEnvelope;
    TDSPOscillator ModLFO;
    TDSPMultiFilter Filter;
    float PreDistState = 0.0f;
    float PostDistState = 0.0f;
    float VolEnvSpeed = 1.0f;
    float ModEnvSpeed = 1.0f;
    uint8_t ResetLFOOnNote = 1;

    // Render state the family keeps per voice.
    float Gain = 0.0f;
    float PreviousGain = 0.0f;
    float GlideStartPitch = 0.0f;
    float LastPitch = 0.0f;
    int32_t SamplesSinceStart = 0;
    int32_t SamplesSinceRelease = 0;
    // The card's attack-time controller factor (controller 73), 1 by default.
    float AttackTimeFactor = 1.0f;

    // What the render worked out at an earlier block and keeps while its inputs stay: the
    // filter it last looked at (with its type number, as a replaced filter may take the old
    // one's place) as a second-order Butterworth or null, and the last cutoff note in hertz.
    const TDSPFilter* SeenFilter = nullptr;
    int16_t SeenFilterType = -1;
    TButterworthFilter1* SeenBiquad = nullptr;
    bool CutoffKnown = false;
    uint32_t CutoffNoteBits = 0;
    float CutoffNoteHz = 0.0f;

protected:
    void ReleaseEnvelopes();
    // The envelopes other than the volume envelope.
    virtual void ReleaseModulation();
    // Key- and velocity-dependent time factor of the envelopes.
    float EnvSpeed() const { return NoteInfo.RateScale; }
    // Clears the marks, then restarts, starts from or takes over Previous as Action says.
    void StartEnvelope(TEnvStages& Envelope, TEnvStages& Previous, uint8_t Action, const VoiceTriggerRecord& Record,
                       int32_t ElapsedMs);
    // A marked envelope restarts with its stage times scaled by Speed; a prepared take-over ends.
    void RestartEnvelope(TEnvStages& Envelope, float Speed);
    // The previous voice of the record, or this voice when there is none.
    TDSPMonoSynthVoice& PreviousOf(const VoiceTriggerRecord& Record);
    int32_t ElapsedMsOf(const TDSPMonoSynthVoice& Voice) const;
};

class TDSPMonoSynthVoice1Osc : public TDSPMonoSynthVoice {
public:
    TDSPMonoSynthVoice1Osc();
    void SetInfo(TDSPRateInfo& Record) override;
    void Trigger(VoiceTriggerRecord& Record) override;

    TDSPOscillator Osc1;
};

class TDSPMonoSynthVoice2Osc : public TDSPMonoSynthVoice1Osc {
public:
    TDSPMonoSynthVoice2Osc();
    void SetInfo(TDSPRateInfo& Record) override;
    void Trigger(VoiceTriggerRecord& Record) override;

    TDSPOscillator Osc2;
};

class TDSPMonoSynthVoiceXOsc : public TDSPMonoSynthVoice {
public:
    TDSPMonoSynthVoiceXOsc();
    void SetInfo(TDSPRateInfo& Record) override;
    void Trigger(VoiceTriggerRecord& Record) override;

    // Parameter path only: replaces every oscillator by Count new ones (at most 33).
    void SetOscillatorCount(int32_t Count);
    void FreeOscillators();
    void CreateOscillators();

    int32_t OscillatorCount = 0;
    std::array<std::unique_ptr<TDSPOscillator>, mono::kMaxVoiceOscillators> Oscillators;
};

class TDSPMonoPluckVoice : public TDSPMonoSynthVoice {
public:
    TDSPMonoPluckVoice();
    void SetInfo(TDSPRateInfo& Record) override;
    void Trigger(VoiceTriggerRecord& Record) override;

    TDSPPluckedString String1;

protected:
    static void StartString(TDSPPluckedString& String, const TDSPPluckedString* Previous, uint8_t Action);
};

class TDSPMonoPluckVoice2 : public TDSPMonoPluckVoice {
public:
    TDSPMonoPluckVoice2();
    void SetInfo(TDSPRateInfo& Record) override;
    void Trigger(VoiceTriggerRecord& Record) override;

    TDSPPluckedString String2;
};

// The FM voices: one engine, Operators of its envelopes in use.
template <class Engine, int Operators> class TDSPMonoVoiceFM : public TDSPMonoSynthVoice {
public:
    TDSPMonoVoiceFM();
    void SetInfo(TDSPRateInfo& Record) override;
    void Reset() override;
    void Trigger(VoiceTriggerRecord& Record) override;
    void NoteStart() override;

    void StartOperatorEnvelopes(int32_t Count);

    Engine FMX;
    std::array<float, Operators> OperatorEnvSpeed{};

protected:
    void ReleaseModulation() override;
};

using TDSPMonoVoiceFM1 = TDSPMonoVoiceFM<TDSPFMX1, 1>;
using TDSPMonoVoiceFM2 = TDSPMonoVoiceFM<TDSPFMX2, 2>;
using TDSPMonoVoiceFM3 = TDSPMonoVoiceFM<TDSPFMX, 3>;

extern template class TDSPMonoVoiceFM<TDSPFMX1, 1>;
extern template class TDSPMonoVoiceFM<TDSPFMX2, 2>;
extern template class TDSPMonoVoiceFM<TDSPFMX, 3>;
