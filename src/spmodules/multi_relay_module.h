#pragma once

// A bank of switches driven by one comparison: while the level is above the threshold every
// section passes its On input, otherwise its Off input. In sync mode On passes for one sample
// at each upward crossing. The section count is a property; the ports follow it.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/relay_nodes.h"
#include "spmodules/signal_processor.h"

inline constexpr int32_t kMultiRelayType = 90;
inline constexpr int32_t kSyncRelayType = 94;

class TSPMultiRelay : public TSignalProcessor {
public:
    TSPMultiRelay();

    void CreateEngine(int16_t Voice) override;
    void EnginesCreated() override;
    void PropertiesChanged() override;
    bool GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice) override;
    void SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice) override;
    void UpdateEngineFlags() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void NonCriticalUpdate() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    TDSPMultiRelayLevel* RelayEngine(int16_t Voice) const { return static_cast<TDSPMultiRelayLevel*>(Engine(Voice)); }

    // A damaged design must not make the module build thousands of ports and blocks.
    static constexpr int16_t kMaxSections = 1024;

    uint8_t Sync = 0;
    int16_t SectionCount = 1;

private:
    // The ports for SectionCount (kept to 1..kMaxSections). Reading a design does it at once,
    // so the connections read after the module find every section's ports.
    void FitPorts();
    // Voice's engine over the block, then every section's first value to its listeners.
    void StepAndPush(TDSPMultiRelayLevel& Engine, int16_t Voice);
};

class TSPSyncRelay : public TSPMultiRelay {
public:
    TSPSyncRelay();
};
