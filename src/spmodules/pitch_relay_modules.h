#pragma once

// Modules that shape control values: pitch and frequency conversions, the clipper, the
// quantizer, the two gate relays and the diatonic transposer. Each has one engine per voice;
// when not live it computes once per pushed value and pushes its output on.

#include <cstdint>

#include "dsp/diatonic_tune.h"
#include "dsp/relay_nodes.h"
#include "spmodules/signal_processor.h"

inline constexpr int32_t kPitchToFrequencyType = 79;
inline constexpr int32_t kFrequencyToPitchType = 80;
inline constexpr int32_t kClipperType = 81;
inline constexpr int32_t kQuantizeType = 82;
inline constexpr int32_t kRelay1Type = 84;
inline constexpr int32_t kRelay2Type = 85;
inline constexpr int32_t kDiatonicTuneType = 87;

namespace spm {

// Below 0 Hz the logarithm has no value; a NaN would stay in every filter downstream, so
// negative frequencies give pitch 0 as 0 Hz does.
class FrequencyToPitchNode : public TDSPFrequencyToPitch {
public:
    void Process() override { OutputValue = InputValue > 0.0f ? FreqToNote(InputValue) : 0.0f; }
};

// The transposer that also follows live tune, key, mode and fine inputs: bit k of Reads set
// means input k is read from its pointer every sample.
class DiatonicTuneNode : public TDSPDiatonicTune1 {
public:
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    uint32_t Reads = 0;

private:
    void Step(int32_t Index);
};

// Runs every voice engine's block routine and pushes the last sample it wrote; for modules
// whose block routines leave the engine's output value alone.
void RunAndPushLast(TSignalProcessor& Module, TDSPControl& Engine, int16_t Voice);

} // namespace spm

// The common base of the seven: non-live modules recompute on every pushed value.
class TSPControlValueModule : public TSignalProcessor {
public:
    TSPControlValueModule();
    void NonCriticalUpdate() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
};

class TSPPitchToFrequency : public TSPControlValueModule {
public:
    TSPPitchToFrequency();
    void CreateEngine(int16_t Voice) override;
};

class TSPFrequencyToPitch : public TSPControlValueModule {
public:
    TSPFrequencyToPitch();
    void CreateEngine(int16_t Voice) override;
};

class TSPClipper : public TSPControlValueModule {
public:
    TSPClipper();
    void CreateEngine(int16_t Voice) override;
};

class TSPQuantize : public TSPControlValueModule {
public:
    TSPQuantize();
    void CreateEngine(int16_t Voice) override;
    void ResetInputValue(int16_t Input) override;
};

class TSPRelay1 : public TSPControlValueModule {
public:
    TSPRelay1();
    void CreateEngine(int16_t Voice) override;
};

class TSPRelay2 : public TSPControlValueModule {
public:
    TSPRelay2();
    void CreateEngine(int16_t Voice) override;
};

class TSPDiatonicTune1 : public TSPControlValueModule {
public:
    TSPDiatonicTune1();
    void CreateEngine(int16_t Voice) override;
    void UpdateEngineFlags() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    spm::DiatonicTuneNode* TuneEngine(int16_t Voice) const
    {
        return static_cast<spm::DiatonicTuneNode*>(Engine(Voice));
    }
};
