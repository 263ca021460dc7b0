#pragma once

// The multiple-ramp oscillator module: one cycle drawn by the design as straight-line ramps.
// With pushed ramp inputs its engine plays band-limited tables of the cycle.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/ramp_osc.h"
#include "spmodules/midi_sources.h"

inline constexpr int32_t kRampOscType = 174;

class TSPRampOsc : public TSPAlwaysCritical {
public:
    static constexpr int32_t kMaxRamps = TDSPRampOsc::kMaxRamps;

    TSPRampOsc();

    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPRampOsc>(); }
    void EnginesCreated() override;
    void UpdateEngineFlags() override;
    void SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice) override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void PropertiesChanged() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void SetOversampleText(const std::string& Text);

    TDSPRampOsc* RampEngine(int16_t Voice) const { return static_cast<TDSPRampOsc*>(Engine(Voice)); }

    bool Bandlimited = true;
    bool Blend = true;
    int32_t TableLength = 2048;
    int32_t RampCount = 1;
    float Oversample = 2.0f;
    std::string OversampleText = "2";

private:
    // Lengths and factors a file or the dialog may give, brought to what the engine can use.
    void ValidateSettings();
    void RebuildPorts();
};
