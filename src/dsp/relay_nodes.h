#pragma once

// Routing and conversion engines of a design: gates, selectors, relays, the quantizer and
// the note/frequency conversions.

#include <cstdint>
#include <vector>

#include "dsp/math_nodes.h"
#include "dsp/owned_block.h"

class TDSPPitchToFrequency : public TDSPControl {
public:
    void Process() override { OutputValue = NoteToFreq(InputValue); }
};

class TDSPFrequencyToPitch : public TDSPControl {
public:
    void Process() override { OutputValue = FreqToNote(InputValue); }
};

// Operand A is the value, B the step.
class TDSPQuantize : public dsp::BinaryMath<TDSPQuantize> {
public:
    TDSPQuantize() { OperandB = 0.1f; }
    void Recalculate() override;
    float Compute(float A, float B)
    {
        const float step = B < kMinStep ? kMinStep : B;
        const float steps = A / step;
        return step * float(RoundF(steps));
    }
    static constexpr float kMinStep = 0.0001f;
};

// Operand A is the gate, B the signal.
class TDSPRelay1 : public dsp::BinaryMath<TDSPRelay1> {
public:
    float Compute(float A, float B) { return A > 0.0f ? B : 0.0f; }
};

// Input 0 is the gate, inputs 1 and 2 the two signals; only the input routines select.
class TDSPRelay2 : public TDSPControl {
public:
    void Process() override {}
    void ProcessBlock() override {}
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;
};

class TDSPSwitch : public TDSPControl {
public:
    void Process() override { OutputValue = InputValue; }
};

// Passes one of SetCount input sets of ChannelCount channels to its outputs.
class TDSPMultiSwitch : public TDSPControl {
public:
    // Set-up only: allocates.
    void SetLayout(int16_t Sets, int16_t Channels);
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;
    float* Output(int Channel) const { return Outputs[size_t(Channel)].Data(); }

    int16_t Selected = 0;
    int16_t SetCount = 0;
    int16_t ChannelCount = 0;
    std::vector<std::vector<const float*>> SetInputs;
    std::vector<dsp::OwnedBlock> Outputs;

private:
    const std::vector<const float*>* SelectedSet() const;
};

// Every channel takes its on input while the level (input 0) is above the threshold (input 1),
// otherwise its off input.
class TDSPMultiRelay : public TDSPControl {
public:
    void BuffersChanged() override;
    void Process() override {}
    void ProcessBlock() override {}
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;
    // Set-up only: allocates.
    void SetChannelCount(int32_t Count);
    void ProcessSingleBlock();
    void ProcessSingleSample();
    // Takes the on inputs only on upward crossings.
    virtual void ProcessSyncBlock();
    virtual void ProcessSyncSample();

    float LastLevel = 0.0f;
    std::vector<const float*> RelayInputs;
    std::vector<dsp::OwnedBlock> Outputs;
    int32_t ChannelCount = 0;
    float* Output0 = nullptr;

private:
    void AllocateOutputs();
    int32_t Length() const;
    void Select(int32_t i, int32_t Channels, bool On);
};

class TDSPMultiRelayLevel : public TDSPMultiRelay {};

namespace dsp {

enum class RelayMode : uint8_t { Multi, Single, Sync };
// Points the relay's block and sample routines at the ones for Mode.
void SelectRelayRoutines(TDSPMultiRelay& Relay, RelayMode Mode);

} // namespace dsp
