/*
 * Declares oscillators that read a stored waveform at a moving phase, on top of the shared base
 * oscillator. The table oscillator fetches its waveform through a virtual call, which lets the
 * detuned kind substitute its own large tables and add four more phases. The sampler kind keeps
 * the same calling pattern but reads sample data given from outside, with loop bounds in place of
 * a table length. In all of them the phase counts points of the waveform, and CycleLength converts
 * from cycles.
 */
#pragma once

#include <cstdint>

#include "dsp/oscillator_base.h"

// Plays one of the generated wave tables with linear interpolation. Its phase counts table
// points; one period spans the cycle length.
class TDSPTableOscillator : public TDSPBaseOscillator {
public:
    TDSPTableOscillator();

    void SetInfo(TDSPRateInfo& Record) override;
    void SetPitch(float Note) override;
    void SetFrequency(float Hz) override;
    // X is in cycles per sample; the result is added to Increment at each step, so it can slow or
    // reverse the read.
    void SetIncrementOffset(float X) override { IncrementOffset = static_cast<float>(CycleLength) * X; }
    void ResetPhase() override;
    void AddPhase(float X) override;
    void Process() override;
    void Advance() override;
    void Tick() override;
    void ValueAt(float P) override;
    void AmpValueAt(float P) override;
    float ReadRawAtPhase(float Cycles) override;
    void TickWithPhaseOffset(float Offset) override;
    float PhaseUnitsPerCycle(bool Flag) override { return Flag ? 1.0f : static_cast<float>(CycleLength); }
    float WaveLength() override { return static_cast<float>(TableLength); }
    float LoopLength() override { return static_cast<float>(TableLength); }
    void ProcessInputBuffer() override;
    void ProcessInPlace(float* Buffer) override;

    virtual void SelectWave(int32_t Type);
    virtual const float* FetchWaveTable(int32_t Type, int32_t& Size);

    float WrapPhase(float X) const;

    int32_t TableLength = 0;
    // Points in one period; equals TableLength except for types 93 to 105, where it is 256.
    int32_t CycleLength = 0;
    float IncrementScale = 0.0f;
    float InverseLength = 0.0f;
    float InverseCycle = 0.0f;
    // Belongs to the shared wave-table store, so it is not freed here and must not be read after
    // FreeWaveTables.
    const float* Table = nullptr;

protected:
    void UpdateIncrement();
};

// Fixed to wave 36 (Sine2).
class TSineOsc2 : public TDSPTableOscillator {
public:
    TSineOsc2();
};

// Fixed to wave 37 (1/2 Wave).
class TWavBlnkOsc1 : public TDSPTableOscillator {
public:
    TWavBlnkOsc1();
};

// Sums the main voice and four detuned voices of one large table, without interpolation.
class TDSPDetuneOsc : public TDSPTableOscillator {
public:
    // Selects the wave again, because during the base constructor the virtual calls still reach
    // the base versions and fetch an ordinary table.
    TDSPDetuneOsc();

    void SetInfo(TDSPRateInfo& Record) override;
    void SelectWave(int32_t Type) override;
    const float* FetchWaveTable(int32_t Type, int32_t& Size) override;
    void SetPitch(float Note) override;
    void SetFrequency(float Hz) override;
    void ResetPhase() override;
    void AddPhase(float X) override;
    void Advance() override;
    void CopyPhaseFrom(const TDSPBaseOscillator* Other) override;
    void Process() override;
    void ProcessInPlace(float* Buffer) override;

    void UpdateDetune();

    // Kept apart from Increment and refreshed by UpdateDetune after each change of pitch,
    // frequency or rate.
    float VoiceIncrements[4] = {};
    float VoicePhases[4] = {};
    float Detune = 0.012f;
    float Spread = 1.0f;

protected:
    // Voices holds indices from 0 to 3. The table must have 65536 points, since the index wraps at
    // 16 bits.
    void RenderVoices(float* Buffer, int32_t N, const int32_t* Voices, int32_t VoiceCount, float Scale);
};

// Main voice and voices 0 and 2 only.
class TDSPDetuneOscLite : public TDSPDetuneOsc {
public:
    void Process() override;
    void ProcessInPlace(float* Buffer) override;
};

// Plays a mono 16-bit sample wave, looped or once, as an oscillator.
class TDSPSamplerWaveOsc : public TDSPBaseOscillator {
public:
    TDSPSamplerWaveOsc();

    void SetLoop(int32_t Length, int32_t End, int32_t Start, bool IsLooped);
    void SetPitch(float Note) override;
    void SetFrequency(float Hz) override;
    void SetIncrementOffset(float X) override;
    void ResetPhase() override;
    void NoteStart(const TVoiceNoteStart& Record) override;
    void AddPhase(float X) override;
    void Process() override;
    void Advance() override;
    void Tick() override;
    void ValueAt(float P) override;
    void AmpValueAt(float P) override;
    float ReadRawAtPhase(float Cycles) override;
    void TickWithPhaseOffset(float Offset) override;
    float PhaseUnitsPerCycle(bool Flag) override { return static_cast<float>(CycleLength); }
    float WaveLength() override { return static_cast<float>(LoopEnd); }
    float LoopLength() override { return static_cast<float>(LoopEnd - LoopStart); }
    void ProcessInputBuffer() override;
    void ProcessInPlace(float* Buffer) override;

    float WrapPhase(float X) const;

    // Borrowed: the samples are read but not freed here, so they must outlive their use.
    const int16_t* SampleData = nullptr;
    int32_t LoopStart = 0;
    // Exclusive: a wrapped phase stays below it, and WrapPhase goes from here to LoopStart.
    int32_t LoopEnd = 0;
    int32_t SampleRate = 44100;
    int32_t CycleLength = 256;
    uint8_t RestartClass = 0;
    bool Looped = false;

private:
    // Nothing to play: no data, or an empty span between loop start and end.
    bool Silent() const { return SampleData == nullptr || LoopEnd <= LoopStart; }
    // H must already be wrapped and the wave not silent; nothing is checked inside.
    float Interpolate(float H) const;
    float ValueAtPhase(float H) const;
};
