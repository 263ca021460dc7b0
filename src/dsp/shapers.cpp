/*
 * Derives the coefficients that shapers use per sample and builds shapers from a type number. The
 * setters store a clamped value and end in the virtual Recalculate, where a subclass refreshes
 * what it derives. One switch maps numbers to classes for both the heap builder and the in-place
 * builder. The multi shaper passes amount and rate on to its inner shaper and replaces that shaper
 * only when the rounded type changes.
 */
#include "dsp/shapers.h"

#include <algorithm>
#include <new>
#include <numbers>

void TDSPShaper::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    Recalculate();
}

void TDSPShaper::SetAmount(float Value)
{
    Amount = std::clamp(Value, 0.001f, 0.999f);
    // Amounts 0.25 and 0.75 both give a Drive of 0.5, hence K = 200 and G = 0.00125. At 0.5 the
    // raw value is 0, and the clamp to 0.001 keeps the division for K finite.
    const float d = Amount >= 0.5f ? (Amount - 0.5f) * 2.0f : 1.0f - 2.0f * Amount;
    Drive = std::clamp(d, 0.001f, 0.999f);
    K = 100.0f / Drive;
    G = Drive * 0.0025f;
    // Last, because overrides read Amount and Drive.
    Recalculate();
}

void TDSPShaper::SetType(float Value)
{
    TypeValue = Value;
    // Rounded before the range check: 3.4 selects 3, 60 selects 50 and -2 selects 0.
    Type = static_cast<int16_t>(std::clamp(RoundF(Value), 0, dsp::kMaxShaperType));
    Recalculate();
}

float TDSPRandomShaper1::Shape(float x) { return x + (2.0f * Random.NextFloat() - 1.0f) * Amount; }

float TDSPRandomShaper2::Shape(float x)
{
    // Draws a number only for samples beyond the amount, so the place in the random sequence
    // depends on the signal; the first random shaper draws for every sample.
    return std::fabs(x) > Amount ? dsp::SignOf(x) * Amount + (2.0f * Random.NextFloat() - 1.0f) * 0.1f : x;
}

void TDSPSquareShaper5::Recalculate()
{
    const float perMs = float(Info->SamplesPerMs);
    const float f1 = std::numbers::pi_v<float> / perMs + 0.01f;
    const float f2 = 2.0f * Log2F(perMs * Amount);
    C1 = 0.25f * f1;
    C2 = 0.1f * f2;
    // The logarithm is 0 when perMs * Amount is 1, so the reciprocal is replaced by 0 there.
    C3 = f2 != 0.0f ? 1.0f / f2 : 0.0f;
}

void TDSPFuzzShaper2::Recalculate()
{
    // Q runs from about 0.136 at the lowest amount to about -0.115 at the highest, changing sign
    // at 0.512. For inputs within -1..1 the divisor in Shape therefore stays positive.
    const float b = 0.064f - 0.125f * Amount;
    Q = 2.0f * b / (1.0f - b);
    Scale = 32.0f * Amount;
}

void TDSPFuzzShaper3::Recalculate()
{
    const float p = 100.0f * Amount;
    // Amount 0.5 gives Q = 2 and the top amount 0.999 gives 1998; the clamp in SetAmount keeps the
    // divisor above 0.
    Q = 2.0f * p / (100.0f - p);
}

void TDSPFuzzShaper4::Recalculate()
{
    // Amount lies strictly between 0 and 1, so W lies between 0 and pi and its sine is never 0.
    // Limit is the input at which x * W reaches pi: 2 for an amount of 0.5.
    W = std::numbers::pi_v<float> * Amount;
    InvSinW = 1.0f / std::sin(W);
    Limit = 1.0f / Amount;
}

