/*
 * Routes signals sample by sample: the relays compare a level to choose between an on and an off
 * input, and the multi-switch copies one whole set of inputs to its outputs. Layout calls allocate
 * the outputs and point the inputs at silence, so connections are made after them. For the
 * multi-relay, SelectRelayRoutines then decides which pair of block and sample routines runs.
 */
#include "dsp/relay_nodes.h"

#include <algorithm>

#include "foundation/signal_blocks.h"

namespace {

void RunMultiBlock(TDSPControl& Self) { Self.ProcessInputBuffer(); }
void RunMultiSample(TDSPControl& Self) { Self.ProcessInputSample(); }
// The downcast holds because SelectRelayRoutines pairs these functions only with a TDSPMultiRelay.
void RunSingleBlock(TDSPControl& Self) { static_cast<TDSPMultiRelay&>(Self).ProcessSingleBlock(); }
void RunSingleSample(TDSPControl& Self) { static_cast<TDSPMultiRelay&>(Self).ProcessSingleSample(); }
void RunSyncBlock(TDSPControl& Self) { static_cast<TDSPMultiRelay&>(Self).ProcessSyncBlock(); }
void RunSyncSample(TDSPControl& Self) { static_cast<TDSPMultiRelay&>(Self).ProcessSyncSample(); }

// Outputs are allocated for one rate record; a record that grew later must not let a
// render write past them.
int32_t CappedLength(const TDSPRateInfo& Info, const std::vector<dsp::OwnedBlock>& Outputs)
{
    // The first output stands for the rest, which are allocated at the same size. An output of 92
    // samples allows 44, even if BlockLength has since grown to 441.
    if (Outputs.empty()) return 0;
    return std::min(Info.BlockLength, Outputs[0].Samples() - kBlockSpareSamples);
}

} // namespace

void TDSPQuantize::Recalculate()
{
    TDSPMathControlTwoOperands::Recalculate();
    // The floor comes after the base call so that it applies to the final operand; zero and
    // negative steps are raised as well.
    if (OperandB < kMinStep) OperandB = kMinStep;
}

// ---- two-signal relay ----

void TDSPRelay2::ProcessInputBuffer()
{
    const float* gate = Inputs[0];
    const float* on = Inputs[1];
    const float* off = Inputs[2];
    const int32_t n = RenderBlockLength();
    // A gate of exactly 0 selects the off signal.
    for (int32_t i = 0; i < n; ++i)
        OutputBlock[i] = gate[i] > 0.0f ? on[i] : off[i];
}

void TDSPRelay2::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    OutputBlock[i] = Inputs[0][i] > 0.0f ? Inputs[1][i] : Inputs[2][i];
}

// ---- multi-switch ----

void TDSPMultiSwitch::SetLayout(int16_t Sets, int16_t Channels)
{
    Sets = std::max<int16_t>(Sets, 0);
    Channels = std::max<int16_t>(Channels, 0);
    SetInputs.assign(size_t(Sets), std::vector<const float*>(size_t(Channels), SilenceBuffer));
    Outputs.clear();
    Outputs.resize(size_t(Channels));
    const int32_t samples = dsp::OwnBlockSamples(*Info);
    for (auto& o : Outputs)
        o.Allocate(samples);
    SetCount = Sets;
    ChannelCount = Channels;
}

// Out-of-range choices are clamped to the list, which is never read past.
const std::vector<const float*>* TDSPMultiSwitch::SelectedSet() const
{
    // Without sets there is nothing to clamp to; the callers then return and leave their outputs
    // as they were.
    if (SetInputs.empty()) return nullptr;
    const int32_t s = std::clamp<int32_t>(Selected, 0, int32_t(SetInputs.size()) - 1);
    return &SetInputs[size_t(s)];
}

void TDSPMultiSwitch::ProcessInputBuffer()
{
    const auto* set = SelectedSet();
    if (!set) return;
    for (size_t k = 0; k < Outputs.size(); ++k) {
        // The spare samples behind the block are copied too, so each input must be readable over
        // the padded length, or over the output's length if that is shorter.
        const int32_t n = std::min(Info->PaddedBlockLength, Outputs[k].Samples());
        std::copy_n((*set)[k], n, Outputs[k].Data());
    }
}

void TDSPMultiSwitch::ProcessInputSample()
{
    const auto* set = SelectedSet();
    if (!set) return;
    const int32_t i = CurrentSampleIndex;
    for (size_t k = 0; k < Outputs.size(); ++k)
        Outputs[k].Data()[i] = (*set)[k][i];
}

