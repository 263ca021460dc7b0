#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "spmodules/math_modules.h"
#include "support/test_design.h"
#include "support/test_modules.h"

namespace {

using namespace spm_test;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A source whose value is computed in the audio path every block.
class LiveValue : public Sine {
public:
    explicit LiveValue(float V) : FValue(V) {}
    void CreateEngine(int16_t Voice) override
    {
        auto e = std::make_unique<ConstEngine>();
        e->Value = FValue;
        Engines[size_t(Voice)] = std::move(e);
    }

private:
    float FValue;
};

void ExpectSame(float Want, float Got, const std::string& What)
{
    if (std::isnan(Want))
        EXPECT_TRUE(std::isnan(Got)) << What << " gave " << Got;
    else if (std::isinf(Want))
        EXPECT_EQ(Want, Got) << What;
    else
        EXPECT_NEAR(Want, Got, 5e-5f) << What;
}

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
    EXPECT_EQ(m.Live, Live) << m.Name;
    d.Render();
    // The module's own result: the output channel keeps NaN and infinities out of the mix.
    const TDSPControl& e = *m.Engines[0];
    return Live ? e.OutputBlock[0] : e.OutputValue;
}

template <class T> std::unique_ptr<TSPBAse> Make() { return std::make_unique<T>(); }

struct Kind {
    int32_t Type;
    const char* Class;
    std::unique_ptr<TSPBAse> (*Create)();
    float (*Evaluate)(const Expect&, bool);
};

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
    ADD_FAILURE() << "no kind " << Type;
    return kKinds[0];
}

TEST(MathModules, EveryFunctionAndItsEdgesPushedAndLive)
{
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
        ExpectSame(c.Out, KindOf(c.Type).Evaluate(c, true), what + " live");
    }
}

} // namespace
