#pragma once

// Glide modules of a design: the smoother and the slide, their pushed and live inputs routed
// to their engines' setters.

#include <cstdint>

#include "dsp/glides.h"
#include "spmodules/midi_sources.h"

inline constexpr int32_t kSmootherType = 77;
inline constexpr int32_t kSlideType = 78;

class TSPSmoother : public TSPAlwaysCritical {
public:
    TSPSmoother();
    void CreateEngine(int16_t Voice) override;
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<TDSPSmoother>(*this, From); }
    void UpdateEngineFlags() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void SetPulledValue(int16_t Input, int16_t Voice, float Value) override;
    TDSPSmoother* SmootherEngine(int16_t Voice) const { return static_cast<TDSPSmoother*>(Engine(Voice)); }

private:
    static void Apply(TDSPSmoother& Engine, int16_t Input, float Value);
};

class TSPSlide : public TSPAlwaysCritical {
public:
    TSPSlide();
    void CreateEngine(int16_t Voice) override;
    // New engines start with the unconnected inputs' values.
    void ConfigureEngine(int16_t Voice) override;
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<TDSPSlide>(*this, From); }
    void UpdateEngineFlags() override;
    int32_t GetOutputSample(TSPSampleRequest& Request) override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void SetPulledValue(int16_t Input, int16_t Voice, float Value) override;
    void ResetInputValue(int16_t Input) override;
    TDSPSlide* SlideEngine(int16_t Voice) const { return static_cast<TDSPSlide*>(Engine(Voice)); }

private:
    static void Apply(TDSPSlide& Engine, int16_t Input, float Value);
    static void ApplyUnconnected(TDSPSlide& Engine, int16_t Input);
};

namespace spm {
// The inputs of Module that are connected to live sources, as glide read bits.
TGlideReads LiveInputBits(const TSPBAse& Module);
} // namespace spm
