#pragma once

// The master's insert card: the rack's hidden sampler card. The master asks it first in every
// block; while it auditions a sound its block is heard over the master's output.

#include <memory>

#include "synthengine/master_card.h"

struct TRizudUdivRecord;

namespace rack {

class SamplerInsert : public synth::MasterInsert {
public:
    // The rack's sampler record, which the rack replaces when it makes the card again.
    explicit SamplerInsert(const std::unique_ptr<TRizudUdivRecord>& Sampler) : sampler_(Sampler) {}
    bool ProcessForMaster() override;
    const float* MasterBlock() override;

private:
    const std::unique_ptr<TRizudUdivRecord>& sampler_;
};

} // namespace rack
