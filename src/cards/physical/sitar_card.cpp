// Sitar: two drifting strings per voice, pitched at note start.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/string_models.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

// At its defaults the plucked string rings far past full scale; a new card's Gain starts at -22 dB
// (a stored song keeps the gain it was saved with).
constexpr int32_t kGainLevel = 634;

constexpr CardParam kBlock[] = {
    Param(0, "Osc1NoiseAdjust", 40, "NAdj", KnobAt(0), 5019),
    Param(1, "Osc1Damp", 6, "Damp", KnobAt(1), 11),
    Param(2, "Osc1Force", 70, "Force", KnobAt(2), 4).WithHint("Combination of pressure from both hands"),
    NoiseType(3, 8, "NTyp", KnobAt(3), 2).WithHint("0=Noise1,1=White"),
    Param(4, "Osc1Invert", 0, "Inv", KnobAt(4), 8).Typed(ParamKind::OffOn, 0, 1, 0),
    Reserved(7),
    Reserved(8, ParamKind::RangePercent),
};

constexpr CardIdentity kIdentity{"Sitar",
                                 {'S', 'i', 't', 'a'},
                                 1231,
                                 "Physical model of a Sitar. Note that the noise type parameter cannot be 0 if you "
                                 "want to use effects."};

class TRizudUdivInstrument final : public TModelCard<Variant::Static, TDSPSTK_Sitar> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) { GainLevelDefault = kGainLevel; }
};

} // namespace

TDSPPLuginX** physical::SitarRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
