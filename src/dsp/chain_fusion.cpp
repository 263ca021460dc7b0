#include "dsp/chain_fusion.h"

#include <algorithm>
#include <array>
#include <typeinfo>

#include "dsp/math_nodes.h"
#include "dsp/vector_ops.h"

namespace {

enum class Op : uint8_t { Other, Mul, Add, Sub, Abs, Round };

Op KindOf(const TDSPControl& Node)
{
    const std::type_info& t = typeid(Node);
    if (t == typeid(TDSPMultiply2)) return Op::Mul;
    if (t == typeid(TDSPAdd2)) return Op::Add;
    if (t == typeid(TDSPSubtract)) return Op::Sub;
    if (t == typeid(TDSPAbs)) return Op::Abs;
    if (t == typeid(TDSPRound)) return Op::Round;
    return Op::Other;
}

template <Op O> inline float Apply(const float* A, const float* B, int32_t i)
{
    if constexpr (O == Op::Mul) return A[i] * B[i];
    if constexpr (O == Op::Add) return A[i] + B[i];
    if constexpr (O == Op::Sub) return A[i] - B[i];
    if constexpr (O == Op::Abs) return std::fabs(A[i]);
    if constexpr (O == Op::Round) return float(RoundF(A[i]));
    return 0.0f;
}

// One sample across the members: a member that reads an earlier member's output sees the
// value just written for this sample.
template <Op... Ops> inline void MembersAt(TDSPControl& Self, int32_t i)
{
    const float* const* ops = Self.FusedOperands;
    float* const* outs = Self.FusedOutputs;
    int k = 0;
    ((outs[k][i] = Apply<Ops>(ops[2 * k], ops[2 * k + 1], i), ++k), ...);
}

// Each member only reads index i of its operands, so finishing one member's block before the
// next starts gives exactly the per-sample values, and lets each loop run vectorised.
template <Op O> inline void MemberBlock(const float* A, const float* B, float* Out, int32_t N)
{
    for (int32_t i = 0; i < N; ++i)
        Out[i] = Apply<O>(A, B, i);
}

template <Op... Ops> void FusedBlock(TDSPControl& Self)
{
    const int32_t n = Self.RenderBlockLength();
    const float* const* ops = Self.FusedOperands;
    float* const* outs = Self.FusedOutputs;
    int k = 0;
    ((MemberBlock<Ops>(ops[2 * k], ops[2 * k + 1], outs[k], n), ++k), ...);
}

template <Op... Ops> void FusedSample(TDSPControl& Self) { MembersAt<Ops...>(Self, CurrentSampleIndex); }

template <Op First, Op Second> void VectorPair(TDSPControl& Self)
{
    constexpr auto pick = [](Op o) { return o == Op::Add ? VectorOps.VecAdd : VectorOps.VecMul; };
    const auto n = uint32_t(Self.RenderBlockLength());
    const float* const* ops = Self.FusedOperands;
    pick(First)(Self.FusedOutputs[0], ops[0], ops[1], n);
    pick(Second)(Self.FusedOutputs[1], ops[2], ops[3], n);
}

void ScaleThenOffset(TDSPControl& Self)
{
    const float c0[2] = {Self.FusedControlOperands[0][0], Self.FusedControlOperands[0][0]};
    const float c1[2] = {Self.FusedControlOperands[1][0], Self.FusedControlOperands[1][0]};
    const auto n = uint32_t(Self.RenderBlockLength());
    VectorOps.VecScalePair(Self.FusedOutputs[0], Self.FusedSignalOperands[0], c0, n);
    VectorOps.VecOffsetPair(Self.FusedOutputs[1], Self.FusedSignalOperands[1], c1, n);
}

// The second member reads the first one's output through its signal operand, which nobody
// else reads: the first output is never stored. Each keeps the members' own order of
// operations, so the result is the one the members give one by one.
template <Op First, Op Second, bool ControlFirst> void ThroughControls(TDSPControl& Self)
{
    const float* s0 = Self.FusedSignalOperands[0];
    const float c0 = Self.FusedControlOperands[0][0];
    const float c1 = Self.FusedControlOperands[1][0];
    float* o1 = Self.FusedOutputs[1];
    const int32_t n = Self.RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        const float x = First == Op::Mul ? s0[i] * c0 : s0[i] + c0;
        if constexpr (Second == Op::Mul)
            o1[i] = x * c1;
        else if constexpr (Second == Op::Add)
            o1[i] = x + c1;
        else if constexpr (ControlFirst)
            o1[i] = c1 - x;
        else
            o1[i] = x - c1;
    }
}

using M = Op;
struct Numbered {
    TDSPRoutine::Code Code;
    int Number;
};

