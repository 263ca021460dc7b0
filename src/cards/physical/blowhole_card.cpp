// BlowHole: two clarinets with a tone hole and a register vent per voice, pitched at note start.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/wind_models.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

constexpr CardParam kBlock[] = {
    Param(0, "Osc1ReedStiffness", 110, "Reed", KnobAt(0), 2).Second(99).WithHint(kReedHint),
    Param(1, "Osc1NoiseLevel", 32, "Noise", KnobAt(1), 4),
    Param(2, "Osc1NoiseAdjust", 20, "Adj", KnobAt(2), 5019).Second(5),
    Param(3, "Osc1BreathPressure", 76, "Brth", KnobAt(3), 128).Second(24),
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
