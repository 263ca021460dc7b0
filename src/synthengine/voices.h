#pragma once

// The voices of the instrument cards: the per-note state and DSP objects a card renders.
// The voice pool picks a voice for each note and hands it a VoiceTriggerRecord saying
// which components restart, take over from another voice or keep running; the voice
// carries that out on its components. Voices render nothing themselves.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/diatonic_tune.h"
#include "dsp/dsp_control.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/envelopes.h"
#include "dsp/mp_envelope_playback.h"
#include "dsp/multi_filter.h"
#include "dsp/shapers.h"
#include "dsp/voice_note_start.h"
#include "foundation/midi_utils.h"
#include "synthengine/gate_sequencer.h"
#include "synthengine/midi_step_sequencer.h"
#include "dsp/start_delay.h"
#include "synthengine/step_sequencer64.h"

class TVORNVoice;

inline constexpr uint8_t kVoiceHeld = 0;
inline constexpr uint8_t kVoiceReleased = 1;
inline constexpr uint8_t kVoiceFree = 2;

// Component action codes.
inline constexpr uint8_t kActRestart = 0;
inline constexpr uint8_t kActTakeOver = 1;
inline constexpr uint8_t kActStartFrom = 2;
inline constexpr uint8_t kActKeep = 3;
inline constexpr uint8_t kActRestartReleased = 4;
inline constexpr uint8_t kActRestartFinished = 5;
inline constexpr uint8_t kActStartNote = 6;
inline constexpr uint8_t kActUnset = 255;

// Positions of the action bytes that voices read.
inline constexpr int kActionCount = 22;
inline constexpr int kEnvelopeAction = 0;
inline constexpr int kEnvBankAAction = 1;
inline constexpr int kEnvBankBAction = 2;
inline constexpr int kMPEnvelopeAction = 4;
inline constexpr int kCardActionA = 5;
inline constexpr int kOscPhaseAction = 6;
inline constexpr int kSampleOscAction = 7;
inline constexpr int kLFOAction = 12;
inline constexpr int kSequencerAction = 13;
inline constexpr int kFilterAction = 14;
inline constexpr int kCardActionB = 15;
inline constexpr int kSamplerAction = 21;

// The note-start record the envelopes and oscillators read, plus the pool's decision.
struct VoiceTriggerRecord : TVoiceNoteStart {
    uint8_t Decision = 2; // 0..2 no source, 3..5 source dropped, 6..8 legato; by the voice's old state
    uint8_t IsLegato = 0;
    uint8_t ResetMode = 0; // the card's oscillator reset mode
    uint8_t LegatoModeUsed = 0;
    uint8_t LegatoPattern = 0;
    uint8_t PrevState = kVoiceFree;
    TVORNVoice* Source = nullptr;
    TVORNVoice* Voice = nullptr;
    float RawLevelFactor = 1.0f;
    int32_t StartFromTime = 0;
    float ScaleFactor = 1.0f;
    float ContinueLevel = 0.0f;
    float EnvContAmt = 0.0f;
    float EnvContXFadeLen = 0.0f;
    float ContinueScale = 1.0f;
    std::array<float, 3> CardValues{};
    int16_t Key = 0;
    int16_t Velocity = 0;
    int16_t PoolIndex = 0;
    int16_t Spare = -1;
    std::array<uint8_t, kActionCount> Actions{};

    uint8_t Action(int Position) const { return Actions[size_t(Position)]; }
};

// Tables by decision code, for the voice families that read them.
extern const std::array<uint8_t, 9> KeepFilterTable;
extern const std::array<uint8_t, 9> ExciteTableA;
extern const std::array<uint8_t, 9> ExciteTableB;
extern const std::array<uint8_t, 9> ArpTakeOverTable;

struct TNoteInfo {
    int16_t Key = 0;
    int16_t MidiVelocity = 0;
    float VelocityScale = 0.0f;
    float KeyScale = 0.0f;
    int16_t PrevKey = 0;
    int16_t PrevVelocity = 0;
    float RateScale = 0.0f;
};

// Gain, key-to-level, key-to-rate and velocity-to-rate amounts; one per card.
struct TVoiceScaling {
    float LevelFactor = 1.0f;
    float KeyLevelTracking = 0.0f;
    float KeyRateTracking = 0.0f;
    float VelocityRateTracking = 0.0f;
};

namespace synth {
TVoiceScaling& DefaultVoiceScaling();
PluginStateRecord& DefaultSharedData();
} // namespace synth

class TVORNVoice : public TDSPControl {
public:
    TVORNVoice();

