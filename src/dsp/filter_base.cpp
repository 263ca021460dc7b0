/*
 * Holds what the filters share: clamped settings, their mapping onto working ranges, and the loops
 * that feed samples through Process. A setter that changes a stored value calls the virtual
 * Recalculate, where a derived filter can compute its coefficients. Render methods take queued
 * settings at the start of a block, then read their modulation inputs, then run the samples, so a
 * modulation input overrides a queued value of the same setting. The record biquad at the end
 * replaces the per-sample loop with one that steps its own record.
 */
#include "dsp/filter_base.h"

#include <algorithm>
#include <cmath>

#include "foundation/signal_blocks.h"

namespace {

// Stored parameter limits shared by the whole family.
constexpr float kCutoffMin = 0.001f;
constexpr float kUnitMin = 0.001f;
constexpr float kUnitMax = 0.999f;

// Returns false when Value leaves Stored as it is (equal, or NaN).
bool StoreClamped(float& Stored, float Value, float Min, float Max)
{
    // NaN compares unequal to everything, so without its own test it would reach the stored
    // setting and from there the coefficients.
    if (std::isnan(Value) || Value == Stored) return false;
    ClampF(Value, Min, Max);
    Stored = Value;
    return true;
}

} // namespace

TDSPFilter::TDSPFilter()
{
    // A virtual call in a constructor stops at this class, so a derived ClearBuffers does not run
    // here.
    ClearBuffers();
    Inputs[2] = SilenceBuffer;
    Inputs[1] = UnityBuffer;
}

TDSPFilter::~TDSPFilter() { ReleaseBuffers(); }

void TDSPFilter::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    const double rate = Info->SampleRate;
    Rate024 = static_cast<float>(0.24 * rate);
    Rate001 = static_cast<float>(0.01 * rate);
    PiTimesRate = static_cast<float>(double(kPiF) * rate);
    TwoPiTimesRate = static_cast<float>(double(kTwoPiF) * rate);
    PiOverRate = static_cast<float>(double(kPiF) / rate);
    TwoPiOverRate = static_cast<float>(double(kTwoPiF) / rate);
    TwoOverRate = static_cast<float>(2.0 / rate);
}

void TDSPFilter::BuffersChanged()
{
    // Releasing comes before the Buffered test, so a filter that is no longer buffered ends with
    // null ParamBlocks.
    ReleaseBuffers();
    if (!Buffered) return;
    AllocBuffers();
    const size_t n = static_cast<size_t>(BlockCapacity() + kBlockSpareSamples);
    for (int k = 0; k < 3; ++k) {
        FParamStore[k].assign(n, 0.0f);
        ParamBlocks[k] = FParamStore[k].data();
    }
}

void TDSPFilter::ReleaseBuffers()
{
    // Freed whatever Buffered says now, so blocks of an earlier buffered life never leak.
    FreeBuffers();
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    for (auto& store : FParamStore)
        std::vector<float>().swap(store);
    ResetBuffers();
}

void TDSPFilter::TakeBlocks(TDSPFilter& From)
{
    for (int k = 0; k < 3; ++k) {
        FParamStore[k] = std::move(From.FParamStore[k]);
        std::fill(FParamStore[k].begin(), FParamStore[k].end(), 0.0f);
        // An empty store yields null, which SetCutoffAndFill takes to mean there is no block to
        // fill.
        ParamBlocks[k] = FParamStore[k].empty() ? nullptr : FParamStore[k].data();
    }
    TDSPControl::TakeBlocks(From);
}

void TDSPFilter::ResetBuffers()
{
    TDSPControl::ResetBuffers();
    std::fill(std::begin(ParamBlocks), std::end(ParamBlocks), nullptr);
}

void TDSPFilter::SetCutoff(float Value)
{
    if (StoreClamped(FCutoff, Value, kCutoffMin, kCutoffTop)) Recalculate();
}

void TDSPFilter::SetResonance(float Value)
{
    if (StoreClamped(FResonance, Value, kUnitMin, kUnitMax)) Recalculate();
}

void TDSPFilter::SetBandwidth(float Value)
{
    if (StoreClamped(FBandwidth, Value, kUnitMin, kUnitMax)) Recalculate();
}

void TDSPFilter::SetCutoffAndFill(float Value)
{
    SetCutoff(Value);
    // Fills with the stored, clamped cutoff rather than Value, even when the cutoff did not
    // change.
    if (ParamBlocks[0]) FillBlock(ParamBlocks[0], FCutoff);
}

void TDSPFilter::EndUpdate()
{
    // Nested updates recalculate once, when the outermost one ends. A call without its BeginUpdate
    // would take the count to -1, and Recalculate does nothing while the count is not zero.
    if (--UpdateLock == 0) Recalculate();
}

void TDSPFilter::Recalculate()
{
    if (UpdateLock != 0) return;
    UpdateWorkingCutoff();
    UpdateWorkingResonance();
    UpdateWorkingBandwidth();
}

void TDSPFilter::UpdateWorkingCutoff()
{
    WorkingCutoff = MapRangeF(FCutoff, 0.0f, static_cast<float>(kTunedHalfRate), CutoffLow, CutoffHigh);
    ClampF(WorkingCutoff, CutoffLow, CutoffHigh);
}

