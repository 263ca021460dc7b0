/*
 * Turns one Compute function per node into the processing paths an engine needs. UnaryMath and
 * BinaryMath take the node class as a template argument and call its Compute on held operands
 * (Process), operand blocks (ProcessBlock), connected inputs (ProcessInputBuffer) or a single
 * index of those inputs (ProcessInputSample). Results go to OutputBlock and, for the latest
 * sample, to OutputValue, except that Process sets OutputValue alone. Some nodes carry state such
 * as Phase from one Compute call to the next, so samples must be computed once each and in time
 * order. Nodes with many inputs keep their own arrays of values, blocks and pointers instead.
 */
#pragma once

// The arithmetic, trigonometric and conversion engines of a design: one node per voice that
// computes a function of one operand (A) or two (A and B) for every sample.

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/dsp_control.h"
#include "dsp/owned_block.h"
#include "foundation/conversions.h"

class TDSPMathControl : public TDSPControl {
public:
    // Recalculating restarts an oscillator at phase 0; a subclass that overrides this decides for
    // itself what happens to Phase.
    void Recalculate() override { Phase = 0.0f; }
    void FuseChain(std::span<TDSPControl* const> Chain, int32_t& LastIndex, TDSPRoutine& Routine, bool BlockMode,
                   int32_t Unused) override;

    // Running phase carried between samples and blocks. Its unit belongs to the node that uses it:
    // nodes built on WrapHalf count cycles, TDSPFMSineOp wraps at two pi.
    float Phase = 0.0f;
};

class TDSPMathControlOneOperand : public TDSPMathControl {
public:
    void BuffersChanged() override;
    void SetOperand(float Value);
    void SetOperandAndFill(float Value);

    // ProcessBlock reads RenderBlockLength samples from here, so it must point to a block at least
    // that long before that path runs.
    float* OperandBlockA = nullptr;
    float OperandA = 0.0f;

protected:
    void FillOwnBlock(float* Block, float Value);
};

class TDSPMathControlTwoOperands : public TDSPMathControlOneOperand {
public:
    ~TDSPMathControlTwoOperands() override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void ClearBuffers() override;
    virtual void SetOperandB(float Value);
    void SetOperandBAndFill(float Value);

    // Read in step with OperandBlockA, sample by sample, so the same length rule holds for it.
    float* OperandBlockB = nullptr;
    float OperandB = 0.0f;

private:
    dsp::OwnedBlock FBlockB;
};