namespace dsp {

// Calls Make with the class of a type number; numbers without a class give the null shaper.
template <class F> auto WithShaperClass(int32_t Type, F&& Make)
{
    // All branches must return one type, since auto is deduced from them together; both callers
    // therefore return a pointer to the base. A class numbered above 50 also needs a larger
    // kMaxShaperType, or SetType cannot reach it.
    switch (Type) {
    case 1:
        return Make.template operator()<TDSPPulseWidthShaper1>();
    case 2:
        return Make.template operator()<TDSPEdgeCrushShaper1>();
    case 3:
        return Make.template operator()<TDSPSquareShaper1>();
    case 4:
        return Make.template operator()<TDSPSquareShaper2>();
    case 5:
        return Make.template operator()<TDSPSquareShaper3>();
    case 6:
        return Make.template operator()<TDSPSquareShaper4>();
    case 7:
        return Make.template operator()<TDSPQuantizeShaper1>();
    case 8:
        return Make.template operator()<TDSPMinimumShaper1>();
    case 9:
        return Make.template operator()<TDSPMaximumShaper1>();
    case 10:
        return Make.template operator()<TDSPEdgeCrushShaper2>();
    case 11:
        return Make.template operator()<TDSPRandomShaper1>();
    case 12:
        return Make.template operator()<TDSPRandomShaper2>();
    case 14:
        return Make.template operator()<TDSPPeakInvertShaper1>();
    case 15:
        return Make.template operator()<TDSPSqrtShaper1>();
    case 16:
        return Make.template operator()<TDSPSquareShaper5>();
    case 17:
        return Make.template operator()<TDSPExpShaper1>();
    case 18:
        return Make.template operator()<TDSPLnShaper1>();
    case 19:
        return Make.template operator()<TDSPLnShaper2>();
    case 20:
        return Make.template operator()<TDSPLnShaper3>();
    case 21:
        return Make.template operator()<TDSPLnShaper4>();
    case 22:
        return Make.template operator()<TDSPTanShaper1>();
    case 23:
        return Make.template operator()<TDSPCoTanShaper1>();
    case 24:
        return Make.template operator()<TDSPPowerShaper1>();
    case 25:
        return Make.template operator()<TDSPSinShaper1>();
    case 26:
        return Make.template operator()<TDSPPeakInvertShaper2>();
    case 27:
        return Make.template operator()<TDSPExpShaper2>();
    case 28:
        return Make.template operator()<TDSPSqrtShaper2>();
    case 30:
        return Make.template operator()<TDSPFuzzShaper1>();
    case 31:
        return Make.template operator()<TDSPFuzzShaper2>();
    case 32:
        return Make.template operator()<TDSPFuzzShaper3>();
    case 33:
        return Make.template operator()<TDSPFuzzShaper4>();
    case 34:
        return Make.template operator()<TDSPFuzzShaper5>();
    case 50:
        return Make.template operator()<TDSPTestShaper1>();
    default:
        return Make.template operator()<TDSPNullShaper>();
    }
}

std::unique_ptr<TDSPShaper> MakeShaper(int32_t Type)
{
    return WithShaperClass(Type, []<class T>() -> std::unique_ptr<TDSPShaper> { return std::make_unique<T>(); });
}

ShaperPtr PlaceShaper(int32_t Type, std::span<std::byte, kShaperRoom> Room)
{
    return WithShaperClass(Type, [&]<class T>() {
        // Checked for each class in the switch, so one that is too large stops the build instead
        // of overrunning the room.
        static_assert(sizeof(T) <= kShaperRoom && alignof(T) <= alignof(std::max_align_t), "a shaper outgrew its room");
        return ShaperPtr(new (Room.data()) T(), ShaperDelete{true});
    });
}

} // namespace dsp

// Type also starts at 0, so the null shaper built here matches it and Process has an inner shaper
// from the start.
TDSPMultiShaper1::TDSPMultiShaper1() : Inner(dsp::PlaceShaper(0, Room)) {}

TDSPMultiShaper1::~TDSPMultiShaper1() = default;

void TDSPMultiShaper1::SetInfo(TDSPRateInfo& Record)
{
    TDSPShaper::SetInfo(Record);
    // The base call has already sent the amount to Inner, but with Inner's former Info; the second
    // Recalculate uses the new record.
    Inner->Info = Info;
    Inner->Recalculate();
}

void TDSPMultiShaper1::SetType(float Value)
{
    // Saved first because the base call overwrites Type.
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
    // A type change in the block (a program change) builds in the room, with no allocation. An
    // inner shaper handed in from outside may have taken the room's one along: then the heap.
    if (Inner && !Inner.get_deleter().InPlace) {
        Inner = dsp::MakeShaper(Type);
    } else {
        // The old shaper must end before the new one is built in the same bytes. A plain
        // assignment would construct first and then run the old destructor on the new object.
        Inner.reset();
        Inner = dsp::PlaceShaper(Type, Room);
    }
    // Info goes first because SetAmount recalculates, and TDSPSquareShaper5 reads the rate there.
    Inner->Info = Info;
    Inner->SetAmount(Amount);
}

void TDSPMultiShaper1::Recalculate()
{
    // SetAmount of the base ends here, which is how a new amount reaches the inner shaper.
    if (Inner) Inner->SetAmount(Amount);
}
