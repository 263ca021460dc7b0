/*
 * Runs an oscillator's sample loops and looks after its modulation blocks. A block routine takes
 * the increment from the pitch input or from a filled block, then steps through the samples: the
 * derived class's Process turns Phase into OutputValue, the scaled result goes to OutputBlock and
 * Phase moves on. The tick path does the same for one sample and leaves the result in OutputValue.
 * BuffersChanged has to allocate the modulation blocks before a routine that reads them runs.
 */
#include "dsp/oscillator_base.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "foundation/signal_blocks.h"

namespace {

// The cast is unchecked, so the static routines below may be installed only on controls that
// really are oscillators.
TDSPBaseOscillator& Osc(TDSPControl& Self) { return static_cast<TDSPBaseOscillator&>(Self); }

} // namespace

TDSPBaseOscillator::TDSPBaseOscillator()
{
    FollowSharedInfo();
    // Pitch and amplitude get a source from the start because the input routines read both without
    // a null test.
    Inputs[0] = Buffer48;
    Inputs[1] = UnityBuffer;
}

TDSPBaseOscillator::~TDSPBaseOscillator() { ReleaseBuffers(); }

void TDSPBaseOscillator::BuffersChanged()
{
    // Releasing first also leaves the block pointers null when the oscillator turns out to be
    // unbuffered.
    ReleaseBuffers();
    if (!Buffered) return;
    AllocBuffers();
    const size_t n = static_cast<size_t>(BlockCapacity() + kBlockSpareSamples);
    const bool sync = BlockSelection == TOscBlockSelection::All;
    float** const targets[kBlockCount] = {&AmplitudeBlock,  &SpareBlock,    &IncrementBlock, &PhaseModBlock,
                                          &PulseWidthBlock, &SyncGateBlock, &SyncPhaseBlock};
    for (int k = 0; k < kBlockCount; ++k) {
        // With the Base selection five of the seven blocks exist; the two sync pointers stay null,
        // so the PMSync block routines need the All selection.
        if (!sync && (targets[k] == &SyncGateBlock || targets[k] == &SyncPhaseBlock)) continue;
        FBlocks[k] = std::make_unique<float[]>(n); // value-initialised: zero
        *targets[k] = FBlocks[k].get();
    }
}

void TDSPBaseOscillator::ReleaseBuffers()
{
    TDSPControl::ReleaseBuffers();
    for (auto& b : FBlocks)
        b.reset();
    // The block pointers are plain views into FBlocks and would dangle after the loop above.
    ResetBuffers();
}

void TDSPBaseOscillator::ResetBuffers()
{
    TDSPControl::ResetBuffers();
    PhaseModBlock = IncrementBlock = SpareBlock = AmplitudeBlock = nullptr;
    SyncPhaseBlock = SyncGateBlock = PulseWidthBlock = nullptr;
}

void TDSPBaseOscillator::NoteStart(const TVoiceNoteStart& Record)
{
    if (!Record.FreeRun) ResetPhase();
}

void TDSPBaseOscillator::Advance()
{
    OutputValue *= Amplitude;
    Phase += Increment;
    // With the default bounds, 95.99 plus 0.02 gives 96.01 and wraps to 48.01. A single
    // subtraction is enough while the increment stays below WrapAmount.
    if (Phase > PhaseBound) Phase -= WrapAmount;
}

void TDSPBaseOscillator::Tick()
{
    Process();
    Advance();
}

void TDSPBaseOscillator::ValueAt(float P)
{
    Phase = P;
    Process();
}

float TDSPBaseOscillator::ReadRawAtPhase(float Cycles)
{
    const float kept = Phase;
    ValueAt(Cycles * PhaseUnitsPerCycle(false));
    // Only the phase is put back; OutputValue keeps the value read here.
    Phase = kept;
    return OutputValue;
}

void TDSPBaseOscillator::AmpValueAt(float P)
{
    ValueAt(P);
    OutputValue *= Amplitude;
}

void TDSPBaseOscillator::TickWithPhaseOffset(float Offset)
{
    const float kept = Phase;
    Phase += Offset;
    Process();
    // The offset bends this one read. Restoring the phase before Advance keeps offsets from adding
    // up over ticks.
    Phase = kept;
    Advance();
}

void TDSPBaseOscillator::CopyPhaseFrom(const TDSPBaseOscillator* Other)
{
    if (Other) Phase = Other->Phase;
}

void TDSPBaseOscillator::SetSyncGate(float Value)
{
    SyncGate = Value;
    // Only a rising gate acts: for 0, 1, 1 the phase jumps once, at the first 1, and a value of 0
    // or less arms it again.
    if (SyncArmed && Value > 0.0f) Phase = SyncPhase;
    SyncArmed = Value <= 0.0f;
}