namespace dsp {

// Every processing path of a one-operand node from its Compute (A), without a virtual call
// per sample.
template <class Node, class Base = TDSPMathControlOneOperand> class UnaryMath : public Base {
public:
    // Uses the held operand and leaves OutputBlock untouched; a caller of this path reads only
    // OutputValue.
    void Process() override { this->OutputValue = Self().Compute(this->OperandA); }
    void ProcessBlock() override { Run(this->OperandBlockA); }
    void ProcessInputBuffer() override { Run(this->Inputs[0]); }
    void ProcessInputSample() override
    {
        // CurrentSampleIndex picks the same position in the input and the output, and it must lie
        // inside the current block.
        const int32_t i = CurrentSampleIndex;
        this->OutputValue = Self().Compute(this->Inputs[0][i]);
        this->OutputBlock[i] = this->OutputValue;
    }

private:
    // The cast is valid only because a node passes itself as the template argument, as in TDSPSine
    // : UnaryMath<TDSPSine>. Naming another class there would compile and then treat the object as
    // the wrong type.
    Node& Self() { return static_cast<Node&>(*this); }
    void Run(const float* A)
    {
        Node& self = Self();
        float* out = this->OutputBlock;
        const int32_t n = this->RenderBlockLength();
        // Ascending order matters to nodes with memory: TDSPPhase adds one step per call. Each
        // input sample is read before the result at its index is written, so A may be the output
        // block itself.
        for (int32_t i = 0; i < n; ++i)
            out[i] = self.Compute(A[i]);
        // An empty block has no last sample, so the test avoids reading out[-1] and OutputValue
        // keeps its earlier value.
        if (n > 0) this->OutputValue = out[n - 1];
    }
};

// The same for two operands, Compute (A, B).
template <class Node, class Base = TDSPMathControlTwoOperands> class BinaryMath : public Base {
public:
    void Process() override { this->OutputValue = Self().Compute(this->OperandA, this->OperandB); }
    void ProcessBlock() override { Run(this->OperandBlockA, this->OperandBlockB); }
    void ProcessInputBuffer() override { Run(this->Inputs[0], this->Inputs[1]); }
    void ProcessInputSample() override
    {
        const int32_t i = CurrentSampleIndex;
        this->OutputValue = Self().Compute(this->Inputs[0][i], this->Inputs[1][i]);
        this->OutputBlock[i] = this->OutputValue;
    }

protected:
    // Same rule as in UnaryMath: Node must be the class that derives from this base.
    Node& Self() { return static_cast<Node&>(*this); }
    void Run(const float* A, const float* B)
    {
        Node& self = Self();
        float* out = this->OutputBlock;
        const int32_t n = this->RenderBlockLength();
        // Compute is called exactly once per sample here, which the sample-and-hold and FM nodes
        // depend on to see each edge and phase step once.
        for (int32_t i = 0; i < n; ++i)
            out[i] = self.Compute(A[i], B[i]);
        if (n > 0) this->OutputValue = out[n - 1];
    }
};

// Sine-like polynomials of a phase in -0.5..0.5.
inline float ParabolicSine(float A) { return A * (8.0f - 16.0f * std::fabs(A)); }
inline float FourthOrderSine(float A)
{
    // The polynomial is built on the absolute value and multiplied by A, which makes it odd: a
    // negative phase gives the mirrored result. Inside the range the last two factors are both
    // negative and cancel, so the sign is that of A.
    const float b = std::fabs(A);
    return A * 68.5949f * (b + 0.232963f) * (b - 0.5f) * (b - 0.732963f);
}
inline float SixthOrderSine(float A)
{
    const float b = std::fabs(A);
    // The factor (0.5 - b) forces zero at both ends of the range; at A = 0.25 the product comes to
    // 1 within rounding.
    return A * 85.1666f * (0.5f - b) * (b * (b + 0.751057f) + 0.183172f) * (b * (b - 1.75106f) + 0.808701f);
}
inline float EighthOrderSine(float A)
{
    const float b = std::fabs(A);
    return A * 60.2522f * (b - 0.5f) * (b - 0.924933f) * (b + 0.424933f) * (b * (b + 1.05802f) + 0.436501f) *
           (b * (b - 2.05802f) + 1.21551f);
}
// Subtracts the nearest whole number of cycles, so 0.75 becomes -0.25 and 1.1 becomes 0.1. Unlike
// a single add or subtract of 1, it copes with steps of several cycles.
inline float WrapHalf(float A) { return A - float(RoundF(A)); }
// Advances a phase by Step cycles and returns it shifted by Mod radians, both wrapped.
inline float FMPhase(float& Phase, float Step, float Mod)
{
    // Only the unmodulated phase is stored, so Mod shifts this sample without piling up in later
    // ones. With Phase 0.4, Step 0.2 and Mod pi, Phase becomes -0.4 and the returned value is -0.4
    // + 0.5 = 0.1.
    Phase = WrapHalf(Step + Phase);
    return WrapHalf(Mod * kInvTwoPiF + Phase);
}

} // namespace dsp

// ---- one operand ----

