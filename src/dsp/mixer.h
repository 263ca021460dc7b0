#pragma once

// The engine of the audio mixer: any number of signal/level pairs summed into one output. Its
// input count may pass the node's input pointers, so it keeps its own per-input values, blocks
// and pointers.

#include <cstdint>

#include "dsp/math_nodes.h"

// Inputs 2k (signal) and 2k + 1 (level): out = sum of signal x level.
class TDSPMixer : public TDSPMultiOp {
public:
    static constexpr int32_t kMaxChannels = 1024;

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
