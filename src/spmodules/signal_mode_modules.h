#pragma once

// Modules that change how a signal is evaluated rather than its values: the set-delay module
// (a pass-through with a stored initial value), the buffer signal (its feeding chain runs per
// block while its readers pull samples), the sample signal (the other way round), and the
// crossfade between two signals.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/crossfade.h"
#include "dsp/pass_through.h"
#include "spmodules/signal_processor.h"

inline constexpr int32_t kCrossfadeType = 99;
inline constexpr int32_t kSetDelayOneType = 91;
inline constexpr int32_t kSampleSignalType = 167;
inline constexpr int32_t kBufferSignalType = 168;

class TSPSetDelay : public TSignalProcessor {
public:
    TSPSetDelay();
    void NonCriticalUpdate() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void PropertiesChanged() override;
    void SetInitialValueText(const std::string& Text);

    float InitialValue = 0.0f;
    std::string InitialValueText = "0";
};

class TSPSetDelayOne : public TSPSetDelay {
public:
    TSPSetDelayOne();
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPSetDelayOne>(); }
};

class TSPBufferSignal : public TSignalProcessor {
public:
    TSPBufferSignal();
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPBufSig>(); }
    int32_t GetOutputSample(TSPSampleRequest& Request) override;
};

class TSPSampleSignal : public TSignalProcessor {
public:
    TSPSampleSignal();
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPPassThrough>(); }
    void GetOutputBlock(TSPBlockRequest& Request) override;
};

class TSPCrossfade : public TSignalProcessor {
public:
    TSPCrossfade();
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TVORNFade>(); }
    void NonCriticalUpdate() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    TVORNFade* FadeEngine(int16_t Voice) const { return static_cast<TVORNFade*>(Engine(Voice)); }
};
