/*
 * Implements the arithmetic nodes: operand storage and buffers for the one- and two-operand bases,
 * a clipper, and sums and products of any number of inputs. Data reaches a node in two ways.
 * Pushed values go through setters into scalars or blocks the node keeps, read by Process and
 * ProcessBlock; connected signals are read through input pointers by the ProcessInput methods.
 * Whole blocks mostly go through the VectorOps function table, and buffer overrides call their
 * base class so the levels stay in step.
 */
#include "dsp/math_nodes.h"

#include <algorithm>

#include "dsp/vector_ops.h"
#include "foundation/hot_code.h"
#include "foundation/signal_blocks.h"

namespace {

// Used for fills and copies that also cover the spare samples behind the block, so both source and
// destination must have room for them.
int32_t PaddedLength(const TDSPControl& Node) { return Node.RenderBlockLength() + kBlockSpareSamples; }

// Plain functions that can be stored in a routine slot together with the node they act on. The two
// three-input ones cast without a check and are valid only for a TDSPMultiOp.
TLV_HOT void RunInputBuffer(TDSPControl& Self) { Self.ProcessInputBuffer(); }
void RunInputSample(TDSPControl& Self) { Self.ProcessInputSample(); }
void RunThreeInputBlock(TDSPControl& Self) { static_cast<TDSPMultiOp&>(Self).ProcessThreeInputBlock(); }
void RunThreeInputSample(TDSPControl& Self) { static_cast<TDSPMultiOp&>(Self).ProcessThreeInputSample(); }

} // namespace

// ---- bases ----

void TDSPMathControlOneOperand::BuffersChanged()
{
    TDSPMathControl::BuffersChanged();
    // Operand A has no memory of its own here: it aliases the input block, so filling the operand
    // overwrites the input. The alias is renewed after the base call, which may have changed
    // InputBlock.
    OperandBlockA = InputBlock;
}

void TDSPMathControlOneOperand::SetOperand(float Value)
{
    OperandA = Value;
    // Must follow the store, because the overrides test the new operand.
    Recalculate();
}

void TDSPMathControlOneOperand::SetOperandAndFill(float Value)
{
    // Sets the scalar for per-value processing and the block for block processing, so both see the
    // same operand.
    SetOperand(Value);
    FillOwnBlock(OperandBlockA, Value);
}

void TDSPMathControlOneOperand::FillOwnBlock(float* Block, float Value)
{
    // Without a block only the scalar is kept.
    if (Block) FillBlock(Block, Value);
}

TDSPMathControlTwoOperands::~TDSPMathControlTwoOperands() { FBlockB.Free(); }

void TDSPMathControlTwoOperands::BuffersChanged()
{
    TDSPMathControlOneOperand::BuffersChanged();
    if (Buffered) OperandBlockB = FBlockB.Allocate(dsp::OwnBlockSamples(*Info));
}

void TDSPMathControlTwoOperands::ReleaseBuffers()
{
    FBlockB.Free();
    // Nulling the pointer makes later fills and clears skip the freed block.
    OperandBlockB = nullptr;
    TDSPMathControlOneOperand::ReleaseBuffers();
}

void TDSPMathControlTwoOperands::ClearBuffers()
{
    TDSPMathControlOneOperand::ClearBuffers();
    // Clears the whole allocation, not just the current block length.
    if (OperandBlockB) std::fill_n(OperandBlockB, FBlockB.Samples(), 0.0f);
}

void TDSPMathControlTwoOperands::SetOperandB(float Value)
{
    OperandB = Value;
    Recalculate();
}

void TDSPMathControlTwoOperands::SetOperandBAndFill(float Value)
{
    SetOperandB(Value);
    FillOwnBlock(OperandBlockB, Value);
}

// ---- validity tests in place of the phase reset ----

void TDSPCotan::Recalculate()
{
    // Only an exact zero is rejected; negative operands stay valid. The output is zeroed at once
    // so the last valid result does not linger.
    OperandValid = OperandA != 0.0f;
    if (!OperandValid) OutputValue = 0.0f;
}

void TDSPOnlyPos1Op::Recalculate()
{
    // Zero, negative and NaN operands all fail this comparison.
    OperandValid = OperandA > 0.0f;
    if (!OperandValid) OutputValue = 0.0f;
}

void TDSPDivide::Recalculate()
{
    // Only the divisor is tested, so a zero dividend remains valid.
    OperandValid = OperandB != 0.0f;
    if (!OperandValid) OutputValue = 0.0f;
}

void TDSPOnlyPos2Op::Recalculate()
{
    OperandValid = OperandB > 0.0f;
    if (!OperandValid) OutputValue = 0.0f;
}

// ---- clipper ----

TDSPClipper::~TDSPClipper() { FBlockA.Free(); }

