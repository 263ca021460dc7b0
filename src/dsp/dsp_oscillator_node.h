#pragma once

// The oscillator node: one inner oscillator chosen by waveform number or by a sample of the
// effects' sample bank, replaced whenever waveform, wave source or rate record change, with
// frequency, pitch, amplitude and start phase carried over.

#include <cstdint>
#include <memory>
#include <variant>

#include "dsp/computed_oscillators.h"
#include "dsp/noise_oscillators.h"
#include "dsp/oscillator_base.h"
#include "dsp/wavetable_oscillators.h"

namespace dsp {

// A sample of the effects' sample bank as the node plays it.
struct SampleWave {
    const int16_t* Pcm = nullptr;
    int16_t Channels = 0;
    int16_t BitsPerSample = 0;
    int32_t SampleRate = 0;
    int32_t Length = 0; // frames
    int32_t LoopStart = 0;
    int32_t LoopEnd = 0;
    bool Loop = false;
    uint8_t RootKey = 60;
    int8_t PitchCorrection = 0;
};
// Sample Index of wave-source group Group; false when there is none. The sample banks live
// above this layer, which installs the lookup; without one, sample waves play the default
// wave. Called on the audio thread: it must neither allocate nor wait.
using SampleWaveLookup = bool (*)(int32_t Group, int32_t Index, SampleWave& Wave);
void SetSampleWaveLookup(SampleWaveLookup Lookup);

// Every class the node may hold, built in place: a switch of waveform, which a program
// change runs on the audio thread, allocates nothing.
using InnerOscillator =
    std::variant<TDSPBaseOscillator, TSawOsc1, TTriangleOsc1, TSquareOsc1, TSineOsc1, TNoiseOsc1, TGaussianNoiseOsc1,
                 TCosineOsc1, TNoiseOsc2, TBlitSawOsc1, TNoiseOsc4, TNoiseOsc5, TSineOsc3, TCosineOsc2, TDSPDetuneOsc,
                 TDSPDetuneOscLite, TDSPTableOscillator, TDSPSamplerWaveOsc>;

inline constexpr int32_t kLastWaveformIndex = 127;

// Builds the wave tables of every waveform index and every curve table on the calling
// thread. A card whose waveforms or curves a block may switch calls it on the window thread
// when it is made, so that no block builds one under the tables' lock.
void PrepareSharedTables();

} // namespace dsp

class TDSPOscillator : public TDSPControl {
public:
    TDSPOscillator();
    ~TDSPOscillator() override;

    void SetBuffered(bool Flag) override;
    void SetInfo(TDSPRateInfo& Record) override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void ProcessBlock() override;
    void Process() override;
    void ProcessInPlace(float* Buffer) override;
    // Count samples (up to a millisecond) into Buffer, as the next Count of ProcessInPlace: a
    // block split where the pitch changes renders its parts in turn.
    void ProcessPart(float* Buffer, int32_t Count);

    void SetFrequency(float Hz) { Oscillator->SetFrequency(Hz); }
    void SetPitch(float Note) { Oscillator->SetPitch(Note); }
    void SetPitchBlock(float Note);
    void SetAmplitude(float Amp) { Oscillator->SetAmplitude(Amp); }
    void SetAmplitudeBlock(float Amp);
    float GetFrequency() const { return Oscillator->Frequency; }
    float GetAmplitude() const { return Oscillator->Amplitude; }
    void ResetPhase() { Oscillator->ResetPhase(); }
    void ResetState() override
    {
        Oscillator->ResetState();
        OutputValue = 0.0f;
    }
    void SetStartPhase(float Phase) { Oscillator->SetStartPhase(Phase); }
    void NoteOn(const TVoiceNoteStart& Record) { Oscillator->NoteStart(Record); }
    void SyncPhase(const TDSPOscillator* Other);
    void ProcessPhaseModulated();
    // One sample as Process moves it on, for a listener that will not read the value: a wave
    // that is a function of the phase alone only steps its phase; any other (noise, recursions)
    // runs in full so that its state moves on as if heard.
    void SkipSample()
    {
        if (FPhaseOnly)
            Oscillator->TDSPBaseOscillator::Advance();
        else
            FTick(*Oscillator);
    }
    // Asks for what SkipSample reads, for an owner that fetches a step's memory ahead of it.
    void PrefetchSkipState() const
    {
        __builtin_prefetch(&FTick);
        __builtin_prefetch(&FPhaseOnly);
    }
    void SetWaveform(float Value);
    void SetWaveSource(int32_t Source);

    // The multi-wave module hands the shape to every node; the output does not depend on it.
    void SetShape(float Value) {}
    // Kept for their callers: no module of the program sets a node's shape method or inputs yet.
    void SetShapeMethod(int32_t Method) {}
    void SetShapeInput(int32_t Index, float Value) {}

    TDSPBaseOscillator* Pending = nullptr;
    TDSPBaseOscillator* Oscillator = nullptr;
    float WaveformValue = 6.0f;
    float PhaseOffset = 0.0f;
    int16_t WaveSource = 0;
    int16_t WaveformIndex = 0;
    uint8_t Ready = 0;

    using TickRoutine = void (*)(TDSPBaseOscillator& Osc);

private:
    void Rebuild();
    TDSPBaseOscillator& BuildInto(dsp::InnerOscillator& Slot);
    void LendBlocks(TDSPBaseOscillator& Osc);
    void FillLent(float* Block, float Value);

    // Two slots: the replacement is complete before it takes over from the old one.
    dsp::InnerOscillator FSlots[2];
    int FActive = 0;
    TickRoutine FTick = nullptr;
    // The held wave is a pure function of the phase with the base's phase step.
    bool FPhaseOnly = false;
    // Blocks the node owns and lends to whichever oscillator it holds, so a replacement
    // needs no blocks of its own: the inner oscillator's seven, its output and its input.
    static constexpr int kLentCount = 9;
    std::unique_ptr<float[]> FLent[kLentCount];
    std::unique_ptr<float[]> FOutput;
    int32_t FLentLength = 0;
};
