#include "dsp/math_nodes.h"

#include <algorithm>

#include "dsp/vector_ops.h"
#include "foundation/signal_blocks.h"

namespace {

int32_t PaddedLength(const TDSPControl& Node) { return Node.RenderBlockLength() + kBlockSpareSamples; }

void RunInputBuffer(TDSPControl& Self) { Self.ProcessInputBuffer(); }
void RunInputSample(TDSPControl& Self) { Self.ProcessInputSample(); }
void RunThreeInputBlock(TDSPControl& Self) { static_cast<TDSPMultiOp&>(Self).ProcessThreeInputBlock(); }
void RunThreeInputSample(TDSPControl& Self) { static_cast<TDSPMultiOp&>(Self).ProcessThreeInputSample(); }

} // namespace

// ---- bases ----

void TDSPMathControlOneOperand::BuffersChanged()
{
    TDSPMathControl::BuffersChanged();
    OperandBlockA = InputBlock;
}

void TDSPMathControlOneOperand::SetOperand(float Value)
{
    OperandA = Value;
    Recalculate();
}

void TDSPMathControlOneOperand::SetOperandAndFill(float Value)
{
    SetOperand(Value);
    FillOwnBlock(OperandBlockA, Value);
}

void TDSPMathControlOneOperand::FillOwnBlock(float* Block, float Value)
{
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
    OperandBlockB = nullptr;
    TDSPMathControlOneOperand::ReleaseBuffers();
}

void TDSPMathControlTwoOperands::ClearBuffers()
{
    TDSPMathControlOneOperand::ClearBuffers();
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
    OperandValid = OperandA != 0.0f;
    if (!OperandValid) OutputValue = 0.0f;
}

void TDSPOnlyPos1Op::Recalculate()
{
    OperandValid = OperandA > 0.0f;
    if (!OperandValid) OutputValue = 0.0f;
}

void TDSPDivide::Recalculate()
{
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
    OperandBlockA = Buffered ? FBlockA.Allocate(dsp::OwnBlockSamples(*Info)) : nullptr;
}

void TDSPClipper::ReleaseBuffers()
{
    FBlockA.Free();
    TDSPMathControlTwoOperands::ReleaseBuffers();
    OperandBlockA = nullptr;
}

void TDSPClipper::ClearBuffers()
{
    TDSPMathControlTwoOperands::ClearBuffers();
    if (FBlockA.Data()) std::fill_n(FBlockA.Data(), FBlockA.Samples(), 0.0f);
}

void TDSPClipper::ProcessBlock() { Run(InputBlock, OperandBlockA, OperandBlockB); }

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
    if (n > 0) OutputValue = OutputBlock[n - 1];
}

// ---- vector-table members ----

TDSPMultiply2::TDSPMultiply2() { Inputs[0] = Inputs[1] = UnityBuffer; }

void TDSPMultiply2::ProcessBlock()
{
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

void TDSPMultiOp::SetInputCount(int16_t N)
{
    if (N < 0) N = 0;
    ReleaseBuffers();
    InputCount = N;
    Values.assign(size_t(N), 0.0f);
    InputBlocks.clear();
    InputBlocks.resize(size_t(N));
    BuffersChanged();
    InputPtrs.assign(size_t(N), SilenceBuffer);
    if (N == 3) {
        BlockRoutine = {&RunThreeInputBlock, this};
        SampleRoutine = {&RunThreeInputSample, this};
    } else {
        BlockRoutine = {&RunInputBuffer, this};
        SampleRoutine = {&RunInputSample, this};
    }
}

void TDSPMultiAdd::Process()
{
    float sum = 0.0f;
    for (const float v : Values)
        sum += v;
    OutputValue = sum;
}

void TDSPMultiAdd::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    std::fill_n(OutputBlock, PaddedLength(*this), 0.0f);
    for (const auto& b : InputBlocks)
        VectorOps.VecAdd(OutputBlock, OutputBlock, b.Data(), uint32_t(n));
}

void TDSPMultiAdd::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (const float* in : InputPtrs)
            sum += in[i];
        OutputBlock[i] = sum;
    }
}

void TDSPMultiAdd::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    float sum = 0.0f;
    for (const float* in : InputPtrs)
        sum += in[i];
    OutputBlock[i] = sum;
}

// The fast paths read the pointers as the module last connected them.
void TDSPMultiAdd::ProcessThreeInputBlock()
{
    const auto n = uint32_t(RenderBlockLength());
    VectorOps.VecAdd(OutputBlock, InputPtrs[0], InputPtrs[1], n);
    VectorOps.VecAdd(OutputBlock, InputPtrs[2], OutputBlock, n);
}

void TDSPMultiAdd::ProcessThreeInputSample()
{
    const int32_t i = CurrentSampleIndex;
    OutputBlock[i] = InputPtrs[0][i] + InputPtrs[1][i] + InputPtrs[2][i];
}

void TDSPMultiMultiply::SetInputCount(int16_t N)
{
    TDSPMultiOp::SetInputCount(N);
    std::fill(InputPtrs.begin(), InputPtrs.end(), UnityBuffer);
}

void TDSPMultiMultiply::Process()
{
    float product = 1.0f;
    for (const float v : Values)
        product *= v;
    OutputValue = product;
}

void TDSPMultiMultiply::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    // With no inputs the product is 1, as in the per-value path.
    if (InputBlocks.empty()) {
        std::fill_n(OutputBlock, PaddedLength(*this), 1.0f);
        return;
    }
    std::copy_n(InputBlocks[0].Data(), PaddedLength(*this), OutputBlock);
    for (size_t j = 1; j < InputBlocks.size(); ++j)
        VectorOps.VecMul(OutputBlock, OutputBlock, InputBlocks[j].Data(), uint32_t(n));
}

void TDSPMultiMultiply::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        float product = 1.0f;
        for (const float* in : InputPtrs)
            product *= in[i];
        OutputBlock[i] = product;
    }
}

void TDSPMultiMultiply::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    float product = 1.0f;
    for (const float* in : InputPtrs)
        product *= in[i];
    OutputBlock[i] = product;
}

void TDSPMultiMultiply::ProcessThreeInputBlock()
{
    const auto n = uint32_t(RenderBlockLength());
    VectorOps.VecMul(OutputBlock, InputPtrs[0], InputPtrs[1], n);
    VectorOps.VecMul(OutputBlock, InputPtrs[2], OutputBlock, n);
}

void TDSPMultiMultiply::ProcessThreeInputSample()
{
    const int32_t i = CurrentSampleIndex;
    OutputBlock[i] = InputPtrs[0][i] * InputPtrs[1][i] * InputPtrs[2][i];
}
