/*
 * Checks the math nodes by values worked out by hand, by state carried from sample to sample, and
 * by agreement between the several ways a node can be run. Small factories build nodes behind
 * their common base, so one loop can drive many node types; Evaluate sets the operands, runs one
 * Process and reads OutputValue. Nodes with state get tests that feed a sequence to one instance,
 * and block runs are compared sample by sample with single-value runs. SampleRoutine works at the
 * global CurrentSampleIndex, so tests that step it set it before the call and put it back to 0 at
 * their end.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/math_nodes.h"
#include "support/node_builder.h"

namespace {

using MakeFn = std::function<std::unique_ptr<TDSPMathControlOneOperand>()>;

// The node type is captured in the function, not in an object: calling the result twice gives two
// separate nodes. Tests rely on this to start several copies from the same state.
template <class T> MakeFn Make()
{
    return [] { return std::unique_ptr<TDSPMathControlOneOperand>(dsp_test::MakeBuffered<T>()); };
}

// Stricter than ==: 0.0f and -0.0f differ here, while two NaNs with the same bits match.
bool SameBits(float A, float B) { return std::memcmp(&A, &B, sizeof A) == 0; }

// Runs one sample through SetOperand and Process. B reaches the node only if it derives from
// TDSPMathControlTwoOperands; for other nodes the cast gives null and B is ignored, which is why
// the table can put 0 there.
float Evaluate(TDSPMathControlOneOperand& Node, float A, float B)
{
    Node.SetOperand(A);
    if (auto* two = dynamic_cast<TDSPMathControlTwoOperands*>(&Node)) two->SetOperandB(B);
    Node.Process();
    return Node.OutputValue;
}

// One row of the value table. A Tolerance of exactly 0 asks for a bit-for-bit match, not for a
// near one.
struct ValueCase {
    const char* Name;
    MakeFn Node;
    float A, B, Expected, Tolerance;
};

TEST(MathNodes, ValuesOfEachMember)
{
    const float pi = 3.14159265f;
    // Some rows pin results that differ from the usual library functions. Wrap subtracts the
    // nearest integer with ties to even: 0.5 - 0 = 0.5, but 1.5 - 2 = -0.5. Floor 3 expects 2,
    // since 3 - 0.5 = 2.5 rounds to the even 2, and the negative rows follow the magnitude: floor
    // of -2.5 is -2 and ceil of -2.3 is -3. Sign gives -1 for 0. The parabolic and 4th to 8th
    // order sines take cycles, so 0.25 is the crest, while sine and cosine take radians.
    const ValueCase cases[] = {
        {"wrap 0.75", Make<TDSPWrap>(), 0.75f, 0, -0.25f, 0},
        {"wrap 0.5 rounds to even", Make<TDSPWrap>(), 0.5f, 0, 0.5f, 0},
        {"wrap 1.5", Make<TDSPWrap>(), 1.5f, 0, -0.5f, 0},
        {"floor -2.5", Make<TDSPFloor>(), -2.5f, 0, -2.0f, 0},
        {"floor 3 follows the shifted rounding", Make<TDSPFloor>(), 3.0f, 0, 2.0f, 0},
        {"ceil 2.3", Make<TDSPCeil>(), 2.3f, 0, 3.0f, 0},
        {"ceil -2.3", Make<TDSPCeil>(), -2.3f, 0, -3.0f, 0},
        {"round half to even", Make<TDSPRound>(), 2.5f, 0, 2.0f, 0},
        {"frac", Make<TDSPFrac>(), 2.25f, 0, 0.25f, 0},
        {"sign 0", Make<TDSPSign>(), 0.0f, 0, -1.0f, 0},
        {"sign positive", Make<TDSPSign>(), 1e-6f, 0, 1.0f, 0},
        {"parabolic 0.25", Make<TDSPParabolicSine>(), 0.25f, 0, 1.0f, 0},
        {"parabolic 0.125", Make<TDSPParabolicSine>(), 0.125f, 0, 0.75f, 0},
        {"4th 0.25", Make<TDSP4ThOrderSine>(), 0.25f, 0, 1.0f, 1e-3f},
        {"4th -0.25", Make<TDSP4ThOrderSine>(), -0.25f, 0, -1.0f, 1e-3f},
        {"4th 0.5", Make<TDSP4ThOrderSine>(), 0.5f, 0, 0.0f, 1e-6f},
        {"6th 0.25", Make<TDSP6ThOrderSine>(), 0.25f, 0, 1.0f, 1e-3f},
        {"6th -0.25", Make<TDSP6ThOrderSine>(), -0.25f, 0, -1.0f, 1e-3f},
        {"6th -0.5", Make<TDSP6ThOrderSine>(), -0.5f, 0, 0.0f, 1e-6f},
        {"8th 0.25", Make<TDSP8ThOrderSine>(), 0.25f, 0, 1.0f, 1e-3f},
        {"8th -0.25", Make<TDSP8ThOrderSine>(), -0.25f, 0, -1.0f, 1e-3f},
        {"8th 0", Make<TDSP8ThOrderSine>(), 0.0f, 0, 0.0f, 0},
        {"sine", Make<TDSPSine>(), pi / 2, 0, 1.0f, 1e-6f},
        {"cosine", Make<TDSPCosine>(), pi, 0, -1.0f, 1e-6f},
        {"tan", Make<TDSPTan>(), pi / 4, 0, 1.0f, 1e-6f},
        {"cotan", Make<TDSPCotan>(), pi / 4, 0, 1.0f, 1e-6f},
        {"cotan of 0 is guarded", Make<TDSPCotan>(), 0.0f, 0, 0.0f, 0},
        {"arctan", Make<TDSPArctan>(), 1.0f, 0, pi / 4, 1e-6f},
        {"sqrt", Make<TDSPSquareRoot>(), 4.0f, 0, 2.0f, 0},
        {"sqrt of -1 is 0", Make<TDSPSquareRoot>(), -1.0f, 0, 0.0f, 0},
        {"arcsine 1", Make<TDSPArcSine>(), 1.0f, 0, pi / 2, 1e-6f},
        {"arcsine 2 is 0", Make<TDSPArcSine>(), 2.0f, 0, 0.0f, 0},
        {"arccosine 0", Make<TDSPArcCosine>(), 0.0f, 0, pi / 2, 1e-6f},
        {"arccosine -2 is 0", Make<TDSPArcCosine>(), -2.0f, 0, 0.0f, 0},
        {"log2", Make<TDSPLog2>(), 8.0f, 0, 3.0f, 1e-6f},
        {"log2 of -1 is 0", Make<TDSPLog2>(), -1.0f, 0, 0.0f, 0},
        {"log10", Make<TDSPLog10>(), 100.0f, 0, 2.0f, 1e-6f},
        {"ln of 0 is 0", Make<TDSPLn>(), 0.0f, 0, 0.0f, 0},
        {"ln e", Make<TDSPLn>(), 2.7182817f, 0, 1.0f, 1e-6f},
        {"exp of -1", Make<TDSPExp>(), -1.0f, 0, 0.36787944f, 1e-6f},
        {"invert", Make<TDSPInvert>(), 2.5f, 0, -2.5f, 0},
        {"square", Make<TDSPSquare>(), -3.0f, 0, 9.0f, 0},
        {"abs", Make<TDSPAbs>(), -3.0f, 0, 3.0f, 0},
        {"cycle to rad", Make<TDSPCycleToRad>(), 1.0f, 0, 6.2831855f, 0},
        {"deg to rad", Make<TDSPDegToRad>(), 180.0f, 0, pi, 1e-5f},
        {"grad to rad", Make<TDSPGradToRad>(), 200.0f, 0, pi, 1e-5f},
        {"rad to cycle", Make<TDSPRadToCycle>(), pi, 0, 0.5f, 1e-6f},
        {"rad to deg", Make<TDSPRadToDeg>(), pi, 0, 180.0f, 1e-4f},
        {"rad to grad", Make<TDSPRadToGrad>(), pi, 0, 200.0f, 1e-4f},
        {"undenormalize 1e-40", Make<TDSPUnDenormalize>(), 1e-40f, 0, 0.0f, 0},
        {"undenormalize 1e-30 passes", Make<TDSPUnDenormalize>(), 1e-30f, 0, 1e-30f, 0},
        {"multiply", Make<TDSPMultiply2>(), 3.0f, -2.0f, -6.0f, 0},
        {"add", Make<TDSPAdd2>(), 3.0f, -2.0f, 1.0f, 0},
        {"subtract", Make<TDSPSubtract>(), 3.0f, -2.0f, 5.0f, 0},
        {"subtract2", Make<TDSPSubtract2>(), 3.0f, -2.0f, 5.0f, 0},
        {"divide", Make<TDSPDivide>(), 6.0f, 3.0f, 2.0f, 0},
        {"divide by 0 is 0", Make<TDSPDivide>(), 6.0f, 0.0f, 0.0f, 0},
        {"logN", Make<TDSPLogN>(), 8.0f, 2.0f, 3.0f, 1e-6f},
        {"logN base 1 is 0", Make<TDSPLogN>(), 8.0f, 1.0f, 0.0f, 0},
        {"logN base -2 is 0", Make<TDSPLogN>(), 8.0f, -2.0f, 0.0f, 0},
        {"logN of 0 is 0", Make<TDSPLogN>(), 0.0f, 2.0f, 0.0f, 0},
        {"power", Make<TDSPPower>(), 2.0f, 3.0f, 8.0f, 1e-3f},
        {"max", Make<TDSPMax>(), 1.0f, 2.0f, 2.0f, 0},
        {"min", Make<TDSPMin>(), 1.0f, 2.0f, 1.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new node for every row, so no state passes from one case to the next.
        auto node = c.Node();
        const float got = Evaluate(*node, c.A, c.B);
        // With the exact branch, a row that expects 0 also fails on -0.0f, so the guarded results
        // must be positive zeros.
        if (c.Tolerance == 0)
            EXPECT_TRUE(SameBits(got, c.Expected)) << got;
        else
            EXPECT_NEAR(got, c.Expected, c.Tolerance);
    }
}

// 0.0f and -0.0f compare equal, so the sign bit of the result is the one thing that tells which
// operand came back. Both orders are tried, and both nodes must return B.
TEST(MathNodes, EqualOperandsGiveOperandBForMinAndMax)
{
    for (const MakeFn& make : {Make<TDSPMin>(), Make<TDSPMax>()}) {
        auto node = make();
        EXPECT_TRUE(std::signbit(Evaluate(*node, 0.0f, -0.0f)));
        EXPECT_FALSE(std::signbit(Evaluate(*node, -0.0f, 0.0f)));
    }
}

// B is taken when A goes from 0 to a positive value and held otherwise. Step by step: A = 0 leaves
// the initial 0, the rise to 1 takes 6, staying at 1 and falling to 0 both keep 6, and the rise to
// 2 takes 9.
TEST(MathNodes, SampleAndHoldTakesBOnRisingEdges)
{
    auto node = dsp_test::MakeBuffered<TDSPSampleAndHold>();
    const float a[] = {0, 1, 1, 0, 2};
    const float b[] = {5, 6, 7, 8, 9};
    std::vector<float> out;
    for (int i = 0; i < 5; ++i) {
        node->OperandA = a[i];
        node->OperandB = b[i];
        node->Process();
        out.push_back(node->OutputValue);
    }
    EXPECT_EQ(out, (std::vector<float>{0, 6, 6, 6, 9}));
}

TEST(MathNodes, UnDenormalize2AlternatesItsOffset)
{
    auto node = dsp_test::MakeBuffered<TDSPUnDenormalize2>();
    // A zero input makes the output equal to the added offset itself, so its sign change between
    // two calls can be read directly.
    node->OperandA = 0.0f;
    node->Process();
    EXPECT_EQ(node->OutputValue, 1e-25f);
    node->Process();
    EXPECT_EQ(node->OutputValue, -1e-25f);
}

TEST(MathNodes, ClipperTestsTheLowerLimitFirst)
{
    // The last three rows have the limits crossed, low 1 and high 0, to fix the order of the
    // tests. For 0.5 the lower limit is met first and gives 1; testing the upper limit first would
    // give 0. The value 2 is not below 1, so it goes on to the upper limit and gives 0.
    struct Case {
        float S, Low, High, Expected;
    } cases[] = {{0.5f, 0, 1, 0.5f}, {-1, 0, 1, 0}, {2, 0, 1, 1}, {-1, 1, 0, 1}, {0.5f, 1, 0, 1}, {2, 1, 0, 0}};
    auto node = dsp_test::MakeBuffered<TDSPClipper>();
    for (const auto& c : cases) {
        node->InputValue = c.S;
        node->OperandA = c.Low;
        node->OperandB = c.High;
        node->Process();
        EXPECT_EQ(node->OutputValue, c.Expected) << c.S << " in " << c.Low << ".." << c.High;
    }
    // The block path reads its own three blocks and leaves them alone.
    std::fill_n(node->InputBlock, 64, 5.0f);
    // The fill setters write the operand blocks that ProcessBlock reads, so the input of 5 is
    // clipped to the upper limit of 2 in all 64 samples.
    node->SetOperandAndFill(-1.0f);
    node->SetOperandBAndFill(2.0f);
    node->ProcessBlock();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(node->OutputBlock[i], 2.0f);
    EXPECT_EQ(node->InputBlock[0], 5.0f);
    EXPECT_EQ(node->OperandBlockA[0], -1.0f);
}

// One cycle at 441 Hz lasts 100 samples at 44100 samples per second, so 350 samples hold three
// wraps. Only the distances between wraps are checked, which keeps the test independent of where
// in the cycle the first one falls.
TEST(MathNodes, PhaseAt441HzWrapsEvery100Samples)
{
    auto node = dsp_test::MakeBuffered<TDSPPhase>();
    node->SetOperand(441.0f);
    std::vector<int> wraps;
    float last = 0.0f;
    for (int i = 0; i < 350; ++i) {
        node->Process();
        // The phase rises steadily at a positive frequency, so a drop below the previous value
        // marks a wrap.
        if (node->OutputValue < last) wraps.push_back(i);
        last = node->OutputValue;
    }
    // Fatal on purpose: the next lines index wraps[0] to wraps[2] and would read past the end of a
    // shorter vector.
    ASSERT_EQ(wraps.size(), 3u);
    EXPECT_EQ(wraps[1] - wraps[0], 100);
    EXPECT_EQ(wraps[2] - wraps[1], 100);
    // A frequency of 0 holds the phase where it is.
    node->OperandA = 0.0f;
    node->Process();
    EXPECT_EQ(node->OutputValue, last);
}

// The per-value, own-block, input-block and one-sample paths of every member give the same
// samples, for stateful members too.
TEST(MathNodes, AllPathsAgree)
{
    // The table holds factories and not nodes, because every entry is built four times, once for
    // each path.
    const std::pair<const char*, MakeFn> nodes[] = {
        {"sqrt", Make<TDSPSquareRoot>()},
        {"sine", Make<TDSPSine>()},
        {"undenormalize", Make<TDSPUnDenormalize>()},
        {"undenormalize2", Make<TDSPUnDenormalize2>()},
        {"cosine", Make<TDSPCosine>()},
        {"wrap", Make<TDSPWrap>()},
        {"parabolic", Make<TDSPParabolicSine>()},
        {"4th", Make<TDSP4ThOrderSine>()},
        {"6th", Make<TDSP6ThOrderSine>()},
        {"8th", Make<TDSP8ThOrderSine>()},
        {"phase", Make<TDSPPhase>()},
        {"tan", Make<TDSPTan>()},
        {"cotan", Make<TDSPCotan>()},
        {"arctan", Make<TDSPArctan>()},
        {"round", Make<TDSPRound>()},
        {"floor", Make<TDSPFloor>()},
        {"frac", Make<TDSPFrac>()},
        {"ceil", Make<TDSPCeil>()},
        {"log2", Make<TDSPLog2>()},
        {"log10", Make<TDSPLog10>()},
        {"ln", Make<TDSPLn>()},
        {"exp", Make<TDSPExp>()},
        {"invert", Make<TDSPInvert>()},
        {"sign", Make<TDSPSign>()},
        {"cycle to rad", Make<TDSPCycleToRad>()},
        {"rad to grad", Make<TDSPRadToGrad>()},
        {"arccos", Make<TDSPArcCosine>()},
        {"arcsin", Make<TDSPArcSine>()},
        {"square", Make<TDSPSquare>()},
        {"abs", Make<TDSPAbs>()},
        {"multiply", Make<TDSPMultiply2>()},
        {"add", Make<TDSPAdd2>()},
        {"subtract", Make<TDSPSubtract>()},
        {"subtract2", Make<TDSPSubtract2>()},
        {"divide", Make<TDSPDivide>()},
        {"logN", Make<TDSPLogN>()},
        {"power", Make<TDSPPower>()},
        {"max", Make<TDSPMax>()},
        {"min", Make<TDSPMin>()},
        {"sample and hold", Make<TDSPSampleAndHold>()},
        {"fm", Make<TDSPFMOp>()},
        {"fm sine", Make<TDSPFMSineOp>()},
        {"fm 6th", Make<TDSPFMOp6thOrder>()},
    };
    // The fixed seed gives the same blocks on every run. The range of -2 to 2 also leaves the
    // domain of the arcsine, square root and logarithm nodes, so their out-of-range handling is
    // compared too.
    std::mt19937 gen(5);
    auto a = dsp_test::RandomBlock(gen, -2.0f, 2.0f);
    auto b = dsp_test::RandomBlock(gen, -2.0f, 2.0f);
    // Exact zeros and a divisor of 0 reach the guarded paths.
    a[3] = 0.0f;
    // Zero divisor for the divide node; the 1 two lines down in the same block is the logarithm
    // base that logN answers with 0.
    b[7] = 0.0f;
    b[9] = 1.0f;
    for (const auto& [name, make] : nodes) {
        SCOPED_TRACE(name);
        // Four nodes in the same starting state. Sharing one would let a stateful node, such as
        // the phase or sample and hold, carry its state from one path into the next.
        auto perValue = make(), ownBlock = make(), inputBlock = make(), oneSample = make();
        auto* two = dynamic_cast<TDSPMathControlTwoOperands*>(ownBlock.get());
        const int n = perValue->Info->BlockLength;
        // ProcessBlock reads the node's own operand blocks, so the data is copied in; BlockRoutine
        // and SampleRoutine below read through Inputs, which point straight into a and b.
        std::copy_n(a.data(), n, ownBlock->OperandBlockA);
        if (two) std::copy_n(b.data(), n, two->OperandBlockB);
        ownBlock->ProcessBlock();
        inputBlock->Inputs[0] = oneSample->Inputs[0] = a.data();
        inputBlock->Inputs[1] = oneSample->Inputs[1] = b.data();
        inputBlock->BlockRoutine();
        for (int i = 0; i < n; ++i) {
            // SampleRoutine takes its position from this global, and its result is then checked at
            // the same index of OutputBlock. It must be set before the call.
            CurrentSampleIndex = int16_t(i);
            oneSample->SampleRoutine();
            // OperandA is written directly and not through SetOperand, which restarts the phase of
            // TDSPFMOp, as OperandSetsRestartThePhase shows. Setting it that way for each sample
            // would keep such a node at its first sample.
            perValue->OperandA = a[size_t(i)];
            if (auto* p = dynamic_cast<TDSPMathControlTwoOperands*>(perValue.get())) p->OperandB = b[size_t(i)];
            perValue->Process();
            // Bits are compared so that equal NaNs pass and a differing sign of zero fails.
            // Stopping at the first mismatch matters for stateful nodes, where one wrong sample
            // can spoil the ones after it.
            ASSERT_TRUE(SameBits(perValue->OutputValue, ownBlock->OutputBlock[i])) << i;
            ASSERT_TRUE(SameBits(perValue->OutputValue, inputBlock->OutputBlock[i])) << i;
            ASSERT_TRUE(SameBits(perValue->OutputValue, oneSample->OutputBlock[i])) << i;
        }
    }
    CurrentSampleIndex = 0;
}

TEST(MathNodes, OperandSetsRestartThePhase)
{
    auto node = dsp_test::MakeBuffered<TDSPFMOp>();
    node->SetOperand(1000.0f);
    node->Process();
    const float first = node->OutputValue;
    node->Process();
    // The frequency is unchanged, yet the set must still restart the phase: the next sample has to
    // equal the first one, although two samples have been made since.
    node->SetOperand(1000.0f);
    node->Process();
    EXPECT_EQ(node->OutputValue, first);
}

// Runs two nodes of one type on the same three inputs, one through BlockRoutine and one through
// ProcessInputBuffer, and asks for equal floats, so both must combine the inputs with the same
// rounding.
template <class T> void ExpectThreeInputPathsAgree(const std::vector<std::vector<float>>& In)
{
    auto fast = dsp_test::MakeBuffered<T>();
    auto generic = dsp_test::MakeBuffered<T>();
    fast->SetInputCount(3);
    generic->SetInputCount(3);
    for (size_t j = 0; j < 3; ++j)
        fast->InputPtrs[j] = generic->InputPtrs[j] = In[j].data();
    fast->BlockRoutine();
    generic->ProcessInputBuffer();
    for (int i = 0; i < fast->Info->BlockLength; ++i) {
        ASSERT_EQ(fast->OutputBlock[i], generic->OutputBlock[i]) << i;
        CurrentSampleIndex = int16_t(i);
        // Clears the sample left by BlockRoutine. Without this, a SampleRoutine that wrote nothing
        // would still pass on the old value.
        fast->OutputBlock[i] = 0.0f;
        fast->SampleRoutine();
        ASSERT_EQ(fast->OutputBlock[i], generic->OutputBlock[i]) << i;
    }
    CurrentSampleIndex = 0;
}

TEST(MathNodes, ThreeInputFastPathEqualsTheGenericPath)
{
    std::mt19937 gen(9);
    std::vector<std::vector<float>> in;
    for (int j = 0; j < 3; ++j)
        in.push_back(dsp_test::RandomBlock(gen, -1.0f, 1.0f));
    ExpectThreeInputPathsAgree<TDSPMultiAdd>(in);
    ExpectThreeInputPathsAgree<TDSPMultiMultiply>(in);
}

TEST(MathNodes, FreshMultiOpsGiveTheirNeutralValues)
{
    auto sum = dsp_test::MakeBuffered<TDSPMultiAdd>();
    auto product = dsp_test::MakeBuffered<TDSPMultiMultiply>();
    // A count of 3 takes the fast path and 4 the generic one. No input pointers are set here, so
    // unconnected inputs must act as 0 in the sum and 1 in the product on both.
    for (int16_t n : {int16_t(3), int16_t(4)}) {
        sum->SetInputCount(n);
        product->SetInputCount(n);
        // Fills the output with a value that is not the expected one, so a BlockRoutine that left
        // the block untouched would be caught.
        std::fill_n(sum->OutputBlock, 64, 9.0f);
        sum->BlockRoutine();
        product->BlockRoutine();
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(sum->OutputBlock[i], 0.0f);
            ASSERT_EQ(product->OutputBlock[i], 1.0f);
        }
    }
    // With no inputs at all the result is still the neutral value: an empty sum is 0 and an empty
    // product is 1.
    sum->SetInputCount(0);
    product->SetInputCount(0);
    sum->Process();
    product->Process();
    EXPECT_EQ(sum->OutputValue, 0.0f);
    EXPECT_EQ(product->OutputValue, 1.0f);
    product->ProcessBlock();
    EXPECT_EQ(product->OutputBlock[0], 1.0f);
}

// Process reads Values while ProcessBlock reads InputBlocks. Both get 3 and -2, so each path must
// give 3 + -2 = 1 for the sum and 3 * -2 = -6 for the product.
TEST(MathNodes, MultiOpBlockPathsUseTheOwnInputBlocks)
{
    auto sum = dsp_test::MakeBuffered<TDSPMultiAdd>();
    auto product = dsp_test::MakeBuffered<TDSPMultiMultiply>();
    sum->SetInputCount(2);
    product->SetInputCount(2);
    // The casts to the shared base give the braced list a single element type, so one loop can
    // fill and run both nodes.
    for (auto* node : {static_cast<TDSPMultiOp*>(sum.get()), static_cast<TDSPMultiOp*>(product.get())}) {
        std::fill_n(node->InputBlocks[0].Data(), 64, 3.0f);
        std::fill_n(node->InputBlocks[1].Data(), 64, -2.0f);
        node->Values = {3.0f, -2.0f};
        node->ProcessBlock();
        node->Process();
    }
    // Index 63 is the last of the 64 filled samples, so a loop that ended early would show here.
    EXPECT_EQ(sum->OutputBlock[63], 1.0f);
    EXPECT_EQ(product->OutputBlock[63], -6.0f);
    EXPECT_EQ(sum->OutputValue, 1.0f);
    EXPECT_EQ(product->OutputValue, -6.0f);
}

} // namespace