void TDSPFilter::UpdateWorkingResonance()
{
    WorkingResonance = ResonanceLow + (ResonanceHigh - ResonanceLow) * FResonance;
    ClampF(WorkingResonance, ResonanceLow, ResonanceHigh);
}

void TDSPFilter::UpdateWorkingBandwidth()
{
    // With the default range, a bandwidth of 0.5 gives 0.001 + 22049.999 * 0.5, about 11025.
    WorkingBandwidth = BandwidthLow + (BandwidthHigh - BandwidthLow) * FBandwidth;
    ClampF(WorkingBandwidth, BandwidthLow, BandwidthHigh);
}

void TDSPFilter::RunBlock(const float* In, float* Out, int32_t N, bool Flush)
{
    for (int32_t i = 0; i < N; ++i) {
        InputValue = In[i];
        Process();
        // OutputValue itself is flushed, not just the copy in Out, so a Process that reads its
        // last output sees the flushed value.
        if (Flush) FlushDenormal(OutputValue);
        Out[i] = OutputValue;
    }
}

void TDSPFilter::RunSample(bool Flush)
{
    const int32_t i = CurrentSampleIndex;
    InputValue = Inputs[0][i];
    Process();
    if (Flush) FlushDenormal(OutputValue);
    OutputBlock[i] = OutputValue;
}

void TDSPFilter::ProcessBlock()
{
    ApplyQueuedParameters();
    RunBlock(InputBlock, OutputBlock, RenderBlockLength(), true);
}

void TDSPFilter::ProcessInputBuffer()
{
    ApplyQueuedParameters();
    RunBlock(Inputs[0], OutputBlock, RenderBlockLength(), false);
}

void TDSPFilter::ProcessInputSample()
{
    // Index 0 is the block boundary of the per-sample paths, so queued values never land in
    // mid-block.
    if (CurrentSampleIndex == 0) ApplyQueuedParameters();
    RunSample(false);
}

void TDSPFilter::RunModBlock() { RunBlock(Inputs[0], OutputBlock, RenderBlockLength(), true); }

void TDSPFilter::ProcessCutoffModBlock()
{
    ApplyQueuedParameters();
    // The first sample of the input stands for the whole block, so modulation moves the cutoff at
    // most once per block.
    SetCutoff(Inputs[1][0]);
    RunModBlock();
}

void TDSPFilter::ProcessResonanceModBlock()
{
    ApplyQueuedParameters();
    SetResonance(Inputs[2][0]);
    RunModBlock();
}

void TDSPFilter::ProcessCutoffResonanceModBlock()
{
    ApplyQueuedParameters();
    SetCutoff(Inputs[1][0]);
    SetResonance(Inputs[2][0]);
    RunModBlock();
}

void TDSPFilter::ProcessBandwidthModBlock()
{
    ApplyQueuedParameters();
    SetBandwidth(Inputs[2][0]);
    RunModBlock();
}

void TDSPFilter::ProcessCutoffBandwidthModBlock()
{
    ApplyQueuedParameters();
    SetCutoff(Inputs[1][0]);
    SetBandwidth(Inputs[2][0]);
    RunModBlock();
}

void TDSPFilter::ProcessCutoffModSample()
{
    const int32_t i = CurrentSampleIndex;
    if (i == 0) ApplyQueuedParameters();
    // Here the input is read at every sample: an unchanged value costs only a comparison, a
    // changed one a full Recalculate.
    SetCutoff(Inputs[1][i]);
    RunSample(true);
}

void TDSPFilter::ProcessResonanceModSample()
{
    const int32_t i = CurrentSampleIndex;
    if (i == 0) ApplyQueuedParameters();
    SetResonance(Inputs[2][i]);
    RunSample(true);
}

void TDSPFilter::ProcessCutoffResonanceModSample()
{
    const int32_t i = CurrentSampleIndex;
    if (i == 0) ApplyQueuedParameters();
    SetCutoff(Inputs[1][i]);
    SetResonance(Inputs[2][i]);
    RunSample(true);
}

void TDSPFilter::ProcessBandwidthModSample()
{
    const int32_t i = CurrentSampleIndex;
    if (i == 0) ApplyQueuedParameters();
    SetBandwidth(Inputs[2][i]);
    RunSample(true);
}

void TDSPFilter::ProcessBandwidthCutoffModSample()
{
    const int32_t i = CurrentSampleIndex;
    if (i == 0) ApplyQueuedParameters();
    SetBandwidth(Inputs[2][i]);
    SetCutoff(Inputs[1][i]);
    RunSample(true);
}

void dsp::TRecordBiquadFilter::ProcessInPlace(float* Buffer)
{
    ApplyQueuedParameters();
    ButterworthFlt32(Buffer, MsLengthFor(Buffer), &Biquad);
}

void dsp::TRecordBiquadFilter::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    Biquad.ClearHistory();
}

void dsp::TRecordBiquadFilter::RunBlock(const float* In, float* Out, int32_t N, bool Flush)
{
    // Guards the reads at N - 1 below, which would fall before the buffers on an empty run.
    if (N <= 0) return;
    if (Flush)
        RunBiquad<true>(In, Out, N, Biquad);
    else
        RunBiquad<false>(In, Out, N, Biquad);
    InputValue = In[N - 1];
    OutputValue = Out[N - 1];
}
