#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include <algorithm>

#include "dsp/dsp_control.h"
#include "dsp/voice_note_start.h"
#include "foundation/conversions.h"

// Which modulation blocks BuffersChanged allocates besides amplitude, increment and spare.
enum class TOscBlockSelection : int32_t {
    Base = 0, // phase modulation and pulse width
    All = 1,  // phase modulation, sync gate, sync phase and pulse width
};

// Common base of every oscillator: phase, increment from pitch or frequency, amplitude,
// pulse width and hard sync, with block, fast, one-millisecond and per-sample routines.
class TDSPBaseOscillator : public TDSPControl {
public:
    TDSPBaseOscillator();
    ~TDSPBaseOscillator() override;

    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void ResetBuffers() override;
    void ProcessBlock() override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    // Inline: a voice's tick sets them on every oscillator whose class it knows.
    virtual void SetFrequency(float Hz)
    {
        if (Hz == Frequency) return;
        Frequency = std::clamp(Hz, kBaseMinFrequency, kMaxFrequency);
        Increment = FreqToIncrement(Frequency);
        if (Increment >= 1.0f) Increment = kBaseMaxIncrement;
        EffectiveNote = FastHzToNote(Frequency);
    }
    virtual void SetPitch(float Note)
    {
        LastPitchInput = Note;
        EffectiveNote = Note + PitchOffset;
        const float invRate = Info->InvSampleRate;
        PitchMemo& m = LastPitch;
        if (Note == m.Note && PitchOffset == m.Offset && invRate == m.InvRate) {
            Frequency = m.Frequency;
            Increment = m.Increment;
            return;
        }
        const float n = std::clamp(Note + PitchOffset, kMinNote, kMaxNote);
        Frequency = NoteToHz(n);
        Increment = Frequency * invRate;
        if (Increment >= kBaseMaxIncrement) Increment = kBaseMaxIncrement;
        m = {Note, PitchOffset, invRate, Frequency, Increment};
    }
    virtual void SetAmplitude(float Value) { Amplitude = Value; }
    virtual void ResetPhase() { Phase = StartPhase; }
    void CopyVoiceState(const TDSPBaseOscillator& From)
    {
        Phase = From.Phase;
        TriggerMemory = From.TriggerMemory;
        HeldValue = From.HeldValue;
        OutputValue = From.OutputValue;
        SyncArmed = From.SyncArmed;
        HalfCycleState = From.HalfCycleState;
        TablePosition = From.TablePosition;
    }
    // A new voice's oscillator: at its start phase, no sync or trigger remembered.
    void ResetState() override
    {
        ResetPhase();
        TriggerMemory = HeldValue = OutputValue = 0.0f;
        SyncArmed = true;
        HalfCycleState = 0;
        TablePosition = 0;
    }
    virtual void NoteStart(const TVoiceNoteStart& Record);
    virtual void Advance();
    virtual void AddPhase(float Cycles) {}
    virtual void SetIncrementOffset(float Value) { IncrementOffset = Value; }
    // Kept for its callers: the block routines are chosen by the selection table, and no module
    // of the program selects phase modulation with sync yet.
    virtual void ProcessPMSyncBlocks();
    virtual void ProcessPMSyncPWBlocks();
    virtual void ProcessPWBlocks();
    // Kept for its callers: the block form of the phase step, which computed oscillators override.
    virtual void ProcessIncrementBlock();
    virtual void ProcessPWInputs();
    virtual void ProcessPWInputSample();
    virtual void ValueAt(float P);
    virtual void AmpValueAt(float P);
    virtual void TickWithPhaseOffset(float Offset);
    virtual void Tick();
    virtual float PhaseUnitsPerCycle(bool Flag) { return 1.0f; }
    // Kept for its callers: the table oscillators override it; no caller asks a base for it yet.
    virtual float WaveLength() { return 1.0f; }
    virtual float LoopLength() { return 1.0f; }
    virtual void CopyPhaseFrom(const TDSPBaseOscillator* Other);
    // The wave value at Cycles cycles, without the amplitude; the running phase stays where it
    // is, so a caller may keep a phase of its own and read the wave at any point of it.
    virtual float ReadRawAtPhase(float Cycles);
    // The same times the amplitude.
    float ReadAtPhase(float Cycles) { return ReadRawAtPhase(Cycles) * Amplitude; }

