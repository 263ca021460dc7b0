/*
 * Adds up the products of neighbouring slots, signal times level. SetSlotValue feeds both the held
 * values read by Process and the blocks read by ProcessBlock, while the two input paths read
 * InputPtrs instead. Configure must size the slots first.
 */
#include "dsp/mixer.h"

#include <algorithm>

void TDSPMixer::Configure(int32_t Channels)
{
    // Channels of 0, 1 or 2 give 4 slots and 3 gives 6; the cap of 2048 is applied before
    // narrowing, so the count fits int16_t.
    const int32_t slots = 2 * Channels < 3 ? 4 : 2 * Channels;
    SetInputCount(int16_t(std::min<int32_t>(slots, 2 * kMaxChannels)));
}

void TDSPMixer::SetSlotValue(int32_t Slot, float Value)
{
    if (Slot < 0 || Slot >= SlotCount()) return;
    Values[size_t(Slot)] = Value;
    if (float* b = InputBlocks[size_t(Slot)].Data()) FillBlock(b, Value);
}

void TDSPMixer::Process()
{
    float sum = 0.0f;
    // Testing i + 1 keeps a slot without a partner from being read past the end.
    for (int32_t i = 0; i + 1 < SlotCount(); i += 2)
        sum += Values[size_t(i)] * Values[size_t(i + 1)];
    OutputValue = sum;
}

void TDSPMixer::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    std::fill_n(OutputBlock, n, 0.0f);
    for (int32_t k = 0; k + 1 < SlotCount(); k += 2) {
        const float* a = InputBlocks[size_t(k)].Data();
        const float* b = InputBlocks[size_t(k + 1)].Data();
        // A pair lacking either block adds nothing, and the remaining pairs still sum.
        if (!a || !b) continue;
        for (int32_t i = 0; i < n; ++i)
            OutputBlock[i] += a[i] * b[i];
    }
    if (n > 0) OutputValue = OutputBlock[n - 1];
}

void TDSPMixer::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    std::fill_n(OutputBlock, n, 0.0f);
    for (int32_t k = 0; k + 1 < SlotCount(); k += 2) {
        const float* a = InputPtrs[size_t(k)];
        const float* b = InputPtrs[size_t(k + 1)];
        for (int32_t i = 0; i < n; ++i)
            OutputBlock[i] += a[i] * b[i];
    }
    if (n > 0) OutputValue = OutputBlock[n - 1];
}

void TDSPMixer::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    float sum = 0.0f;
    for (int32_t k = 0; k + 1 < SlotCount(); k += 2)
        sum += InputPtrs[size_t(k)][i] * InputPtrs[size_t(k + 1)][i];
    OutputValue = sum;
    OutputBlock[i] = sum;
}