void TDSPClipper::BuffersChanged()
{
    TDSPMathControlTwoOperands::BuffersChanged();
    // The clipper needs its input block for the signal, so the low limit gets separate memory.
    // This must come after the base call, which points OperandBlockA at the input block.
    OperandBlockA = Buffered ? FBlockA.Allocate(dsp::OwnBlockSamples(*Info)) : nullptr;
}

void TDSPClipper::ReleaseBuffers()
{
    FBlockA.Free();
    TDSPMathControlTwoOperands::ReleaseBuffers();
    // Cleared last, so that nothing the base calls leave in the pointer survives.
    OperandBlockA = nullptr;
}

void TDSPClipper::ClearBuffers()
{
    TDSPMathControlTwoOperands::ClearBuffers();
    if (FBlockA.Data()) std::fill_n(FBlockA.Data(), FBlockA.Samples(), 0.0f);
}

void TDSPClipper::ProcessBlock() { Run(InputBlock, OperandBlockA, OperandBlockB); }

// Input 0 is the signal, input 1 the low limit and input 2 the high limit, each read per sample.
void TDSPClipper::ProcessInputBuffer() { Run(Inputs[0], Inputs[1], Inputs[2]); }

void TDSPClipper::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    OutputValue = Clip(Inputs[0][i], Inputs[1][i], Inputs[2][i]);
    OutputBlock[i] = OutputValue;
}

void TDSPClipper::Run(const float* S, const float* Low, const float* High)
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        OutputBlock[i] = Clip(S[i], Low[i], High[i]);
    // Keeps the scalar output equal to the last sample; the test avoids index -1 for an empty
    // block.
    if (n > 0) OutputValue = OutputBlock[n - 1];
}

// ---- vector-table members ----

TDSPMultiply2::TDSPMultiply2() { Inputs[0] = Inputs[1] = UnityBuffer; }

TLV_HOT void TDSPMultiply2::ProcessBlock()
{
    // Writes the block only; OutputValue keeps its earlier value, unlike in the clipper.
    VectorOps.VecMul(OutputBlock, OperandBlockA, OperandBlockB, uint32_t(RenderBlockLength()));
}

void TDSPMultiply2::ProcessInputBuffer()
{
    VectorOps.VecMul(OutputBlock, Inputs[0], Inputs[1], uint32_t(RenderBlockLength()));
}

void TDSPAdd2::ProcessBlock()
{
    VectorOps.VecAdd(OutputBlock, OperandBlockA, OperandBlockB, uint32_t(RenderBlockLength()));
}

void TDSPAdd2::ProcessInputBuffer()
{
    VectorOps.VecAdd(OutputBlock, Inputs[0], Inputs[1], uint32_t(RenderBlockLength()));
}

void TDSPSubtract::ProcessInputBuffer()
{
    VectorOps.VecSub(OutputBlock, Inputs[0], Inputs[1], uint32_t(RenderBlockLength()));
}

void TDSPSubtract2::ProcessInputBuffer()
{
    VectorOps.VecSub(OutputBlock, Inputs[0], Inputs[1], uint32_t(RenderBlockLength()));
}

// ---- any number of inputs ----

TDSPMultiOp::~TDSPMultiOp()
{
    Values.clear();
    InputBlocks.clear();
    InputPtrs.clear();
}

void TDSPMultiOp::BuffersChanged()
{
    TDSPControl::BuffersChanged();
    // Unbuffered nodes get no input blocks and work from Values or InputPtrs.
    if (!Buffered) return;
    const int32_t samples = dsp::OwnBlockSamples(*Info);
    for (auto& b : InputBlocks)
        b.Allocate(samples);
}

void TDSPMultiOp::ReleaseBuffers()
{
    for (auto& b : InputBlocks)
        b.Free();
    TDSPControl::ReleaseBuffers();
}

// Rebuilds the node for N inputs, treating a negative count as 0. Values and connections are lost
// even if the count is unchanged, so inputs must be connected again afterwards.
void TDSPMultiOp::SetInputCount(int16_t N)
{
    if (N < 0) N = 0;
    ReleaseBuffers();
    InputCount = N;
    Values.assign(size_t(N), 0.0f);
    InputBlocks.clear();
    InputBlocks.resize(size_t(N));
    // Comes after the resize, so the new blocks are the ones allocated.
    BuffersChanged();
    // Every pointer gets a valid buffer, so the node can render before its inputs are connected.
    InputPtrs.assign(size_t(N), SilenceBuffer);
    if (N == 3) {
        // The routines store this node's address, so they must be set again if the node is ever
        // copied or moved.
        BlockRoutine = {&RunThreeInputBlock, this};
        SampleRoutine = {&RunThreeInputSample, this};
    } else {
        BlockRoutine = {&RunInputBuffer, this};
        SampleRoutine = {&RunInputSample, this};
    }
}