constexpr Numbered kRoutines[] = {
    {&VectorPair<M::Add, M::Add>, 1},
    {&VectorPair<M::Add, M::Mul>, 2},
    {&FusedBlock<M::Add, M::Mul, M::Add, M::Mul, M::Add, M::Mul>, 3},
    {&FusedBlock<M::Add, M::Sub>, 4},
    {&FusedBlock<M::Mul, M::Abs, M::Add, M::Mul, M::Abs>, 5},
    {&FusedBlock<M::Mul, M::Add, M::Mul, M::Add, M::Mul, M::Add, M::Mul, M::Add>, 6},
    {&FusedSample<M::Mul, M::Add, M::Sub, M::Mul, M::Add, M::Mul, M::Add>, 7},
    {&FusedBlock<M::Mul, M::Mul, M::Add, M::Mul, M::Add, M::Mul, M::Add, M::Mul>, 8},
    {&FusedSample<M::Add, M::Add>, 9},
    {&FusedSample<M::Add, M::Mul>, 10},
    {&FusedSample<M::Add, M::Round>, 11},
    {&FusedSample<M::Add, M::Round, M::Add>, 12},
    {&FusedSample<M::Add, M::Round, M::Sub>, 13},
    {&FusedSample<M::Add, M::Sub>, 14},
    {&FusedSample<M::Mul, M::Add>, 15},
    {&ScaleThenOffset, 16},
    {&ThroughControls<M::Mul, M::Add, false>, 17},
    {&ThroughControls<M::Mul, M::Mul, false>, 18},
    {&ThroughControls<M::Mul, M::Sub, false>, 19},
    {&ThroughControls<M::Mul, M::Sub, true>, 19},
    {&ThroughControls<M::Add, M::Add, false>, 20},
    {&ThroughControls<M::Add, M::Mul, false>, 21},
    {&ThroughControls<M::Add, M::Sub, false>, 22},
    {&ThroughControls<M::Add, M::Sub, true>, 22},
    {&FusedSample<M::Mul, M::Add, M::Mul>, 23},
    {&FusedSample<M::Mul, M::Mul>, 24},
    {&FusedSample<M::Mul, M::Mul, M::Add>, 25},
    {&FusedSample<M::Mul, M::Mul, M::Sub>, 26},
    {&FusedSample<M::Mul, M::Sub>, 27},
};

struct Fusion {
    TDSPRoutine::Code Code = nullptr;
    int Members = 0;
};

bool HasControl(const TDSPControl& Node) { return Node.Input0IsControl || Node.Input1IsControl; }

const float* SignalOperand(const TDSPControl& Node) { return Node.Input1IsControl ? Node.Inputs[0] : Node.Inputs[1]; }

bool Matches(std::span<TDSPControl* const> Chain, std::initializer_list<Op> Pattern)
{
    if (Chain.size() < Pattern.size() + 1) return false;
    size_t k = 1;
    for (const Op o : Pattern)
        if (KindOf(*Chain[k++]) != o) return false;
    return true;
}

template <Op First> Fusion ThroughControlsFor(Op Second, const TDSPControl& M1)
{
    const bool controlFirst = M1.Input0IsControl && !M1.Input1IsControl;
    switch (Second) {
    case Op::Add:
        return {&ThroughControls<First, Op::Add, false>, 2};
    case Op::Mul:
        return {&ThroughControls<First, Op::Mul, false>, 2};
    case Op::Sub:
        return {controlFirst ? &ThroughControls<First, Op::Sub, true> : &ThroughControls<First, Op::Sub, false>, 2};
    default:
        return {};
    }
}