    virtual void Reset();
    virtual void MarkSteal();
    virtual void Release();
    virtual void Trigger(VoiceTriggerRecord& Record);
    virtual void NoteStart();
    virtual void SetTempo(float Tempo) {}
    virtual void SetKey(int32_t KeySignature) {}
    virtual void ControllerChanged(int32_t Controller) {}
    virtual void SetSharedData(PluginStateRecord* Data) { SharedData = Data; }
    void AttachTransport(const THostTransport* Record)
    {
        Transport = Record;
        ApplyTransport(Record);
    }
    virtual void ApplyTransport(const THostTransport* Record) {}
    virtual void KeyPressureChanged(int32_t Key) {}
    virtual void UpdateScaling();
    virtual void ResetLFOs() {}
    virtual void SetFilterMode(uint8_t Mode) {}
    virtual void ResetKeySyncedLFOs() {}
    virtual void TakeOverLFOs(const VoiceTriggerRecord& Record) {}

    PluginStateRecord* SharedData = &synth::DefaultSharedData();
    TNoteInfo NoteInfo;
    TVoiceScaling* Scaling = &synth::DefaultVoiceScaling();
    const THostTransport* Transport = &synth::StoppedTransport();
    void* Owner = nullptr; // the card whose pool holds the voice
    uint32_t RunningSamples = 0;
    float AmpOffset = 0.0f;
    float PitchOffset = 0.0f;
    float Velocity = 0.0f;
    float VelocityLevel = 0.0f;
    float LevelTarget = 0.0f;
    float SmoothedLevel = 0.0f;
    float GlideFromKey = 48.0f;
    float GlidePitch = 48.0f; // the running glide pitch; -1000 none
    float Tempo = 120.0f;
    int32_t ReleaseCount = 0;
    int32_t Age = 0;
    int32_t StepMarker = -1; // -1 after a trigger: the next envelope step restarts envelope 1
    int16_t Channel = 0;
    int16_t SoundingKey = 48; // sounding key, after the pool's transposition
    int16_t PoolIndex = 0;    // position in the pool
    int16_t CardCounter = -1;
    int16_t Key = 48; // received key: note-off and key pressure match it
    int16_t PolyphonyAtBuild = 0;
    uint8_t State = kVoiceFree;
    uint8_t ControlCounter = kControlCounterStart;
    uint8_t SustainMark = 0;
    uint8_t ReleasePending = 0;
    uint8_t HoldMark = 0;
    uint8_t HoldReleasePending = 0;
    uint8_t Hold2Applied = 0;
    uint8_t CardFlag = 0;
    uint8_t StealMark = 0;
    uint8_t ExtraMark = 0;
    // Set by the pool at a note-on that falls inside its block; applied by the renders that
    // mix each voice on its own.
    dsp::StartDelay Delay;
    // Frames into the voice's next render at which Release() lets its envelopes go, set by the
    // pool around the call for a note-off inside the block; 0: at once.
    int32_t ReleaseFrame = 0;

    // Above any control divider: the first render after a trigger runs the control update.
    static constexpr uint8_t kControlCounterStart = 220;
};

// Two ADSR envelopes and a list of extra envelopes.
class TDSPEnvVoice : public TVORNVoice {
public:
    void Reset() override;
    void Release() override;
    void Trigger(VoiceTriggerRecord& Record) override;
    void SetInfo(TDSPRateInfo& Record) override;

    TDSPADSR Envelope1;
    TDSPADSR Envelope2;
    std::vector<std::unique_ptr<TDSPADHADSR>> ExtraEnvelopes;

private:
    void GateOffAll();
};

inline constexpr int kMPBankACapacity = 31;
inline constexpr int kMPBankBCapacity = 17;
inline constexpr int kVoiceLFOCount = 3;
inline constexpr int kSeq64Count = 4;

// Voice LFOs, filters, shapers, step sequencers and the multi-point envelope play states.
class TDSPSynthVoice : public TDSPEnvVoice {
public:
    TDSPSynthVoice();

    void Release() override;
    void Trigger(VoiceTriggerRecord& Record) override;
    void NoteStart() override;
    void SetTempo(float Tempo) override;
    void SetKey(int32_t KeySignature) override;
    void ApplyTransport(const THostTransport* Record) override;
    void SetInfo(TDSPRateInfo& Record) override;
    void ResetLFOs() override;
    void ResetKeySyncedLFOs() override;
    void TakeOverLFOs(const VoiceTriggerRecord& Record) override;
    void SetFilterMode(uint8_t Mode) override;

    // The six sequencers, gate sequencers first.
    template <class F> void ForEachSequencer(F&& Fn)
    {
        Fn(GateSeq1);
        Fn(GateSeq2);
        for (auto& s : Seq64)
            Fn(s);
    }

