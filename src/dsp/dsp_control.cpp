/*
 * Turns the one-sample Process into the other ways of running a node: over a block, on a single
 * value, on a buffer in place, or on the connected inputs. Each path sets InputValue, calls
 * Process and finds the result in OutputValue, so a derived node that overrides Process alone
 * works in these paths. The two cached routines reach the input paths through a plain function
 * pointer.
 */
#include "dsp/dsp_control.h"

#include <algorithm>
#include <cstring>

#include "foundation/conversions.h"
#include "foundation/hot_code.h"
#include "foundation/signal_blocks.h"

thread_local int16_t CurrentSampleIndex = 0;

namespace {

// The cached routines call through the virtual table once per call, so they run the
// override of the node's actual class.
TLV_HOT void RunInputBuffer(TDSPControl& Self) { Self.ProcessInputBuffer(); }
void RunInputSample(TDSPControl& Self) { Self.ProcessInputSample(); }

// The step comes before the test, so Count stays below Limit: a limit of 4 gives 1, 2, 3, 0, and a
// limit of 0 or 1 keeps the count at 0.
template <typename T> void AdvanceWrapped(T& Count, T Limit)
{
    Count = static_cast<T>(Count + 1);
    if (Count >= Limit) Count = 0;
}

} // namespace

TDSPControl::TDSPControl()
{
    // An unconnected input reads silence, so the input paths need no null test.
    std::fill(std::begin(Inputs), std::end(Inputs), SilenceBuffer);
    BlockRoutine = {&RunInputBuffer, this};
    SampleRoutine = {&RunInputSample, this};
}

TDSPControl::~TDSPControl()
{
    Counters.clear();
    ReleaseBuffers();
}

void TDSPControl::BuffersChanged()
{
    // The old blocks go first, since AllocBuffers overwrites the pointers. It allocates nothing
    // while Buffered is false.
    ReleaseBuffers();
    AllocBuffers();
}

void TDSPControl::ReleaseBuffers()
{
    FreeBuffers();
    ResetBuffers();
}

void TDSPControl::ClearBuffers()
{
    TDSPBaseControl::ClearBuffers();
    OutputValue = 0.0f;
    InputValue = 0.0f;
}

void TDSPControl::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        InputValue = InputBlock[i];
        Process();
        OutputBlock[i] = OutputValue;
    }
}

// Consumes one input sample: the slot is zeroed after use, and the result stays in OutputValue
// without reaching OutputBlock.
void TDSPControl::ProcessBlockSample(int32_t Index)
{
    InputValue = InputBlock[Index];
    Process();
    InputBlock[Index] = 0.0f;
}

void TDSPControl::ProcessValue(float& Value)
{
    InputValue = Value;
    Process();
    Value = OutputValue;
}

void TDSPControl::AdvanceControlCounter() { AdvanceWrapped(ControlCounter, ControlCounterLimit); }

void TDSPControl::AdvanceAuxCounter() { AdvanceWrapped(AuxCounter, AuxCounterLimit); }

void TDSPControl::AdvanceCounter(int32_t Index)
{
    TDSPCounter& c = Counters[static_cast<size_t>(Index)];
    AdvanceWrapped(c.Count, c.Limit);
}

void TDSPControl::CopyToInputBlock(const float* Source)
{
    const int32_t n = std::min(Info->PaddedBlockLength, BlockCapacity() + kBlockSpareSamples);
    std::memcpy(InputBlock, Source, static_cast<size_t>(n) * sizeof(float));
}

void TDSPControl::FillInputBlock(float Value)
{
    InputValue = Value;
    FillBlock(InputBlock, Value);
}

void TDSPControl::SetInputSample(float Value, int32_t Index)
{
    InputValue = Value;
    InputBlock[Index] = Value;
}

void TDSPControl::FillBlock(float* Buffer, float Value)
{
    const int32_t n = std::min(Info->PaddedBlockLength, BlockCapacity() + kBlockSpareSamples);
    std::fill(Buffer, Buffer + n, Value);
}

void TDSPControl::ProcessInputBuffer()
{
    const float* in = Inputs[0];
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        InputValue = in[i];
        Process();
        OutputBlock[i] = OutputValue;
    }
}

void TDSPControl::ProcessInputSample()
{
    const int32_t n = CurrentSampleIndex;
    InputValue = Inputs[0][n];
    Process();
    OutputBlock[n] = OutputValue;
}

void TDSPControl::ProcessInPlace(float* Buffer)
{
    // One of the node's own blocks is capped at its capacity; any other buffer has to hold
    // SamplesPerMs samples.
    const int32_t n = MsLengthFor(Buffer);
    for (int32_t i = 0; i < n; ++i) {
        InputValue = Buffer[i];
        Process();
        Buffer[i] = OutputValue;
    }
}

// The base node fuses nothing: index -1 and an empty routine, which tests false, tell the caller
// so.
void TDSPControl::FuseChain(std::span<TDSPControl* const> Chain, int32_t& LastIndex, TDSPRoutine& Routine,
                            bool BlockMode, int32_t Unused)
{
    LastIndex = -1;
    Routine = {};
}

float TDSPControl::NoteToFreq(float Note) const { return FastNoteToHz(Note); }

// Zero has no logarithm, so 0 Hz maps to note 0.
float TDSPControl::FreqToNote(float Hz) const { return Hz == 0.0f ? 0.0f : FastHzToNote(Hz); }
