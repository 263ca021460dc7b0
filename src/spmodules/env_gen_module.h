#pragma once

// The multi-section envelope generator module: its ports follow the section counts, which the
// design file keeps.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/env_gen.h"
#include "spmodules/midi_sources.h"

inline constexpr int32_t kEnvGenType = 173;

class TSPEnvGen : public TSPAlwaysCritical {
public:
    static constexpr int32_t kMaxSections = TDSPEnvGen::kMaxSections;

    TSPEnvGen();

    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPEnvGen>(); }
    void EnginesCreated() override;
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<TDSPEnvGen>(*this, From); }
    void UpdateEngineFlags() override;
    void SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice) override;
    void PropertiesChanged() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    TDSPEnvGen* EnvEngine(int16_t Voice) const { return static_cast<TDSPEnvGen*>(Engine(Voice)); }
    // The index of release section 0's start level (AR0).
    int16_t ReleaseStartInput() const { return int16_t(3 + 3 * OnSections); }

    int32_t OnSections = 2;
    int32_t ReleaseSections = 1;

private:
    void RebuildPorts();
};