// Roots and arc functions outside their domain give 0, like the other guarded nodes.
class TDSPSquareRoot : public dsp::UnaryMath<TDSPSquareRoot> {
public:
    // The test is written so that NaN fails it too and gives 0.
    float Compute(float A) { return A >= 0.0f ? std::sqrt(A) : 0.0f; }
};
class TDSPSine : public dsp::UnaryMath<TDSPSine> {
public:
    float Compute(float A) { return std::sin(A); }
};
class TDSPCosine : public dsp::UnaryMath<TDSPCosine> {
public:
    float Compute(float A) { return std::cos(A); }
};
class TDSPUnDenormalize : public dsp::UnaryMath<TDSPUnDenormalize> {
public:
    float Compute(float A)
    {
        // A is a local copy, so the flush never alters the input block.
        FlushDenormal(A);
        return A;
    }
};
class TDSPUnDenormalize2 : public dsp::UnaryMath<TDSPUnDenormalize2> {
public:
    float Compute(float A)
    {
        // Adds a tiny offset whose sign flips on each call, so it cancels over pairs of samples
        // instead of building up a constant shift. Silence leaves as plus or minus 1e-25, a normal
        // float, while a sample near 1 is unchanged by rounding.
        const float r = A + DenormalOffset;
        DenormalOffset = -DenormalOffset;
        return r;
    }
    float DenormalOffset = 1e-25f;
};
class TDSPWrap : public dsp::UnaryMath<TDSPWrap> {
public:
    float Compute(float A) { return dsp::WrapHalf(A); }
};
class TDSPParabolicSine : public dsp::UnaryMath<TDSPParabolicSine> {
public:
    float Compute(float A) { return dsp::ParabolicSine(A); }
};
class TDSP4ThOrderSine : public dsp::UnaryMath<TDSP4ThOrderSine> {
public:
    float Compute(float A) { return dsp::FourthOrderSine(A); }
};
class TDSP6ThOrderSine : public dsp::UnaryMath<TDSP6ThOrderSine> {
public:
    float Compute(float A) { return dsp::SixthOrderSine(A); }
};
class TDSP8ThOrderSine : public dsp::UnaryMath<TDSP8ThOrderSine> {
public:
    float Compute(float A) { return dsp::EighthOrderSine(A); }
};
// A frequency in Hz in, the running phase in cycles (-0.5..0.5) out.
class TDSPPhase : public dsp::UnaryMath<TDSPPhase> {
public:
    float Compute(float A)
    {
        // The phase advances before it is returned, so the first sample after a reset is already
        // one step on. At 48000 samples per second, 12000 Hz moves it 0.25 cycle per sample.
        Phase = dsp::WrapHalf(A * Info->InvSampleRate + Phase);
        return Phase;
    }
};
class TDSPTan : public dsp::UnaryMath<TDSPTan> {
public:
    float Compute(float A) { return TanF(A); }
};
class TDSPCotan : public dsp::UnaryMath<TDSPCotan> {
public:
    void Recalculate() override;
    // The zero test avoids dividing by tan(0). The work is done in double and narrowed at the end.
    float Compute(float A) { return A != 0.0f ? float(1.0 / std::tan(double(A))) : 0.0f; }
    bool OperandValid = false;
};
class TDSPArctan : public dsp::UnaryMath<TDSPArctan> {
public:
    // With the second argument fixed at 1 the two-argument form reduces to the plain arc tangent,
    // between -pi/2 and pi/2.
    float Compute(float A) { return ArcTan2F(A, 1.0f); }
};
class TDSPRound : public dsp::UnaryMath<TDSPRound> {
public:
    float Compute(float A) { return float(RoundF(A)); }
};
class TDSPFloor : public dsp::UnaryMath<TDSPFloor> {
public:
    float Compute(float A) { return float(TruncF(A)); }
};
class TDSPFrac : public dsp::UnaryMath<TDSPFrac> {
public:
    float Compute(float A) { return FracF(A); }
};
class TDSPCeil : public dsp::UnaryMath<TDSPCeil> {
public:
    float Compute(float A) { return float(RoundAwayF(A)); }
};

// Base of the nodes whose operand must be positive.
class TDSPOnlyPos1Op : public TDSPMathControlOneOperand {
public:
    void Recalculate() override;
    bool OperandValid = false;
};
class TDSPLog2 : public dsp::UnaryMath<TDSPLog2, TDSPOnlyPos1Op> {
public:
    // Zero, negative and NaN operands all give 0, which is also the result for A = 1, so the
    // output alone doesn't tell a rejected operand apart.
    float Compute(float A) { return A > 0.0f ? Log2F(A) : 0.0f; }
};
class TDSPLog10 : public dsp::UnaryMath<TDSPLog10, TDSPOnlyPos1Op> {
public:
    float Compute(float A) { return A > 0.0f ? Log10F(A) : 0.0f; }
};
class TDSPLn : public dsp::UnaryMath<TDSPLn, TDSPOnlyPos1Op> {
public:
    float Compute(float A) { return A > 0.0f ? float(std::log(double(A))) : 0.0f; }
};
class TDSPExp : public dsp::UnaryMath<TDSPExp, TDSPOnlyPos1Op> {
public:
    // Unlike the logarithms that share this base, Compute has no sign test: A = -1 gives about
    // 0.368.
    float Compute(float A) { return float(std::exp(double(A))); }
};

