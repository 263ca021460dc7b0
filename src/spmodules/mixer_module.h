#pragma once

// The audio mixer module: any number of signal/level pairs summed into one output, the pair
// count kept in the design file.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/mixer.h"
#include "spmodules/signal_processor.h"

inline constexpr int32_t kMixerType = 100;

class TSPMixer : public TSignalProcessor {
public:
    static constexpr int16_t kMinChannels = 2;
    static constexpr int16_t kMaxChannels = int16_t(TDSPMixer::kMaxChannels);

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
