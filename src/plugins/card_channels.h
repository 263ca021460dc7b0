#pragma once

// The summing objects behind a card's ports: an input sums the output blocks of the cards
// wired to it, each times its connection's gain; an output holds the card's block. Each
// block is one millisecond of interleaved stereo floats at the rate record.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/rate_info.h"

namespace cards {

class OutputChannel;
using OutputField = std::unique_ptr<OutputChannel>;

class OutputChannel {
public:
    explicit OutputChannel(TDSPRateInfo* Info);
    void SetInfo(TDSPRateInfo* Info);
    // Clears the block, interleaves the two sides into it (when set) and tells whether any
    // sample is non-zero.
    bool RenderBlock();
    float* Block() { return block_.data(); }
    const float* Block() const { return block_.data(); }
    int32_t Frames() const { return info_->SamplesPerMs; }

    std::string Name;
    const float* Left = nullptr;
    const float* Right = nullptr;

private:
    TDSPRateInfo* info_;
    std::vector<float> block_;
};

class InputChannel {
public:
    struct Source {
        const OutputField* Field;
        const float* Gain;
    };
    explicit InputChannel(TDSPRateInfo* Info);
    void SetInfo(TDSPRateInfo* Info);
    // Field is the address of the source card's output field, read at every block; sources
    // are kept preallocated so wiring on the GUI thread never moves them under a block.
    void AddSource(const OutputField* Field, const float* Gain);
    // Takes out the first entry that reads Field; false when none does.
    bool RemoveSource(const OutputField* Field);
    void ClearBlock();
    void MixSource(size_t j);
    size_t SourceCount() const { return sources_.size(); }
    float* Block() { return block_.data(); }
    const float* Block() const { return block_.data(); }

    std::string Name;

private:
    TDSPRateInfo* info_;
    std::vector<Source> sources_;
    std::vector<float> block_;
};

} // namespace cards