namespace {

// The sum and the product nodes differ only in their operation and its neutral value.
struct Sum {
    static constexpr float kNeutral = 0.0f;
    static float Apply(float A, float B) { return A + B; }
    // A pointer to a table member, not to a function: the entry is looked up in VectorOps at each
    // call.
    static constexpr TVectorOps::BinaryOp TVectorOps::*Vector = &TVectorOps::VecAdd;
};
struct Product {
    static constexpr float kNeutral = 1.0f;
    static float Apply(float A, float B) { return A * B; }
    static constexpr TVectorOps::BinaryOp TVectorOps::*Vector = &TVectorOps::VecMul;
};

// Folds from the neutral value, so an empty list gives 0 for a sum and 1 for a product; 2, 3, 4
// give 9 and 24.
template <class R> float Reduce(const std::vector<float>& Values)
{
    float r = R::kNeutral;
    for (const float v : Values)
        r = R::Apply(r, v);
    return r;
}

template <class R> void ReduceAt(TDSPMultiOp& Node, int32_t i)
{
    float r = R::kNeutral;
    for (const float* in : Node.InputPtrs)
        r = R::Apply(r, in[i]);
    Node.OutputBlock[i] = r;
}

// The same operations in the same order as ReduceAt, one input at a time over the block.
template <class R> void ReduceBlock(TDSPMultiOp& Node)
{
    const int32_t n = Node.RenderBlockLength();
    // A negative length would become a huge count in the unsigned conversion below.
    if (n <= 0) return;
    // Overwrites the output before any input is read, so no input may share its memory.
    std::fill_n(Node.OutputBlock, n, R::kNeutral);
    const auto op = VectorOps.*R::Vector;
    for (const float* in : Node.InputPtrs)
        op(Node.OutputBlock, Node.OutputBlock, in, uint32_t(n));
}

// The fast paths read the pointers as the module last connected them.
template <class R> void ThreeInputBlock(TDSPMultiOp& Node)
{
    const auto n = uint32_t(Node.RenderBlockLength());
    const auto op = VectorOps.*R::Vector;
    op(Node.OutputBlock, Node.InputPtrs[0], Node.InputPtrs[1], n);
    // Combines the third input with the result of the first pass in place. Two passes replace the
    // fill and three passes of ReduceBlock, but input 2 must not be the output block, which is
    // already overwritten.
    op(Node.OutputBlock, Node.InputPtrs[2], Node.OutputBlock, n);
}

template <class R> void ThreeInputSample(TDSPMultiOp& Node)
{
    const int32_t i = CurrentSampleIndex;
    const auto& in = Node.InputPtrs;
    Node.OutputBlock[i] = R::Apply(R::Apply(in[0][i], in[1][i]), in[2][i]);
}

} // namespace

void TDSPMultiAdd::Process() { OutputValue = Reduce<Sum>(Values); }

void TDSPMultiAdd::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    // The spare samples are set to 0 as well; the additions below cover only the block itself.
    std::fill_n(OutputBlock, PaddedLength(*this), 0.0f);
    for (const auto& b : InputBlocks)
        VectorOps.VecAdd(OutputBlock, OutputBlock, b.Data(), uint32_t(n));
}

void TDSPMultiAdd::ProcessInputBuffer() { ReduceBlock<Sum>(*this); }
void TDSPMultiAdd::ProcessInputSample() { ReduceAt<Sum>(*this, CurrentSampleIndex); }
void TDSPMultiAdd::ProcessThreeInputBlock() { ThreeInputBlock<Sum>(*this); }
void TDSPMultiAdd::ProcessThreeInputSample() { ThreeInputSample<Sum>(*this); }

void TDSPMultiMultiply::SetInputCount(int16_t N)
{
    TDSPMultiOp::SetInputCount(N);
    // Must follow the base call, which points every input at SilenceBuffer: one silent input would
    // turn the whole product into 0.
    std::fill(InputPtrs.begin(), InputPtrs.end(), UnityBuffer);
}

void TDSPMultiMultiply::Process() { OutputValue = Reduce<Product>(Values); }

void TDSPMultiMultiply::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    // With no inputs the product is 1, as in the per-value path.
    if (InputBlocks.empty()) {
        std::fill_n(OutputBlock, PaddedLength(*this), 1.0f);
        return;
    }
    // Starting from a copy of the first input saves a fill and a multiplication. The spare samples
    // keep that input's values, since the loop multiplies only n samples.
    std::copy_n(InputBlocks[0].Data(), PaddedLength(*this), OutputBlock);
    for (size_t j = 1; j < InputBlocks.size(); ++j)
        VectorOps.VecMul(OutputBlock, OutputBlock, InputBlocks[j].Data(), uint32_t(n));
}

void TDSPMultiMultiply::ProcessInputBuffer() { ReduceBlock<Product>(*this); }
void TDSPMultiMultiply::ProcessInputSample() { ReduceAt<Product>(*this, CurrentSampleIndex); }
void TDSPMultiMultiply::ProcessThreeInputBlock() { ThreeInputBlock<Product>(*this); }
void TDSPMultiMultiply::ProcessThreeInputSample() { ThreeInputSample<Product>(*this); }