class TDSPInvert : public dsp::UnaryMath<TDSPInvert> {
public:
    float Compute(float A) { return -A; }
};
class TDSPSign : public dsp::UnaryMath<TDSPSign> {
public:
    float Compute(float A) { return float(SignSmallF(A)); }
};
class TDSPCycleToRad : public dsp::UnaryMath<TDSPCycleToRad> {
public:
    float Compute(float A) { return A * kTwoPiF; }
};
class TDSPDegToRad : public dsp::UnaryMath<TDSPDegToRad> {
public:
    // The factor is pi / 180, so 180 becomes about 3.14159.
    float Compute(float A) { return A * 0.017453292f; }
};
class TDSPGradToRad : public dsp::UnaryMath<TDSPGradToRad> {
public:
    // The factor is pi / 200, as a half turn has 200 grads; 100 becomes about 1.5708.
    float Compute(float A) { return A * 0.015707964f; }
};
class TDSPRadToCycle : public dsp::UnaryMath<TDSPRadToCycle> {
public:
    float Compute(float A) { return A * kInvTwoPiF; }
};
class TDSPRadToDeg : public dsp::UnaryMath<TDSPRadToDeg> {
public:
    float Compute(float A) { return A * 57.29578f; }
};
class TDSPRadToGrad : public dsp::UnaryMath<TDSPRadToGrad> {
public:
    float Compute(float A) { return A * 63.661976f; }
};
class TDSPArcCosine : public dsp::UnaryMath<TDSPArcCosine> {
public:
    float Compute(float A) { return A >= -1.0f && A <= 1.0f ? ArcCosF(A) : 0.0f; }
};
class TDSPArcSine : public dsp::UnaryMath<TDSPArcSine> {
public:
    // This rejects rather than clamps: 1 gives pi/2 but 1.0001 drops to 0, so an input that
    // overshoots slightly makes the output jump.
    float Compute(float A) { return A >= -1.0f && A <= 1.0f ? ArcSinF(A) : 0.0f; }
};
class TDSPSquare : public dsp::UnaryMath<TDSPSquare> {
public:
    float Compute(float A) { return A * A; }
};
class TDSPAbs : public dsp::UnaryMath<TDSPAbs> {
public:
    float Compute(float A) { return std::fabs(A); }
};

// ---- two operands ----

// The signal clamped to [A, B]; the lower limit is tested first.
class TDSPClipper : public TDSPMathControlTwoOperands {
public:
    ~TDSPClipper() override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void ClearBuffers() override;
    void Process() override { OutputValue = Clip(InputValue, OperandA, OperandB); }
    void ProcessBlock() override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    // With crossed limits the order of tests shows: for Low 1 and High 0, S = 0.5 gives 1 while S
    // = 2 gives 0. A NaN in S fails both tests and passes through.
    static float Clip(float S, float Low, float High) { return S < Low ? Low : (S > High ? High : S); }

private:
    void Run(const float* S, const float* Low, const float* High);
    dsp::OwnedBlock FBlockA;
};

class TDSPMultiply2 : public dsp::BinaryMath<TDSPMultiply2> {
public:
    TDSPMultiply2();
    float Compute(float A, float B) { return A * B; }
    // The two block paths are replaced here while Process and ProcessInputSample still go through
    // Compute, so a change to the formula has to be made in both places to keep the paths equal.
    void ProcessBlock() override;
    void ProcessInputBuffer() override;
};
class TDSPAdd2 : public dsp::BinaryMath<TDSPAdd2> {
public:
    float Compute(float A, float B) { return A + B; }
    void ProcessBlock() override;
    void ProcessInputBuffer() override;
};
class TDSPSubtract : public dsp::BinaryMath<TDSPSubtract> {
public:
    float Compute(float A, float B) { return A - B; }
    // Only the connected-input path is replaced; the other three still use Compute.
    void ProcessInputBuffer() override;
};
class TDSPSubtract2 : public dsp::BinaryMath<TDSPSubtract2> {
public:
    float Compute(float A, float B) { return A - B; }
    void ProcessInputBuffer() override;
};
class TDSPDivide : public dsp::BinaryMath<TDSPDivide> {
public:
    void Recalculate() override;
    // Only an exact zero (of either sign) is caught; a very small B still gives a very large
    // quotient.
    float Compute(float A, float B) { return B != 0.0f ? A / B : 0.0f; }
    bool OperandValid = false;
};