// ---- multi-relay ----

void TDSPMultiRelay::BuffersChanged()
{
    TDSPControl::BuffersChanged();
    // Clearing the edge memory makes the next sync comparison start from level 0.
    LastLevel = 0.0f;
    AllocateOutputs();
}

void TDSPMultiRelay::AllocateOutputs()
{
    const int32_t samples = dsp::OwnBlockSamples(*Info);
    for (auto& o : Outputs)
        o.Allocate(samples);
    // Output0 is taken again after each allocation so that it follows the first output's current
    // data.
    Output0 = Outputs.size() > 0 ? Outputs[0].Data() : nullptr;
}

void TDSPMultiRelay::SetChannelCount(int32_t Count)
{
    Count = std::max(Count, 0);
    // Each channel owns two neighbouring inputs, on then off: channel 1 reads input 2 when on and
    // input 3 when off.
    RelayInputs.assign(size_t(2 * Count), SilenceBuffer);
    Outputs.clear();
    Outputs.resize(size_t(Count));
    ChannelCount = Count;
    AllocateOutputs();
}

int32_t TDSPMultiRelay::Length() const { return CappedLength(*Info, Outputs); }

// Channels must not exceed ChannelCount, since neither list is checked here.
void TDSPMultiRelay::Select(int32_t i, int32_t Channels, bool On)
{
    const size_t pick = On ? 0 : 1;
    for (int32_t k = 0; k < Channels; ++k)
        Outputs[size_t(k)].Data()[i] = RelayInputs[size_t(2 * k) + pick][i];
}

void TDSPMultiRelay::ProcessInputBuffer()
{
    const int32_t n = Length();
    for (int32_t i = 0; i < n; ++i)
        Select(i, ChannelCount, Inputs[0][i] > Inputs[1][i]);
}

void TDSPMultiRelay::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    Select(i, ChannelCount, Inputs[0][i] > Inputs[1][i]);
}

void TDSPMultiRelay::ProcessSingleBlock()
{
    const int32_t n = Length();
    // Only the first channel is written, and none when the count is 0; further outputs keep their
    // old contents.
    const int32_t channels = std::min(ChannelCount, 1);
    for (int32_t i = 0; i < n; ++i)
        Select(i, channels, Inputs[0][i] > Inputs[1][i]);
}

void TDSPMultiRelay::ProcessSingleSample()
{
    const int32_t i = CurrentSampleIndex;
    Select(i, std::min(ChannelCount, 1), Inputs[0][i] > Inputs[1][i]);
}

void TDSPMultiRelay::ProcessSyncBlock()
{
    const int32_t n = Length();
    for (int32_t i = 0; i < n; ++i) {
        const float level = Inputs[0][i];
        const float threshold = Inputs[1][i];
        // On lasts for the one sample that crosses the threshold: with 0.5, levels 0.2, 0.7, 0.9
        // give off, on, off. LastLevel outlives the block, so a level held high across a block
        // border does not trigger again.
        Select(i, ChannelCount, level > threshold && !(LastLevel > threshold));
        LastLevel = level;
    }
}

void TDSPMultiRelay::ProcessSyncSample()
{
    const int32_t i = CurrentSampleIndex;
    const float level = Inputs[0][i];
    const float threshold = Inputs[1][i];
    // The previous level is tested against the current threshold, so a threshold that drops below
    // a steady level does not count as a crossing.
    Select(i, ChannelCount, level > threshold && !(LastLevel > threshold));
    LastLevel = level;
}

// Both routines change together so that block and sample rendering agree. A direct call of
// ProcessInputBuffer or ProcessInputSample still gives the Multi behaviour in any mode.
void dsp::SelectRelayRoutines(TDSPMultiRelay& Relay, RelayMode Mode)
{
    switch (Mode) {
    case RelayMode::Single:
        Relay.BlockRoutine = {&RunSingleBlock, &Relay};
        Relay.SampleRoutine = {&RunSingleSample, &Relay};
        break;
    case RelayMode::Sync:
        Relay.BlockRoutine = {&RunSyncBlock, &Relay};
        Relay.SampleRoutine = {&RunSyncSample, &Relay};
        break;
    case RelayMode::Multi:
        Relay.BlockRoutine = {&RunMultiBlock, &Relay};
        Relay.SampleRoutine = {&RunMultiSample, &Relay};
        break;
    }
}