    void SetPulseWidth(float Value) { PulseWidth = Value; }
    void SetFMAmount(float Value) { FMAmount = Value; }
    void SetStartPhase(float Value) { StartPhase = Value; }
    void SetSyncPhase(float X) { SyncPhase = X + kSyncPhaseBase; }
    void SetSyncGate(float Value);
    // Kept for their callers: the voices set pitch and amplitude per tick and fill the blocks
    // through their own modulation path.
    void SetAmplitudeAndFill(float Value);
    void SetPitchAndFill(float Note);
    void FillModulationBlocks();

    // Fast routines that frequency-modulation modules install as BlockRoutine/SampleRoutine.
    static void PMSyncInputsBlock(TDSPControl& Self);
    static void PMSyncInputsSample(TDSPControl& Self);
    static void PMSyncPWInputsBlock(TDSPControl& Self);
    static void PMSyncPWInputsSample(TDSPControl& Self);

    // The base phase range starts at 48 after the first wrap.
    static constexpr float kSyncPhaseBase = 48.0f;
    static constexpr float kMinNote = -128.0f;
    static constexpr float kMaxNote = 256.0f;
    static constexpr float kMaxFrequency = 600000.0f;
    static constexpr float kBaseMinFrequency = 1e-9f;
    // The increment stays below one cycle per sample.
    static constexpr float kBaseMaxIncrement = 0.999f;

    float TriggerMemory = 0.0f;
    float IncrementOffset = 0.0f;
    float HeldValue = 0.0f;
    float FMAmount = 0.0f;
    float* PhaseModBlock = nullptr;
    TOscBlockSelection BlockSelection = TOscBlockSelection::Base;
    bool SyncArmed = true;
    uint8_t HalfCycleState = 0;
    float PhaseBound = 96.0f;
    float StartPhase = 0.001f;
    float WrapAmount = 48.0f;
    float Phase = 0.001f;
    int32_t TablePosition = 0;
    float Frequency = 1.0f;
    float Increment = 0.02f;
    float* IncrementBlock = nullptr;
    float PitchOffset = 0.0f;
    float EffectiveNote = 0.05f;
    float LastPitchInput = 1.0f;
    // What SetPitch computed last, by the values it depends on: a steady pitch, asked again every
    // control tick, takes them back instead of computing the exponential again.
    struct PitchMemo {
        float Note = std::numeric_limits<float>::quiet_NaN(), Offset = 0.0f, InvRate = 0.0f;
        float Frequency = 0.0f, Increment = 0.0f;
    } LastPitch;
    float* SpareBlock = nullptr;
    float Amplitude = 1.0f;
    float* AmplitudeBlock = nullptr;
    float SyncPhase = 0.0f;
    float* SyncPhaseBlock = nullptr;
    float SyncGate = 0.0f;
    float* SyncGateBlock = nullptr;
    float PulseWidth = 0.5f;
    float* PulseWidthBlock = nullptr;

protected:
    void WrapBlockPhase()
    {
        if (Phase >= PhaseBound) Phase -= WrapAmount;
    }
    // One step of the plain block routines: read, scale, advance.
    void PlainStep(int32_t I, float Amp, float Inc)
    {
        Process();
        OutputBlock[I] = OutputValue * Amp;
        Phase += Inc;
        WrapBlockPhase();
    }
    // One step of the modulated block routines: phase-modulated read, advance, hard sync.
    void PMSyncStep(int32_t I, float PhaseMod, float Amp, float Inc, float Gate, float GatePhase)
    {
        const float kept = Phase;
        Phase += PhaseMod;
        WrapBlockPhase();
        Process();
        Phase = kept;
        OutputBlock[I] = OutputValue * Amp;
        Phase += Inc;
        WrapBlockPhase();
        if (Gate <= 0.0f) {
            SyncArmed = true;
        } else if (SyncArmed) {
            Phase = GatePhase;
            SyncArmed = false;
        }
    }
    void FollowPitchInput(float Note)
    {
        if (Note != LastPitchInput) SetPitch(Note);
    }

private:
    static constexpr int kBlockCount = 7;
    std::unique_ptr<float[]> FBlocks[kBlockCount];
};