    std::array<uint8_t, kVoiceLFOCount> LFOKeySync{};
    std::array<int32_t, kVoiceLFOCount> LFOCycles{};
    std::array<int32_t, kVoiceLFOCount> LFOElapsed{};
    std::array<TDSPOscillator, kVoiceLFOCount> LFO;
    TDSPMultiFilter Filter1, Filter2, Filter3, Filter4;
    TDSPMultiShaper1 Shaper1, Shaper2;
    TDSPSequencer GateSeq1, GateSeq2;
    std::array<TDSPSequencer64, kSeq64Count> Seq64;
    int32_t MPCountA = 0;
    int32_t MPCountB = 0;
    std::array<TMPEnvState, kMPBankACapacity> MPStatesA{};
    std::array<TMPEnvState, kMPBankBCapacity> MPStatesB{};
    // What the play states read when their envelopes follow the tempo.
    const TVoiceTimeRecord* TimeRecord = &DefaultVoiceTimeRecord();

private:
    void RunBank(TMPEnvState* States, int32_t Count, TMPEnvState* SourceStates, uint8_t Action,
                 const VoiceTriggerRecord& Record);
};

// One oscillator and its tuner per level; the card keeps smoothed mix values per oscillator.
struct TVoiceOscillator {
    TDSPOscillator Osc;
    TDSPDiatonicTune1 Tune;
};

template <int Count, int MixCount> struct TVoiceOscLevel {
    std::array<TVoiceOscillator, Count> Oscs;
    std::array<float, MixCount> Mix{};

    void SetInfo(TDSPRateInfo& Record)
    {
        for (auto& o : Oscs) {
            o.Osc.SetInfo(Record);
            o.Tune.SetInfo(Record);
        }
    }
    void Trigger(const VoiceTriggerRecord& Record)
    {
        for (auto& o : Oscs)
            o.Osc.NoteOn(Record);
        if (Record.PrevState == kVoiceFree) Mix.fill(0.0f);
    }
};

class TDSPSynthVoice1 : public TDSPSynthVoice {
public:
    void Trigger(VoiceTriggerRecord& Record) override;
    void SetInfo(TDSPRateInfo& Record) override;
    TVoiceOscLevel<1, 2> Level1;
};

class TDSPSynthVoice2 : public TDSPSynthVoice1 {
public:
    void Trigger(VoiceTriggerRecord& Record) override;
    void SetInfo(TDSPRateInfo& Record) override;
    TVoiceOscLevel<1, 4> Level2;
};

class TDSPSynthVoice3 : public TDSPSynthVoice2 {
public:
    void Trigger(VoiceTriggerRecord& Record) override;
    void SetInfo(TDSPRateInfo& Record) override;
    TVoiceOscLevel<1, 3> Level3;
};

// Oscillators 4 to 6.
class TDSPSynthVoice6 : public TDSPSynthVoice3 {
public:
    void Trigger(VoiceTriggerRecord& Record) override;
    void SetInfo(TDSPRateInfo& Record) override;
    std::array<TVoiceOscLevel<1, 2>, 3> Levels4To6;
};

// The voice of the MIDI processor cards: envelopes and three LFOs.
class TDSPMidiVoice : public TDSPEnvVoice {
public:
    void NoteStart() override;
    void SetInfo(TDSPRateInfo& Record) override;

    std::array<uint8_t, kVoiceLFOCount> LFOKeySync{};
    std::array<TDSPOscillator, kVoiceLFOCount> LFO;
};

struct TArpNote {
    int16_t Key = 0;
    int16_t Velocity = 0;
    int32_t Time = 0;
};

class TDSPArpeggiatorVoice : public TDSPMidiVoice {
public:
    void Trigger(VoiceTriggerRecord& Record) override;

    // The play state the arpeggiator card drives.
    std::array<float, 3> ArpValues{};
    std::vector<TArpNote> ArpNotes;
    int32_t ArpStep = 0;
    uint8_t ArpFlag = 0;
};

class TDSPStepSequencerVoice : public TDSPMidiVoice {
public:
    void Trigger(VoiceTriggerRecord& Record) override;
    void SetTempo(float Tempo) override;
    void SetKey(int32_t KeySignature) override;
    void ApplyTransport(const THostTransport* Record) override;
    void SetInfo(TDSPRateInfo& Record) override;

    // Work area the step-sequencer card owns and drives.
    std::vector<float> WorkValues;
    std::vector<int32_t> WorkSteps;
    int32_t WorkCounter = 0;
    std::array<float, 16> WorkScratch{};
    std::array<std::array<int32_t, 4>, 4> WorkRecords{};
    TDSPMIDIStepSequencer Sequencer;
};

// Frees the extra envelopes and creates Count new ones (pool build only: it allocates).
void SetVoiceEnvelopeCount(TDSPEnvVoice& Voice, int32_t Count);
// Active play-state counts (at most 31 and 17); the first Count states start afresh.
void SetVoiceMPStatesA(TDSPSynthVoice& Voice, int32_t Count);
void SetVoiceMPStatesB(TDSPSynthVoice& Voice, int32_t Count);
// Moves the voice's level toward its target; returns the per-sample gain increment of the
// next block and the level it starts from.
// Kept for its callers: the level ramp of every voice kind's render.
float SmoothVoiceLevel(TVORNVoice& Voice, float& Previous);
// Between 1/12 and 12: above 1 for negative a x b, below 1 for positive.
float VoiceTrackingFactor(float A, float B);
