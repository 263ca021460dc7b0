/*
 * Runs math modules between sources and an output channel and compares the engine's result with
 * expected numbers, including NaN and infinity. A case names a numeric type; KindOf finds its row
 * in kKinds, whose Evaluate builds, compiles and renders a fresh design for that module class.
 * Sources are either pushed constants or live ones computed in the audio path, so both paths of a
 * module are covered. Further tests compare smooth functions with numpy, change input counts and
 * read constants from old files. Inputs are connected before Compile, and Compile comes before
 * Render.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "spmodules/math_modules.h"
#include "spmodules/voice_modules.h"
#include "support/test_design.h"
#include "support/live_value.h"
#include "support/test_modules.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

using namespace spm_test;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// NaN equals nothing, itself included, and the difference of two equal infinities is NaN, so both
// need their own check; comparing infinities directly also tests the sign. The tolerance of 5e-5
// is absolute and does not grow with the value.
void ExpectSame(float Want, float Got, const std::string& What)
{
    if (std::isnan(Want))
        EXPECT_TRUE(std::isnan(Got)) << What << " gave " << Got;
    else if (std::isinf(Want))
        EXPECT_EQ(Want, Got) << What;
    else
        EXPECT_NEAR(Want, Got, 5e-5f) << What;
}

// One row of a test: Type selects the module, X and Y feed its first and second input, Out is the
// expected result. For modules with one input Y is not connected.
struct Expect {
    int32_t Type;
    float X;
    float Y;
    float Out;
};

// The module between two sources and an output channel; Live picks sources computed in the
// audio path, otherwise constants push their values.
template <class T> float EvaluateAs(const Expect& C, bool Live)
{
    TestDesign d(44100, 8);
    auto& m = d.Add<T>();
    TSPBAse* x = Live ? static_cast<TSPBAse*>(&d.Add<LiveValue>(C.X)) : &d.Add<Constant>(C.X);
    TSPBAse* y = Live ? static_cast<TSPBAse*>(&d.Add<LiveValue>(C.Y)) : &d.Add<Constant>(C.Y);
    auto& out = d.Add<TOutPutChannelSum>();
    m.ConnectInput(0, 0, x);
    if (m.Inputs.size() > 1) m.ConnectInput(1, 0, y);
    out.ConnectInput(0, 0, &m);
    d.Compile();
    // Confirms that the module took its mode from the sources, since the return below picks the
    // result by the requested mode.
    EXPECT_EQ(m.Live, Live) << m.Name;
    d.Render();
    // The module's own result: the output channel keeps NaN and infinities out of the mix.
    const TDSPControl& e = *m.Engines[0];
    // A live engine fills a block, of which the first sample is taken; a pushed one keeps a single
    // value.
    return Live ? e.OutputBlock[0] : e.OutputValue;
}

template <class T> std::unique_ptr<TSPBAse> Make() { return std::make_unique<T>(); }

// Gives template functions of different module classes one plain signature, so a test can pick the
// class at run time by number. The bool of Evaluate is the Live of EvaluateAs.
struct Kind {
    int32_t Type;
    const char* Class;
    std::unique_ptr<TSPBAse> (*Create)();
    float (*Evaluate)(const Expect&, bool);
};

// Number, name and class must agree within a row, because KindOf searches by the number and the
// name goes into failure messages. A repeated number would hide the later row, as the first match
// wins.
const Kind kKinds[] = {
    {127, "TSPAdd2", &Make<TSPAdd2>, &EvaluateAs<TSPAdd2>},
    {169, "TSPSubtract2", &Make<TSPSubtract2>, &EvaluateAs<TSPSubtract2>},
    {32, "TSPSubtract", &Make<TSPSubtract>, &EvaluateAs<TSPSubtract>},
    {27, "TSPMultiply2", &Make<TSPMultiply2>, &EvaluateAs<TSPMultiply2>},
    {31, "TSPDivide", &Make<TSPDivide>, &EvaluateAs<TSPDivide>},
    {112, "TSPMin", &Make<TSPMin>, &EvaluateAs<TSPMin>},
    {113, "TSPMax", &Make<TSPMax>, &EvaluateAs<TSPMax>},
    {38, "TSPPower", &Make<TSPPower>, &EvaluateAs<TSPPower>},
    {131, "TSPLogN", &Make<TSPLogN>, &EvaluateAs<TSPLogN>},
    {120, "TSPFMop", &Make<TSPFMop>, &EvaluateAs<TSPFMop>},
    {162, "TSPFMSineop", &Make<TSPFMSineop>, &EvaluateAs<TSPFMSineop>},
    {121, "TSPFMop6ThOrder", &Make<TSPFMop6ThOrder>, &EvaluateAs<TSPFMop6ThOrder>},
    {148, "TSPSampleAndHold", &Make<TSPSampleAndHold>, &EvaluateAs<TSPSampleAndHold>},
    {39, "TSPSquareRoot", &Make<TSPSquareRoot>, &EvaluateAs<TSPSquareRoot>},
    {40, "TSPSquare", &Make<TSPSquare>, &EvaluateAs<TSPSquare>},
    {46, "TSPAbs", &Make<TSPAbs>, &EvaluateAs<TSPAbs>},
    {49, "TSPSign", &Make<TSPSign>, &EvaluateAs<TSPSign>},
    {97, "TSPInvert", &Make<TSPInvert>, &EvaluateAs<TSPInvert>},
    {41, "TSPFloor", &Make<TSPFloor>, &EvaluateAs<TSPFloor>},
    {42, "TSPCeil", &Make<TSPCeil>, &EvaluateAs<TSPCeil>},
    {43, "TSPRound", &Make<TSPRound>, &EvaluateAs<TSPRound>},
    {132, "TSPFrac", &Make<TSPFrac>, &EvaluateAs<TSPFrac>},
    {114, "TSPWrap", &Make<TSPWrap>, &EvaluateAs<TSPWrap>},
    {33, "TSPSine", &Make<TSPSine>, &EvaluateAs<TSPSine>},
    {34, "TSPCosine", &Make<TSPCosine>, &EvaluateAs<TSPCosine>},
    {36, "TSPTan", &Make<TSPTan>, &EvaluateAs<TSPTan>},
    {37, "TSPCotan", &Make<TSPCotan>, &EvaluateAs<TSPCotan>},
    {35, "TSPArctan", &Make<TSPArctan>, &EvaluateAs<TSPArctan>},
    {44, "TSPArcSine", &Make<TSPArcSine>, &EvaluateAs<TSPArcSine>},
    {45, "TSPArcCos", &Make<TSPArcCos>, &EvaluateAs<TSPArcCos>},
    {47, "TSPLog2", &Make<TSPLog2>, &EvaluateAs<TSPLog2>},
    {48, "TSPLog10", &Make<TSPLog10>, &EvaluateAs<TSPLog10>},
    {130, "TSPLn", &Make<TSPLn>, &EvaluateAs<TSPLn>},
    {129, "TSPExp", &Make<TSPExp>, &EvaluateAs<TSPExp>},
    {115, "TSPPhase", &Make<TSPPhase>, &EvaluateAs<TSPPhase>},
    {116, "TSPParabolicSine", &Make<TSPParabolicSine>, &EvaluateAs<TSPParabolicSine>},
    {117, "TSP4ThOrderSine", &Make<TSP4ThOrderSine>, &EvaluateAs<TSP4ThOrderSine>},
    {118, "TSP6ThOrderSine", &Make<TSP6ThOrderSine>, &EvaluateAs<TSP6ThOrderSine>},
    {119, "TSP8ThOrderSine", &Make<TSP8ThOrderSine>, &EvaluateAs<TSP8ThOrderSine>},
    {133, "TSPCycleToRad", &Make<TSPCycleToRad>, &EvaluateAs<TSPCycleToRad>},
    {134, "TSPDegToRad", &Make<TSPDegToRad>, &EvaluateAs<TSPDegToRad>},
    {135, "TSPGradToRad", &Make<TSPGradToRad>, &EvaluateAs<TSPGradToRad>},
    {136, "TSPRadToCycle", &Make<TSPRadToCycle>, &EvaluateAs<TSPRadToCycle>},
    {137, "TSPRadToDeg", &Make<TSPRadToDeg>, &EvaluateAs<TSPRadToDeg>},
    {138, "TSPRadToGrad", &Make<TSPRadToGrad>, &EvaluateAs<TSPRadToGrad>},
    {139, "TSPUnDenormalize", &Make<TSPUnDenormalize>, &EvaluateAs<TSPUnDenormalize>},
    {140, "TSPUnDenormalize2", &Make<TSPUnDenormalize2>, &EvaluateAs<TSPUnDenormalize2>},
    {30, "TSPMultiAdd", &Make<TSPMultiAdd>, &EvaluateAs<TSPMultiAdd>},
    {128, "TSPMultiMultiply", &Make<TSPMultiMultiply>, &EvaluateAs<TSPMultiMultiply>},
    {28, "TSPConstant", &Make<TSPConstant>, &EvaluateAs<TSPConstant>},
};

const Kind& KindOf(int32_t Type)
{
    for (const Kind& k : kKinds)
        if (k.Type == Type) return k;
    // Marks the test as failed but still returns a valid row, so the caller has something to
    // evaluate and the remaining cases run.
    ADD_FAILURE() << "no kind " << Type;
    return kKinds[0];
}

// The rounding rows set these rules: type 41 cuts toward zero (-3.7 gives -3), 42 moves away from
// zero (-3.2 gives -4), 43 sends halves to the even neighbour (2.5 gives 2, 3.5 gives 4), and 41
// and 43 yield -2147483648 for inputs beyond the 32-bit integer range. Type 49 has no zero result:
// 0 gives -1.
TEST(MathModules, EveryFunctionAndItsEdgesPushedAndLive)
{
    // Division by either zero gives 0. For type 38 an exponent of 0 gives 1 even for the bases 0
    // and -5, while -2 to the power 2 is NaN. Type 131 acts as ln X / ln Y: base 1 divides by 0,
    // so 2 gives infinity, 0.5 minus infinity and 1 NaN, yet the bases 0 and -2 give 0. Type 130
    // returns 0 for 0 and -1, where 47 and 48 return minus infinity and NaN. Type 114 takes 1.5 to
    // -0.5.
    const Expect cases[] = {
        {127, 2.0f, 3.5f, 5.5f},
        {169, 2.0f, 3.5f, -1.5f},
        {32, 2.0f, 3.5f, -1.5f},
        {27, 2.0f, 3.5f, 7.0f},
        {31, 3.0f, 2.0f, 1.5f},
        {31, 3.0f, -0.0f, 0.0f},
        {31, 0.0f, 0.0f, 0.0f},
        {112, 2.0f, 2.0f, 2.0f},
        {112, 1.0f, 2.0f, 1.0f},
        {113, 1.0f, 2.0f, 2.0f},
        {113, 3.0f, 2.0f, 3.0f},
        {38, 0.0f, 0.0f, 1.0f},
        {38, -2.0f, 2.0f, kNaN},
        {38, 0.0f, 3.0f, 0.0f},
        {38, 0.0f, -1.0f, kInf},
        {38, 2.0f, 3.0f, 8.0f},
        {38, -5.0f, 0.0f, 1.0f},
        {131, 8.0f, 2.0f, 3.0f},
        {131, 2.0f, 1.0f, kInf},
        {131, 0.5f, 1.0f, -kInf},
        {131, 1.0f, 1.0f, kNaN},
        {131, 8.0f, 0.0f, 0.0f},
        {131, 8.0f, -2.0f, 0.0f},
        {39, 2.25f, 0, 1.5f},
        {39, -1.0f, 0, kNaN},
        {40, -3.0f, 0, 9.0f},
        {46, -2.0f, 0, 2.0f},
        {49, 0.0f, 0, -1.0f},
        {49, 0.1f, 0, 1.0f},
        {49, -0.1f, 0, -1.0f},
        {97, 2.0f, 0, -2.0f},
        {41, 3.7f, 0, 3.0f},
        {41, -3.7f, 0, -3.0f},
        {41, 3.0f, 0, 3.0f},
        {41, -1.2f, 0, -1.0f},
        {41, 3e9f, 0, -2147483648.0f},
        {42, 3.2f, 0, 4.0f},
        {42, -3.2f, 0, -4.0f},
        {42, 3.0f, 0, 3.0f},
        {42, -1.2f, 0, -2.0f},
        {43, 2.5f, 0, 2.0f},
        {43, -2.5f, 0, -2.0f},
        {43, 3.5f, 0, 4.0f},
        {43, -5e9f, 0, -2147483648.0f},
        {132, 3.25f, 0, 0.25f},
        {132, -3.25f, 0, -0.25f},
        {132, 5.0f, 0, 0.0f},
        {114, 0.5f, 0, 0.5f},
        {114, 1.5f, 0, -0.5f},
        {114, 0.25f, 0, 0.25f},
        {33, 1.0f, 0, std::sin(1.0f)},
        {34, 1.0f, 0, std::cos(1.0f)},
        {36, 1.0f, 0, std::tan(1.0f)},
        {37, 0.0f, 0, 0.0f},
        {37, 1.0f, 0, 1.0f / std::tan(1.0f)},
        {35, 1.0f, 0, 0.78539816f},
        {44, 0.5f, 0, 0.52359878f},
        {44, 1.0f, 0, 1.5707963f},
        {44, 1.5f, 0, kNaN},
        {45, 0.5f, 0, 1.0471976f},
        {45, -1.0f, 0, 3.1415927f},
        {45, -1.5f, 0, kNaN},
        {47, 8.0f, 0, 3.0f},
        {47, 0.0f, 0, -kInf},
        {47, -1.0f, 0, kNaN},
        {48, 100.0f, 0, 2.0f},
        {48, 0.0f, 0, -kInf},
        {48, -1.0f, 0, kNaN},
        {130, 1.0f, 0, 0.0f},
        {130, 0.0f, 0, 0.0f},
        {130, -1.0f, 0, 0.0f},
        {130, 2.7182817f, 0, 1.0f},
        {129, -1.0f, 0, 0.36787944f},
        {129, 0.0f, 0, 1.0f},
        {116, 0.25f, 0, 1.0f},
        {116, -0.25f, 0, -1.0f},
        {117, 0.25f, 0, 1.0f},
        {117, -0.25f, 0, -1.0f},
        {117, 0.0f, 0, 0.0f},
        {117, 0.5f, 0, 0.0f},
        {117, -0.5f, 0, 0.0f},
        {118, 0.25f, 0, 1.0f},
        {118, -0.25f, 0, -1.0f},
        {118, 0.5f, 0, 0.0f},
        {118, -0.5f, 0, 0.0f},
        {119, 0.25f, 0, 1.0f},
        {119, -0.25f, 0, -1.0f},
        {119, 0.5f, 0, 0.0f},
        {119, 0.0f, 0, 0.0f},
        {133, 1.0f, 0, 6.2831855f},
        {134, 180.0f, 0, 3.1415927f},
        {135, 200.0f, 0, 3.1415927f},
        {136, 3.1415927f, 0, 0.5f},
        {137, 3.1415927f, 0, 180.0f},
        {138, 3.1415927f, 0, 200.0f},
        {139, 1e-40f, 0, 0.0f},
        {139, 0.5f, 0, 0.5f},
        {140, 0.0f, 0, 1e-25f},
        {148, 1.0f, 7.0f, 7.0f},
        {148, -1.0f, 7.0f, 0.0f},
    };
    for (const Expect& c : cases) {
        const std::string what =
            std::string(KindOf(c.Type).Class) + "(" + std::to_string(c.X) + ", " + std::to_string(c.Y) + ")";
        // Sample and hold depends on which constant pushes first; its rise is checked live.
        if (c.Type != 148) ExpectSame(c.Out, KindOf(c.Type).Evaluate(c, false), what + " pushed");
        // For type 148 this is its one check: X = 1 lets Y through and gives 7, while X = -1
        // leaves 0.
        ExpectSame(c.Out, KindOf(c.Type).Evaluate(c, true), what + " live");
    }
}

// The smooth functions against numpy's float32 ones on random inputs of their domains.
TEST(MathModules, SmoothFunctionsMatchNumpyFloat32)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    struct Fn {
        int32_t Type;
        const char* Numpy;
        float Low;
        float High;
    };
    // The ranges stay inside each function's domain: 1.4 lies below pi/2, about 1.571, where tan
    // has its pole, and the logarithms start at 1e-6 rather than 0.
    const Fn fns[] = {
        {33, "sin", -6.0f, 6.0f},   {34, "cos", -6.0f, 6.0f},  {36, "tan", -1.4f, 1.4f},    {35, "arctan", -50.f, 50.f},
        {44, "arcsin", -1.f, 1.f},  {45, "arccos", -1.f, 1.f}, {39, "sqrt", 0.0f, 1000.0f}, {47, "log2", 1e-6f, 1e6f},
        {48, "log10", 1e-6f, 1e6f}, {130, "log", 1e-6f, 1e6f}, {129, "exp", -20.0f, 20.0f},
    };
    std::mt19937 rng(7);
    std::ostringstream script;
    // Nine significant digits are enough to restore a float exactly, so numpy works on the very
    // inputs the module got.
    script.precision(9);
    script << "import numpy as np\n";
    std::vector<std::vector<float>> got;
    // Builds one script for all functions, so that python starts once. Each function adds one
    // printed line, and the order of fns is what later pairs line k with got[k].
    for (const Fn& f : fns) {
        std::uniform_real_distribution<float> dist(f.Low, f.High);
        std::vector<float> xs(40), ys;
        for (float& x : xs)
            x = dist(rng);
        for (float x : xs)
            ys.push_back(KindOf(f.Type).Evaluate({f.Type, x, 0.0f, 0.0f}, true));
        got.push_back(ys);
        script << "x=np.array([";
        for (float x : xs)
            script << x << ",";
        script << "],dtype=np.float32)\nprint(' '.join(repr(float(v)) for v in np." << f.Numpy << "(x)))\n";
    }
    std::string out;
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script.str()}, &out), 0) << out;
    std::istringstream lines(out);
    for (size_t k = 0; k < std::size(fns); ++k) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << fns[k].Numpy;
        std::istringstream values(line);
        for (float g : got[k]) {
            double want = 0.0;
            values >> want;
            // Up to 1 the tolerance is 4e-7 absolute, above that it is relative: exp(20), about
            // 4.85e8, may be off by about 194, roughly six float steps of 32.
            EXPECT_NEAR(g, want, 4e-7 * std::max(1.0, std::fabs(want))) << fns[k].Numpy;
        }
    }
}

// The engines of a multi-input module read what its ports are connected to.
struct MultiDesign {
    // PropertiesChanged is what brings the ports to the new InputCount, so it has to run before a
    // test connects them.
    template <class T> T& Make(int16_t Inputs)
    {
        auto& m = d.Add<T>();
        m.InputCount = Inputs;
        m.PropertiesChanged();
        return m;
    }
    // Call this after the module's inputs are wired: it adds the connection to the output,
    // compiles and renders once. The result is the first sample of the output's stereo block.
    float Run(TSPBAse& M)
    {
        out.ConnectInput(0, 0, &M);
        d.Compile();
        d.Render();
        return out.StereoBlock()[0];
    }
    // Must stay the first member: members are initialised in order of declaration, and the
    // references below come from d.Add.
    TestDesign d{44100, 8};
    LiveValue& two = d.Add<LiveValue>(2.0f);
    LiveValue& three = d.Add<LiveValue>(3.0f);
    TOutPutChannelSum& out = d.Add<TOutPutChannelSum>();
};

TEST(MathModules, InputCountAddsAndRemovesInputs)
{
    MultiDesign m;
    auto& add = m.Make<TSPMultiAdd>(2);
    add.ConnectInput(0, 0, &m.two);
    add.ConnectInput(1, 0, &m.three);
    // Growing from 2 to 5 keeps the existing ports and their connections, which are counted below.
    // Labels start at 1, so index 4 is X5.
    add.InputCount = 5;
    add.PropertiesChanged();
    ASSERT_EQ(add.Inputs.size(), 5u);
    EXPECT_EQ(add.Input(4).Label, "X5");
    EXPECT_EQ(add.Input(2).Description, "Input for a signal . Disconnected inputs are counted as zero .");
    EXPECT_EQ(add.Input(2).Minimum, -32.0f);
    EXPECT_EQ(add.Input(0).Connections.size(), 1u);
    EXPECT_EQ(add.Input(1).Connections.size(), 1u);
    // Shrinking has to undo the connection at both ends; the source would otherwise still list an
    // input that is gone. With just the 2 left connected, the sum is 2.
    add.InputCount = 1;
    add.PropertiesChanged();
    ASSERT_EQ(add.Inputs.size(), 1u);
    EXPECT_EQ(add.Input(0).Label, "X1");
    EXPECT_TRUE(m.three.Output(0).Connections.empty()) << "the removed input's connection is gone";
    EXPECT_EQ(m.Run(add), 2.0f);
}

TEST(MathModules, SumAndProductOfConnectedInputs)
{
    struct Case {
        bool Product;
        int16_t Inputs;
        float Want;
    };
    // An unconnected input adds 0 and multiplies by 1.
    for (const Case c : {Case{false, 3, 5.0f}, Case{true, 3, 6.0f}, Case{false, 4, 5.0f}, Case{true, 2, 6.0f}}) {
        MultiDesign m;
        TSPMultiOp& op = c.Product ? static_cast<TSPMultiOp&>(m.Make<TSPMultiMultiply>(c.Inputs))
                                   : static_cast<TSPMultiOp&>(m.Make<TSPMultiAdd>(c.Inputs));
        op.ConnectInput(0, 0, &m.two);
        // Using the last port leaves the ones between open: with three inputs the sum is 2 + 0 + 3
        // = 5 and the product 2 * 1 * 3 = 6.
        op.ConnectInput(int16_t(c.Inputs - 1), 0, &m.three);
        EXPECT_EQ(m.Run(op), c.Want) << op.Name << " " << c.Inputs;
    }
}

TEST(MathModules, ConstantTextsBecomeTheValueOnEveryVoice)
{
    // The first pair sets the element type that the plain braces after it use. "abc" counts as 0,
    // and blanks around a number are ignored.
    for (const auto& [text, want] : {std::pair{"abc", 0.0f}, {"2.5", 2.5f}, {" 2.5 ", 2.5f}, {"", 0.0f}}) {
        TestDesign d(44100, 8);
        d.VoiceCount = 4;
        auto& c = d.Add<TSPConstant>();
        auto& sq = d.Add<TSPSquare>();
        auto& out = d.Add<TOutPutChannelSum>();
        sq.ConnectInput(0, 0, &c);
        out.ConnectInput(0, 0, &sq);
        c.ValueText = text;
        c.PropertiesChanged();
        d.Compile();
        // No Render follows, so after this update the square's engine of each of the four voices
        // must already hold its result, 6.25 for 2.5.
        c.NonCriticalUpdate();
        for (int16_t v = 0; v < 4; ++v)
            EXPECT_EQ(sq.Engines[size_t(v)]->OutputValue, want * want) << text << " voice " << v;
    }
}

TEST(MathModules, ConstantFilesKeepValueAndText)
{
    struct Case {
        const char* Version;
        bool Text;
        float Want;
        const char* WantText;
    };
    for (const Case c :
         {Case{"1.65", false, 2.5f, "2.5"}, Case{"1.72", true, 0.0f, "x1"}, Case{"1.60", false, 1.0f, "1"}}) {
        // The rows for 1.60 and 1.65 store a float, from which the text is made; 1.72 stores the
        // text, so "x1" survives as text although its value is 0.
        TMemoryStream s;
        if (c.Text)
            WriteShortStr(s, c.WantText);
        else
            WriteFloat(s, c.Want);
        s.Seek(0, soBeginning);
        TSPConstant k;
        k.ReadDataFromStream(s, c.Version);
        EXPECT_EQ(k.Value, c.Want) << c.Version;
        EXPECT_EQ(k.ValueText, c.WantText) << c.Version;
    }
    TSPConstant k;
    k.ValueText = "0.125";
    k.PropertiesChanged();
    TMemoryStream s;
    k.WriteDataToStream(s);
    s.Seek(0, soBeginning);
    TSPConstant back;
    back.ReadDataFromStream(s, "1.72");
    EXPECT_EQ(back.Value, 0.125f);
}

// NaN and infinities from the maths reach the output without stalling the design.
TEST(MathModules, NotANumberAndInfinityPassThroughACombiner)
{
    for (const float x : {-1.0f, 0.0f}) {
        TestDesign d(44100, 8);
        auto& src = d.Add<LiveValue>(x);
        // Holds the exponent -1: a base of -1 gives NaN and a base of 0 gives infinity.
        auto& zero = d.Add<Constant>(-1.0f);
        auto& pow = d.Add<TSPPower>();
        auto& comb = d.Add<TSPVoiceCombiner>();
        auto& out = d.Add<TOutPutChannelSum>();
        pow.ConnectInput(0, 0, &src);
        pow.ConnectInput(1, 0, &zero);
        comb.ConnectInput(0, 0, &pow);
        out.ConnectInput(0, 0, &comb);
        d.Compile();
        d.NoteOn(60);
        for (int b = 0; b < 4; ++b)
            d.Render();
        // Read at the power module itself, because the output channel keeps such values out of its
        // mix.
        const float r = pow.Engines[0]->OutputBlock[0];
        EXPECT_TRUE(x < 0 ? std::isnan(r) : std::isinf(r)) << r;
    }
}

} // namespace
