#pragma once

// The audio mixer: any number of signal/level pairs summed into one output. Its input count
// may pass the node's input pointers, so its engine keeps its own per-input values, blocks
// and pointers.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/math_nodes.h"
#include "spmodules/signal_processor.h"

inline constexpr int32_t kMixerType = 100;

// Inputs 2k (signal) and 2k + 1 (level): out = sum of signal x level.
class TDSPMixer : public TDSPMultiOp {
public:
    // Set-up only: allocates. Two slots per channel, at least four.
    void Configure(int32_t Channels);
    // A held value for Slot, also filling its own block (a pushed or unconnected input).
    void SetSlotValue(int32_t Slot, float Value);

    void Process() override;
    void ProcessBlock() override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    int32_t SlotCount() const { return InputCount; }
};

class TSPMixer : public TSignalProcessor {
public:
    static constexpr int16_t kMinChannels = 2;
    static constexpr int16_t kMaxChannels = 1024;

    TSPMixer();

    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPMixer>(); }
    void EnginesCreated() override;
    int32_t GetOutputSample(TSPSampleRequest& Request) override;
    void GetOutputBlock(TSPBlockRequest& Request) override;
    void SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice) override;
    void NonCriticalUpdate() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void ResetInputValue(int16_t Input) override;
    void PropertiesChanged() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    TDSPMixer* MixerEngine(int16_t Voice) const { return static_cast<TDSPMixer*>(Engine(Voice)); }

    int16_t Channels = kMinChannels;

private:
    // Ports in pairs up to 2 x Channels: appended with the later rows' texts, or removed
    // from the end, disconnected first.
    void FitPorts();
    void ConfigureEngines();
};
