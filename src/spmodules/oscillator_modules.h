#pragma once

// The oscillator modules: always evaluated in the audio path, one oscillator engine per voice.
// The modules declare ports, hand pushed values to the engines and keep their properties.

#include <cstdint>
#include <string>

#include "dsp/computed_oscillators.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/noise_oscillators.h"
#include "dsp/wavetable_oscillators.h"
#include "spmodules/midi_sources.h"

class TSPOscillator : public TSPAlwaysCritical {
public:
    TSPOscillator();

    // Waveform 6 of the wave-table list, "Sine".
    float DefaultWaveform = 6.0f;
};

// The waveform-choosing oscillators: pitch, amplitude and waveform inputs, one oscillator node
// per voice; the first kind adds shape inputs that leave the sound as it is.
class TSPMultiOscillatorBase : public TSPOscillator {
public:
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPOscillator>(); }
    // New engines start with the unconnected inputs' values.
    void ConfigureEngine(int16_t Voice) override;
    void ResetInputValue(int16_t Input) override;

protected:
    TDSPOscillator* Node(int16_t Voice) { return static_cast<TDSPOscillator*>(Engine(Voice)); }
    void ApplyUnconnected(TDSPOscillator& Node, int16_t Input);
};

class TSPMultiOscillator : public TSPMultiOscillatorBase {
public:
    TSPMultiOscillator();
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
};

class TSPMultiOscillator2 : public TSPMultiOscillatorBase {
public:
    TSPMultiOscillator2();
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
};

// Pitch and amplitude inputs.
class TSPXOscillator : public TSPOscillator {
public:
    TSPXOscillator();
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
};

// Pitch, amplitude and pulse width inputs.
class TSPPulseOscillator : public TSPOscillator {
public:
    TSPPulseOscillator();
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
};

class TSPNoiseOscillator : public TSPOscillator {
public:
    TSPNoiseOscillator();
    void ResetInputValue(int16_t Input) override {}
    void UpdateEngineFlags() override;
};

class TSPWhiteNoiseOscillator : public TSPNoiseOscillator {
public:
    TSPWhiteNoiseOscillator();
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TNoiseOscillator>(); }
    void EnginesCreated() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    int32_t RandomSeed = 1;
    int32_t NoiseAverage = 1;
    uint8_t PureRandom = 1;
};

namespace spm {
void ApplyOscillatorTexts(TSPBAse& Module, int32_t Type);
}

// A leaf class: its engine and the texts of its type id.
template <class Base, class EngineT, int32_t Type> class TSPOscillatorLeaf : public Base {
public:
    TSPOscillatorLeaf() { spm::ApplyOscillatorTexts(*this, Type); }
    void CreateEngine(int16_t Voice) override { this->Engines[size_t(Voice)] = std::make_unique<EngineT>(); }
    // The noise sources have no phase to take: they start again.
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<TDSPBaseOscillator>(*this, From); }
};

using TSPSineOscillator = TSPOscillatorLeaf<TSPXOscillator, TSineOsc1, 92>;
using TSPTriangleOscillator = TSPOscillatorLeaf<TSPXOscillator, TTriangleOsc1, 163>;
using TSPParabolaOscillator = TSPOscillatorLeaf<TSPXOscillator, TParabolaOsc1, 125>;
using TSPNoise2Oscillator = TSPOscillatorLeaf<TSPXOscillator, TNoiseOsc2, 108>;

// Plays table waveform 0, "Saw".
class TSPSawOscillator : public TSPXOscillator {
public:
    TSPSawOscillator();
    void CreateEngine(int16_t Voice) override;
};

// The pulse leaves read the width from input 2 at every sample.
template <class EngineT, int32_t Type> class TSPPulseLeaf : public TSPPulseOscillator {
public:
    TSPPulseLeaf() { spm::ApplyOscillatorTexts(*this, Type); }
    void CreateEngine(int16_t Voice) override;
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<TDSPBaseOscillator>(*this, From); }
};

// Pitch, amplitude, offset modulation, sync and start phase.
class TCustomSPFMoscillator : public TSPXOscillator {
public:
    TCustomSPFMoscillator();
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
};

// A sixth input: pulse width.
class TSPFMPWOscillator1 : public TCustomSPFMoscillator {
public:
    TSPFMPWOscillator1();
};

// The FM leaves run the modulation and sync routines of the generator oscillators.
template <class Base, class EngineT, int32_t Type> class TSPFMLeaf : public Base {
public:
    TSPFMLeaf() { spm::ApplyOscillatorTexts(*this, Type); }
    void CreateEngine(int16_t Voice) override;
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<TDSPBaseOscillator>(*this, From); }
};

using TSPSineFMOscillator1 = TSPFMLeaf<TCustomSPFMoscillator, TSineOsc1, 106>;
using TSPTriangleFMOscillator1 = TSPFMLeaf<TCustomSPFMoscillator, TTriangleOsc2, 107>;
using TSPSawFMOscillator1 = TSPFMLeaf<TCustomSPFMoscillator, TSawOsc1, 164>;
using TSPPulseFMOscillator1 = TSPFMLeaf<TSPFMPWOscillator1, TSquareOsc1, 165>;

// The band-limited sawtooth's two filter settings, kept with their texts as typed.
class TSPAAOscillator : public TSPXOscillator {
public:
    TSPAAOscillator();
    void EnginesCreated() override;
    void PropertiesChanged() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void SetIntegratorCutoffText(const std::string& Text);
    void SetNyquistAttenuationText(const std::string& Text);

    float IntegratorCutoff = 0.0001f;
    float NyquistAttenuation = 0.5f;
    std::string IntegratorCutoffText = "0.0001";
    std::string NyquistAttenuationText = "0.5";
};

class TSPSawAAOscillator : public TSPAAOscillator {
public:
    TSPSawAAOscillator();
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TBlitSawOsc1>(); }
};

using TSPSquarePulseOsc1 = TSPPulseLeaf<TSquareOsc1, 123>;
using TSPTrianglePulseOsc1 = TSPPulseLeaf<TTriangleOsc1, 124>;
