#pragma once

// The maths modules: one- and two-operand functions, the sum and product of any number of
// inputs, and the constant source. The engines of src/dsp do the arithmetic.

#include <cstdint>
#include <string>

#include "dsp/math_nodes.h"
#include "spmodules/signal_processor.h"

inline constexpr int32_t kConstantType = 28;
inline constexpr int32_t kMultiAddType = 30;
inline constexpr int32_t kMultiMultiplyType = 128;

// Nodes whose results at the edges of their domain differ from the shared engines: not a
// number and infinities pass through as they are, and rounding goes through a 32-bit integer.
namespace spm::math {

// Beyond the int32 range the conversion gives its lowest value.
inline float ViaInt32(double X) { return std::fabs(X) < 2147483648.0 ? float(int32_t(X)) : -2147483648.0f; }

class TruncNode : public dsp::UnaryMath<TruncNode> {
public:
    float Compute(float A) { return ViaInt32(std::trunc(double(A))); }
};
class AwayNode : public dsp::UnaryMath<AwayNode> {
public:
    float Compute(float A) { return ViaInt32(A >= 0.0f ? std::ceil(double(A)) : std::floor(double(A))); }
};
class EvenRoundNode : public dsp::UnaryMath<EvenRoundNode> {
public:
    float Compute(float A) { return ViaInt32(std::nearbyint(double(A))); }
};
class FracNode : public dsp::UnaryMath<FracNode> {
public:
    float Compute(float A) { return A - std::trunc(A); }
};
class SqrtNode : public dsp::UnaryMath<SqrtNode> {
public:
    float Compute(float A) { return std::sqrt(A); }
};
class Log2Node : public dsp::UnaryMath<Log2Node> {
public:
    float Compute(float A) { return std::log2(A); }
};
class Log10Node : public dsp::UnaryMath<Log10Node> {
public:
    float Compute(float A) { return std::log10(A); }
};
class ArcSinNode : public dsp::UnaryMath<ArcSinNode> {
public:
    float Compute(float A) { return std::atan2(A, std::sqrt(1.0f - A * A)); }
};
class ArcCosNode : public dsp::UnaryMath<ArcCosNode> {
public:
    float Compute(float A) { return std::atan2(std::sqrt(1.0f - A * A), A); }
};
class PowerNode : public dsp::BinaryMath<PowerNode> {
public:
    float Compute(float A, float B)
    {
        if (B == 0.0f) return 1.0f;
        if (A == 0.0f && B > 0.0f) return 0.0f;
        return float(std::exp(double(B) * std::log(double(A))));
    }
};
class LogNNode : public dsp::BinaryMath<LogNNode> {
public:
    float Compute(float A, float B) { return B > 0.0f ? float(std::log2(double(A)) / std::log2(double(B))) : 0.0f; }
};

} // namespace spm::math

class TSPMathOneOperand : public TSignalProcessor {
public:
    TSPMathOneOperand();
    void NonCriticalUpdate() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
};

class TSPMathTwoOperands : public TSignalProcessor {
public:
    TSPMathTwoOperands();
    void NonCriticalUpdate() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
};

namespace spm {
void ApplyMathTexts(TSPBAse& Module, int32_t Type);
}

// One module class per type id: the engine it creates and the texts of its row.
template <class Base, class EngineT, int32_t Type> class TSPMathModule : public Base {
public:
    TSPMathModule() { spm::ApplyMathTexts(*this, Type); }
    void CreateEngine(int16_t Voice) override { this->Engines[size_t(Voice)] = std::make_unique<EngineT>(); }
};

using TSPAdd2 = TSPMathModule<TSPMathTwoOperands, TDSPAdd2, 127>;
using TSPSubtract2 = TSPMathModule<TSPMathTwoOperands, TDSPSubtract2, 169>;
using TSPSubtract = TSPMathModule<TSPMathTwoOperands, TDSPSubtract, 32>;
using TSPMultiply2 = TSPMathModule<TSPMathTwoOperands, TDSPMultiply2, 27>;
using TSPDivide = TSPMathModule<TSPMathTwoOperands, TDSPDivide, 31>;
using TSPMin = TSPMathModule<TSPMathTwoOperands, TDSPMin, 112>;
using TSPMax = TSPMathModule<TSPMathTwoOperands, TDSPMax, 113>;
using TSPPower = TSPMathModule<TSPMathTwoOperands, spm::math::PowerNode, 38>;
using TSPLogN = TSPMathModule<TSPMathTwoOperands, spm::math::LogNNode, 131>;
using TSPFMop = TSPMathModule<TSPMathTwoOperands, TDSPFMOp, 120>;
using TSPFMSineop = TSPMathModule<TSPMathTwoOperands, TDSPFMSineOp, 162>;
using TSPFMop6ThOrder = TSPMathModule<TSPMathTwoOperands, TDSPFMOp6thOrder, 121>;
using TSPSampleAndHold = TSPMathModule<TSPMathTwoOperands, TDSPSampleAndHold, 148>;