void TDSPBaseOscillator::SetAmplitudeAndFill(float Value)
{
    SetAmplitude(Value);
    FillBlock(AmplitudeBlock, Amplitude);
}

void TDSPBaseOscillator::SetPitchAndFill(float Note)
{
    SetPitch(Note);
    FillBlock(IncrementBlock, Increment);
}

void TDSPBaseOscillator::FillModulationBlocks()
{
    FillBlock(AmplitudeBlock, Amplitude);
    FillBlock(IncrementBlock, Increment);
}

void TDSPBaseOscillator::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        PlainStep(i, AmplitudeBlock[i], IncrementBlock[i]);
}

void TDSPBaseOscillator::ProcessInputBuffer()
{
    // Pitch is taken once, from the first sample of the block, while amplitude is followed sample
    // by sample.
    FollowPitchInput(Inputs[0][0]);
    const float* amp = Inputs[1];
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        PlainStep(i, amp[i], Increment);
}

void TDSPBaseOscillator::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    FollowPitchInput(Inputs[0][i]);
    PlainStep(i, Inputs[1][i], Increment);
}

void TDSPBaseOscillator::ProcessIncrementBlock()
{
    // This keeps Frequency and Increment in step with the input, though the loop advances by
    // IncrementBlock.
    FollowPitchInput(Inputs[0][0]);
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        PlainStep(i, Inputs[1][i], IncrementBlock[i]);
}

void TDSPBaseOscillator::ProcessPWInputs()
{
    FollowPitchInput(Inputs[0][0]);
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        // Set before the step because Process may read it; the block's last width stays in force
        // afterwards.
        PulseWidth = Inputs[2][i];
        PlainStep(i, Inputs[1][i], Increment);
    }
}

void TDSPBaseOscillator::ProcessPWInputSample()
{
    PulseWidth = Inputs[2][CurrentSampleIndex];
    ProcessInputSample();
}

void TDSPBaseOscillator::ProcessPWBlocks()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        PulseWidth = PulseWidthBlock[i];
        PlainStep(i, AmplitudeBlock[i], IncrementBlock[i]);
    }
}

void TDSPBaseOscillator::ProcessPMSyncBlocks()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        PMSyncStep(i, PhaseModBlock[i], AmplitudeBlock[i], IncrementBlock[i], SyncGateBlock[i], SyncPhaseBlock[i]);
}

void TDSPBaseOscillator::ProcessPMSyncPWBlocks()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        PulseWidth = PulseWidthBlock[i];
        PMSyncStep(i, PhaseModBlock[i], AmplitudeBlock[i], IncrementBlock[i], SyncGateBlock[i], SyncPhaseBlock[i]);
    }
}

// Inputs by slot: 0 pitch, 1 amplitude, 2 phase modulation, 3 sync gate, 4 sync phase, and 5 pulse
// width in the PW forms.
void TDSPBaseOscillator::PMSyncInputsBlock(TDSPControl& Self)
{
    TDSPBaseOscillator& o = Osc(Self);
    const float* const* in = o.Inputs;
    o.FollowPitchInput(in[0][0]);
    const int32_t n = o.RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        o.PMSyncStep(i, in[2][i], in[1][i], o.Increment, in[3][i], in[4][i]);
}

void TDSPBaseOscillator::PMSyncInputsSample(TDSPControl& Self)
{
    TDSPBaseOscillator& o = Osc(Self);
    const float* const* in = o.Inputs;
    const int32_t i = CurrentSampleIndex;
    // Unlike the block form, pitch is checked at every sample; an unchanged note costs one
    // comparison.
    o.FollowPitchInput(in[0][i]);
    o.PMSyncStep(i, in[2][i], in[1][i], o.Increment, in[3][i], in[4][i]);
}

void TDSPBaseOscillator::PMSyncPWInputsBlock(TDSPControl& Self)
{
    TDSPBaseOscillator& o = Osc(Self);
    const float* const* in = o.Inputs;
    o.FollowPitchInput(in[0][0]);
    const int32_t n = o.RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        o.PulseWidth = in[5][i];
        o.PMSyncStep(i, in[2][i], in[1][i], o.Increment, in[3][i], in[4][i]);
    }
}

void TDSPBaseOscillator::PMSyncPWInputsSample(TDSPControl& Self)
{
    TDSPBaseOscillator& o = Osc(Self);
    const float* const* in = o.Inputs;
    const int32_t i = CurrentSampleIndex;
    o.FollowPitchInput(in[0][i]);
    o.PulseWidth = in[5][i];
    o.PMSyncStep(i, in[2][i], in[1][i], o.Increment, in[3][i], in[4][i]);
}