Fusion Choose(std::span<TDSPControl* const> Chain, bool Block)
{
    if (Chain.size() < 2) return {};
    const TDSPControl& m0 = *Chain[0];
    const TDSPControl& m1 = *Chain[1];
    const Op first = KindOf(m0);
    const Op second = KindOf(m1);
    const bool reads = m1.Inputs[0] == m0.OutputBlock || m1.Inputs[1] == m0.OutputBlock;
    const bool controls = HasControl(m0) && HasControl(m1);
    // A first output reaching the second member through its control operand would be read
    // as one value per block: no rule that reads control operands fits then.
    const bool readsAsControl = reads && SignalOperand(m1) != m0.OutputBlock;
    const bool throughSignal = reads && !readsAsControl;

    if (first == Op::Mul) {
        if (throughSignal && controls && m0.OutputHasSingleReader && Block) {
            const Fusion f = ThroughControlsFor<Op::Mul>(second, m1);
            if (f.Code) return f;
        }
        if (!readsAsControl && controls && Block && second == Op::Add) return {&ScaleThenOffset, 2};
        if (Block && Matches(Chain, {M::Mul, M::Add, M::Mul, M::Add, M::Mul, M::Add, M::Mul}))
            return {&FusedBlock<M::Mul, M::Mul, M::Add, M::Mul, M::Add, M::Mul, M::Add, M::Mul>, 8};
        if (Block && Matches(Chain, {M::Add, M::Mul, M::Add, M::Mul, M::Add, M::Mul, M::Add}))
            return {&FusedBlock<M::Mul, M::Add, M::Mul, M::Add, M::Mul, M::Add, M::Mul, M::Add>, 8};
        if (!Block && Matches(Chain, {M::Add, M::Sub, M::Mul, M::Add, M::Mul, M::Add}))
            return {&FusedSample<M::Mul, M::Add, M::Sub, M::Mul, M::Add, M::Mul, M::Add>, 7};
        if (Block && Matches(Chain, {M::Abs, M::Add, M::Mul, M::Abs}))
            return {&FusedBlock<M::Mul, M::Abs, M::Add, M::Mul, M::Abs>, 5};
        if (Block) return {};
        if (Matches(Chain, {M::Mul, M::Add})) return {&FusedSample<M::Mul, M::Mul, M::Add>, 3};
        if (Matches(Chain, {M::Mul, M::Sub})) return {&FusedSample<M::Mul, M::Mul, M::Sub>, 3};
        if (Matches(Chain, {M::Add, M::Mul})) return {&FusedSample<M::Mul, M::Add, M::Mul>, 3};
        if (second == Op::Mul) return {&FusedSample<M::Mul, M::Mul>, 2};
        if (second == Op::Add) return {&FusedSample<M::Mul, M::Add>, 2};
        if (second == Op::Sub) return {&FusedSample<M::Mul, M::Sub>, 2};
        return {};
    }
    if (first == Op::Add) {
        if (throughSignal && controls && m0.OutputHasSingleReader && Block) {
            const Fusion f = ThroughControlsFor<Op::Add>(second, m1);
            if (f.Code) return f;
        }
        if (Block && Matches(Chain, {M::Mul, M::Add, M::Mul, M::Add, M::Mul}))
            return {&FusedBlock<M::Add, M::Mul, M::Add, M::Mul, M::Add, M::Mul>, 6};
        if (!Block && Matches(Chain, {M::Round, M::Add})) return {&FusedSample<M::Add, M::Round, M::Add>, 3};
        if (!Block && Matches(Chain, {M::Round, M::Sub})) return {&FusedSample<M::Add, M::Round, M::Sub>, 3};
        switch (second) {
        case Op::Mul:
            return {Block ? &VectorPair<M::Add, M::Mul> : &FusedSample<M::Add, M::Mul>, 2};
        case Op::Add:
            return {Block ? &VectorPair<M::Add, M::Add> : &FusedSample<M::Add, M::Add>, 2};
        case Op::Sub:
            return {Block ? &FusedBlock<M::Add, M::Sub> : &FusedSample<M::Add, M::Sub>, 2};
        case Op::Round:
            return Block ? Fusion{} : Fusion{&FusedSample<M::Add, M::Round>, 2};
        default:
            return {};
        }
    }
    return {};
}

} // namespace

int dsp::FusedRoutineNumber(TDSPRoutine::Code Code)
{
    for (const auto& r : kRoutines)
        if (r.Code == Code) return r.Number;
    return 0;
}

void TDSPMathControl::FuseChain(std::span<TDSPControl* const> Chain, int32_t& LastIndex, TDSPRoutine& Routine,
                                bool BlockMode, int32_t /*Unused*/)
{
    LastIndex = -1;
    const Fusion f = Choose(Chain, BlockMode);
    if (!f.Code) return;
    for (int k = 0; k < f.Members; ++k) {
        const TDSPControl& m = *Chain[size_t(k)];
        FusedOperands[2 * k] = m.Inputs[0];
        FusedOperands[2 * k + 1] = m.Inputs[1];
        FusedOutputs[k] = m.OutputBlock;
    }
    for (int k = 0; k < std::min(f.Members, 6); ++k) {
        const TDSPControl& m = *Chain[size_t(k)];
        if (m.Input0IsControl) {
            FusedControlOperands[k] = m.Inputs[0];
            FusedSignalOperands[k] = m.Inputs[1];
        }
        if (m.Input1IsControl) {
            FusedControlOperands[k] = m.Inputs[1];
            FusedSignalOperands[k] = m.Inputs[0];
        }
    }
    LastIndex = f.Members - 1;
    Routine = {f.Code, this};
}
