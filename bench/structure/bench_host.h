#pragma once

#include "dsp/rate_info.h"
#include "structure/host_card.h"

// A card host for design benchmarks: no lock, no ports beyond counting the outputs.
class BenchHost : public sct::HostCard {
public:
    explicit BenchHost(int32_t SampleRate = 44100, int32_t Block = 44) : Rate(MakeRateInfo(SampleRate, Block)) {}
    void Lock() override {}
    void Unlock() override {}
    TDSPRateInfo& RateInfo() override { return Rate; }
    int32_t OutputPortCount() const override { return Outputs; }
    void AddOutputPort(TSPBAse&) override { ++Outputs; }
    void AddInputPort(TSPBAse&) override {}
    void RemovePortOf(TSPBAse&) override {}
    void Perform(int32_t) override {}
    TDSPRateInfo Rate;
    int32_t Outputs = 0;
};
