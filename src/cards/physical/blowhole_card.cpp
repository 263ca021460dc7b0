// BlowHole: two clarinets with a tone hole and a register vent per voice, pitched at note start.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/wind_models.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

// A new card's reeds speak at every key: cards stored before hold stiffer reeds (110 and 99)
// that do not, a second breath (24) too weak to blow and a noise level (32) that left the bore
// sounding the noise, and swells with any noise; they keep those values.
constexpr CardParam kBlock[] = {
    Param(0, "Osc1ReedStiffness", 64, "Reed", KnobAt(0), 2).WithHint(kReedHint),
    Param(1, "Osc1NoiseLevel", 0, "Noise", KnobAt(1), 4),
    Param(2, "Osc1NoiseAdjust", 20, "Adj", KnobAt(2), 5019).Second(5),
    Param(3, "Osc1BreathPressure", 76, "Brth", KnobAt(3), 128),
    Param(4, "Osc1ToneHole", 0, "Tone", KnobAt(4), 11),
    Param(5, "Osc1Vent", 0, "Vent", KnobAt(5), 1),
    NoiseType(6, 32, "Type", KnobAt(6)),
    Reserved(7),
    Reserved(8, ParamKind::RangePercent),
};

constexpr CardIdentity kIdentity{
    "BlowHole", {'B', 'l', 'W', 'h'}, 1220, "A clarinet physical model with one tonehole and one register vent."};

class TRizudUdivInstrument final : public TModelCard<Variant::Static, TDSPSTK_Blowhole> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}
};

} // namespace

TDSPPLuginX** physical::BlowHoleRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
