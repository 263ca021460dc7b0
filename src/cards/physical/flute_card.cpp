// Flute: two air-jet flutes per voice, following the pitch every millisecond.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/wind_models.h"

namespace {

using namespace physical;

constexpr CardParam FluteNoiseType()
{
    CardParam p = NoiseType(5, 32, "Type", SmallAt(1, 0));
    p.Max2 = 36;
    return p;
}

// The breath the jet sustains a note on: the model's own sustain level, 0.2. Past about 0.3 its
// jet stays saturated and the bore holds little more than the breath's steady pressure.
constexpr int32_t kBreathPressure = 25;

// Slot 6 was reserved, stored as 0: it holds the bore blocker's form. A new card's blocker
// follows the note, which keeps the lowest keys on their fundamental; a stored card keeps 0 and
// its fixed blocker.
constexpr CardParam BlockerForm()
{
    CardParam p = Reserved(6).Typed(ParamKind::Reserved, 0, 1, 0).WithHint("Do not use");
    p.Default = p.Default2 = 1;
    p.Control = 6;
    p.Conversion = Conv::W;
    return p;
}

constexpr CardParam kBlock[] = {
    Param(0, "Osc1JetDelay", 64, "Dly", SmallAt(0, 0), 2),
    Param(1, "Osc1NoiseLevel", 3, "Nois", SmallAt(0, 1), 4).WithHint(kNoiseLevelHint),
    Param(2, "Osc1NoiseAdjust", 115, "NG", SmallAt(0, 2), 5019).WithHint(kNoiseAdjustHint),
    Param(3, "Osc1BreathPressure", kBreathPressure, "Brth", SmallAt(0, 3), 128),
    Param(4, "Osc1JetSaturate", 110, "Sat", SmallAt(0, 4), 8),
    FluteNoiseType(),
    BlockerForm(),
    VibFrq(7, -20, SmallAt(1, 1)),
    VibGain(8, "VibG", SmallAt(1, 2)),
};

constexpr CardIdentity kIdentity{
    "Flute",
    {'F', 'l', 'u', 'T'},
    1221,
    "A digital flute instrument using two flute oscillators. Its pitch lies up to five semitones low."};

class TRizudUdivInstrument final : public TModelCard<Variant::Dynamic, TDSPSTK_Flute> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}
};

} // namespace

TDSPPLuginX** physical::FluteRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