class TDSPOnlyPos2Op : public TDSPMathControlTwoOperands {
public:
    void Recalculate() override;
    bool OperandValid = false;
};
class TDSPLogN : public dsp::BinaryMath<TDSPLogN, TDSPOnlyPos2Op> {
public:
    // B is the base and goes first in the call. Base 1 is shut out because its logarithm is 0 and
    // would be the divisor; A = 8 with B = 2 gives 3.
    float Compute(float A, float B) { return A > 0.0f && B > 0.0f && B != 1.0f ? LogNF(B, A) : 0.0f; }
};

class TDSPPower : public dsp::BinaryMath<TDSPPower> {
public:
    float Compute(float A, float B) { return PowerFastF(A, B); }
};
class TDSPMax : public dsp::BinaryMath<TDSPMax> {
public:
    // A NaN in either operand makes the comparison false, so B is returned.
    float Compute(float A, float B) { return A > B ? A : B; }
};
class TDSPMin : public dsp::BinaryMath<TDSPMin> {
public:
    float Compute(float A, float B) { return A < B ? A : B; }
};
// A rising edge of A through zero samples B; the output holds otherwise.
class TDSPSampleAndHold : public dsp::BinaryMath<TDSPSampleAndHold> {
public:
    float Compute(float A, float B)
    {
        // OutputValue is the held value and is written here because the block loop updates it only
        // at the end. For A = -1, 0.5, 0.7, 0, 0.2 it takes B at 0.5 and again at 0.2.
        if (Armed && A > 0.0f) OutputValue = B;
        // Must follow the test above: set first, it would be false whenever A is positive and no
        // edge would be found.
        Armed = A <= 0.0f;
        return OutputValue;
    }
    // Starts true, so a first sample above zero counts as an edge.
    bool Armed = true;
};
// A frequency in Hz (A) and a phase modulation in radians (B).
class TDSPFMOp : public dsp::BinaryMath<TDSPFMOp> {
public:
    float Compute(float A, float B) { return dsp::ParabolicSine(dsp::FMPhase(Phase, A * Info->InvSampleRate, B)); }
};
class TDSPFMOp6thOrder : public dsp::BinaryMath<TDSPFMOp6thOrder> {
public:
    float Compute(float A, float B) { return dsp::SixthOrderSine(dsp::FMPhase(Phase, A * Info->InvSampleRate, B)); }
};
class TDSPFMSineOp : public dsp::BinaryMath<TDSPFMSineOp> {
public:
    float Compute(float A, float B)
    {
        // The sine is taken before the phase moves, so the first sample after a reset is sin(B);
        // FMPhase advances first.
        const float r = std::sin(Phase + B);
        Phase = A * Info->InvSampleRate + Phase;
        if (Phase > kTwoPiF) Phase -= kTwoPiF;
        return r;
    }
};

// ---- any number of inputs ----

class TDSPMultiOp : public TDSPControl {
public:
    ~TDSPMultiOp() override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    // Set-up only: allocates.
    virtual void SetInputCount(int16_t N);
    // Empty rather than pure, so a node without a special three-input path, such as TDSPMixer,
    // need not define one.
    virtual void ProcessThreeInputBlock() {}
    virtual void ProcessThreeInputSample() {}

    int16_t InputCount = 0;
    std::vector<float> Values;
    // Owned storage per input, indexed like Values and InputPtrs. An entry may hold no memory, so
    // test Data() before use, as TDSPMixer does.
    std::vector<dsp::OwnedBlock> InputBlocks;
    // Borrowed pointers to the samples of connected inputs; they free nothing and are read by
    // position within the current block.
    std::vector<const float*> InputPtrs;
};

class TDSPMultiAdd : public TDSPMultiOp {
public:
    void Process() override;
    void ProcessBlock() override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;
    void ProcessThreeInputBlock() override;
    void ProcessThreeInputSample() override;
};

class TDSPMultiMultiply : public TDSPMultiOp {
public:
    void SetInputCount(int16_t N) override;
    void Process() override;
    void ProcessBlock() override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;
    void ProcessThreeInputBlock() override;
    void ProcessThreeInputSample() override;
};
