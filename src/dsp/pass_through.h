#pragma once

// Nodes whose output is their input: the set-delay engines (their module stores the initial
// value) and the buffer signal's engine, which holds one block of its input.

#include <cstdint>
#include <vector>

#include "dsp/dsp_control.h"

// A node whose output is its input.
class TDSPPassThrough : public TDSPControl {
public:
    void Process() override { OutputValue = InputValue; }
};

class TDSPSetDelay : public TDSPPassThrough {};
class TDSPSetDelayOne : public TDSPSetDelay {};

// Holds one block of its input and hands it out a sample at a time.
class TDSPBufSig : public TDSPPassThrough {
public:
    void SetInfo(TDSPRateInfo& Record) override;

    std::vector<float> Buffer;
    int16_t ReadPosition = 0;
};
