// Saxofony: two conical-bore reed models per voice, pitched at note start.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/wind_models.h"

namespace {

using namespace physical;

// At its defaults the reed and bore reach past full scale; a new card's Gain starts at -10.5 dB
// (a stored song keeps the gain it was saved with).
constexpr int32_t kGainLevel = 826;

// The card sets no noise amount, so the noise keeps its full default swing: at this level the
// breath noise swings about a fifth of the breath; much more chokes the reed.
constexpr int32_t kNoiseLevel = 3;

constexpr CardParam kBlock[] = {
    Param(0, "Osc1ReedStiffness", 120, "Reed", KnobAt(0), 2),
    Param(1, "Osc1NoiseLevel", kNoiseLevel, "Nois", KnobAt(1), 4),
    Param(2, "Osc1BreathPressure", 64, "Brth", KnobAt(2), 128),
    Param(3, "Osc1BlowPosition", 76, "Pos", KnobAt(3), 5020),
    Param(4, "Osc1ReedAperture", 25, "Apert", KnobAt(4), 26),
    NoiseType(5, 32, "Typ", KnobAt(5)),
    VibFrq(7, -22, KnobAt(6)),
    VibGain(8, "VibG", KnobAt(7)),
};

constexpr CardIdentity kIdentity{"Saxofony",
                                 {'S', 'a', 'X', 'o'},
                                 1223,
                                 "A pseudo-conical bore reed instrument that sometimes sounds like a saxophone."};

class TRizudUdivInstrument final : public TModelCard<Variant::Static, TDSPSTK_Saxofony> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) { GainLevelDefault = kGainLevel; }
};

} // namespace

TDSPPLuginX** physical::SaxofonyRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
