#include "dsp/shapers.h"

#include <algorithm>
#include <numbers>

void TDSPShaper::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    Recalculate();
}

void TDSPShaper::SetAmount(float Value)
{
    Amount = std::clamp(Value, 0.001f, 0.999f);
    const float d = Amount >= 0.5f ? (Amount - 0.5f) * 2.0f : 1.0f - 2.0f * Amount;
    Drive = std::clamp(d, 0.001f, 0.999f);
    K = 100.0f / Drive;
    G = Drive * 0.0025f;
    Recalculate();
}

void TDSPShaper::SetType(float Value)
{
    TypeValue = Value;
    Type = static_cast<int16_t>(std::clamp(RoundF(Value), 0, dsp::kMaxShaperType));
    Recalculate();
}

float TDSPRandomShaper1::Shape(float x) { return x + (2.0f * Random.NextFloat() - 1.0f) * Amount; }

float TDSPRandomShaper2::Shape(float x)
{
    return std::fabs(x) > Amount ? dsp::SignOf(x) * Amount + (2.0f * Random.NextFloat() - 1.0f) * 0.1f : x;
}

void TDSPSquareShaper5::Recalculate()
{
    const float perMs = float(Info->SamplesPerMs);
    const float f1 = std::numbers::pi_v<float> / perMs + 0.01f;
    const float f2 = 2.0f * Log2F(perMs * Amount);
    C1 = 0.25f * f1;
    C2 = 0.1f * f2;
    C3 = f2 != 0.0f ? 1.0f / f2 : 0.0f;
}

void TDSPFuzzShaper2::Recalculate()
{
    const float b = 0.064f - 0.125f * Amount;
    Q = 2.0f * b / (1.0f - b);
    Scale = 32.0f * Amount;
}

void TDSPFuzzShaper3::Recalculate()
{
    const float p = 100.0f * Amount;
    Q = 2.0f * p / (100.0f - p);
}

void TDSPFuzzShaper4::Recalculate()
{
    W = std::numbers::pi_v<float> * Amount;
    InvSinW = 1.0f / std::sin(W);
    Limit = 1.0f / Amount;
}

namespace dsp {

std::unique_ptr<TDSPShaper> MakeShaper(int32_t Type)
{
    switch (Type) {
    case 1:
        return std::make_unique<TDSPPulseWidthShaper1>();
    case 2:
        return std::make_unique<TDSPEdgeCrushShaper1>();
    case 3:
        return std::make_unique<TDSPSquareShaper1>();
    case 4:
        return std::make_unique<TDSPSquareShaper2>();
    case 5:
        return std::make_unique<TDSPSquareShaper3>();
    case 6:
        return std::make_unique<TDSPSquareShaper4>();
    case 7:
        return std::make_unique<TDSPQuantizeShaper1>();
    case 8:
        return std::make_unique<TDSPMinimumShaper1>();
    case 9:
        return std::make_unique<TDSPMaximumShaper1>();
    case 10:
        return std::make_unique<TDSPEdgeCrushShaper2>();
    case 11:
        return std::make_unique<TDSPRandomShaper1>();
    case 12:
        return std::make_unique<TDSPRandomShaper2>();
    case 14:
        return std::make_unique<TDSPPeakInvertShaper1>();
    case 15:
        return std::make_unique<TDSPSqrtShaper1>();
    case 16:
        return std::make_unique<TDSPSquareShaper5>();
    case 17:
        return std::make_unique<TDSPExpShaper1>();
    case 18:
        return std::make_unique<TDSPLnShaper1>();
    case 19:
        return std::make_unique<TDSPLnShaper2>();
    case 20:
        return std::make_unique<TDSPLnShaper3>();
    case 21:
        return std::make_unique<TDSPLnShaper4>();
    case 22:
        return std::make_unique<TDSPTanShaper1>();
    case 23:
        return std::make_unique<TDSPCoTanShaper1>();
    case 24:
        return std::make_unique<TDSPPowerShaper1>();
    case 25:
        return std::make_unique<TDSPSinShaper1>();
    case 26:
        return std::make_unique<TDSPPeakInvertShaper2>();
    case 27:
        return std::make_unique<TDSPExpShaper2>();
    case 28:
        return std::make_unique<TDSPSqrtShaper2>();
    case 30:
        return std::make_unique<TDSPFuzzShaper1>();
    case 31:
        return std::make_unique<TDSPFuzzShaper2>();
    case 32:
        return std::make_unique<TDSPFuzzShaper3>();
    case 33:
        return std::make_unique<TDSPFuzzShaper4>();
    case 34:
        return std::make_unique<TDSPFuzzShaper5>();
    case 50:
        return std::make_unique<TDSPTestShaper1>();
    default:
        return std::make_unique<TDSPNullShaper>();
    }
}

} // namespace dsp

TDSPMultiShaper1::TDSPMultiShaper1() : Inner(std::make_unique<TDSPNullShaper>()) {}

TDSPMultiShaper1::~TDSPMultiShaper1() = default;

void TDSPMultiShaper1::SetInfo(TDSPRateInfo& Record)
{
    TDSPShaper::SetInfo(Record);
    Inner->Info = Info;
    Inner->Recalculate();
}

void TDSPMultiShaper1::SetType(float Value)
{
    const int16_t before = Type;
    TDSPShaper::SetType(Value);
    // A program change re-sends every value in the block: the same type keeps its shaper.
    if (Type != before) {
        CreateShaper();
        return;
    }
    Inner->Info = Info;
    Inner->SetAmount(Amount);
}

void TDSPMultiShaper1::CreateShaper()
{
    Inner = dsp::MakeShaper(Type);
    Inner->Info = Info;
    Inner->SetAmount(Amount);
}

void TDSPMultiShaper1::Recalculate()
{
    if (Inner) Inner->SetAmount(Amount);
}