using TSPSquareRoot = TSPMathModule<TSPMathOneOperand, spm::math::SqrtNode, 39>;
using TSPSquare = TSPMathModule<TSPMathOneOperand, TDSPSquare, 40>;
using TSPAbs = TSPMathModule<TSPMathOneOperand, TDSPAbs, 46>;
using TSPSign = TSPMathModule<TSPMathOneOperand, TDSPSign, 49>;
using TSPInvert = TSPMathModule<TSPMathOneOperand, TDSPInvert, 97>;
using TSPFloor = TSPMathModule<TSPMathOneOperand, spm::math::TruncNode, 41>;
using TSPCeil = TSPMathModule<TSPMathOneOperand, spm::math::AwayNode, 42>;
using TSPRound = TSPMathModule<TSPMathOneOperand, spm::math::EvenRoundNode, 43>;
using TSPFrac = TSPMathModule<TSPMathOneOperand, spm::math::FracNode, 132>;
using TSPWrap = TSPMathModule<TSPMathOneOperand, TDSPWrap, 114>;
using TSPSine = TSPMathModule<TSPMathOneOperand, TDSPSine, 33>;
using TSPCosine = TSPMathModule<TSPMathOneOperand, TDSPCosine, 34>;
using TSPTan = TSPMathModule<TSPMathOneOperand, TDSPTan, 36>;
using TSPCotan = TSPMathModule<TSPMathOneOperand, TDSPCotan, 37>;
using TSPArctan = TSPMathModule<TSPMathOneOperand, TDSPArctan, 35>;
using TSPArcSine = TSPMathModule<TSPMathOneOperand, spm::math::ArcSinNode, 44>;
using TSPArcCos = TSPMathModule<TSPMathOneOperand, spm::math::ArcCosNode, 45>;
using TSPLog2 = TSPMathModule<TSPMathOneOperand, spm::math::Log2Node, 47>;
using TSPLog10 = TSPMathModule<TSPMathOneOperand, spm::math::Log10Node, 48>;
using TSPLn = TSPMathModule<TSPMathOneOperand, TDSPLn, 130>;
using TSPExp = TSPMathModule<TSPMathOneOperand, TDSPExp, 129>;
using TSPPhase = TSPMathModule<TSPMathOneOperand, TDSPPhase, 115>;
using TSPParabolicSine = TSPMathModule<TSPMathOneOperand, TDSPParabolicSine, 116>;
using TSP4ThOrderSine = TSPMathModule<TSPMathOneOperand, TDSP4ThOrderSine, 117>;
using TSP6ThOrderSine = TSPMathModule<TSPMathOneOperand, TDSP6ThOrderSine, 118>;
using TSP8ThOrderSine = TSPMathModule<TSPMathOneOperand, TDSP8ThOrderSine, 119>;
using TSPCycleToRad = TSPMathModule<TSPMathOneOperand, TDSPCycleToRad, 133>;
using TSPDegToRad = TSPMathModule<TSPMathOneOperand, TDSPDegToRad, 134>;
using TSPGradToRad = TSPMathModule<TSPMathOneOperand, TDSPGradToRad, 135>;
using TSPRadToCycle = TSPMathModule<TSPMathOneOperand, TDSPRadToCycle, 136>;
using TSPRadToDeg = TSPMathModule<TSPMathOneOperand, TDSPRadToDeg, 137>;
using TSPRadToGrad = TSPMathModule<TSPMathOneOperand, TDSPRadToGrad, 138>;
using TSPUnDenormalize = TSPMathModule<TSPMathOneOperand, TDSPUnDenormalize, 139>;
using TSPUnDenormalize2 = TSPMathModule<TSPMathOneOperand, TDSPUnDenormalize2, 140>;

// Any number of inputs, summed or multiplied.
class TSPMultiOp : public TSignalProcessor {
public:
    TSPMultiOp();
    void NonCriticalUpdate() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void EnginesCreated() override;
    void PropertiesChanged() override;
    void SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    int16_t InputCount = 2;

private:
    void GiveEnginesInputCount();
};

class TSPMultiAdd : public TSPMultiOp {
public:
    TSPMultiAdd();
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPMultiAdd>(); }
};

class TSPMultiMultiply : public TSPMultiOp {
public:
    TSPMultiMultiply();
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPMultiMultiply>(); }
};

class TSPConstant : public TSignalProcessor {
public:
    TSPConstant();
    void GetOutputValue(TSPSampleRequest& Request) override { Request.Value = Value; }
    int32_t GetOutputSample(TSPSampleRequest& Request) override;
    void NonCriticalUpdate() override;
    void PropertiesChanged() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    float Value = 1.0f;
    std::string ValueText = "1";
};
