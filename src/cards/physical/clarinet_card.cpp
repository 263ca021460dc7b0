// Clarinet: two reed-and-bore clarinets per voice, following the pitch every millisecond.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/wind_models.h"

namespace {

using namespace physical;

// A new note takes over this share of the sounding envelope.
constexpr float kEnvelopeContinue = 0.85f;

// Slots run 0 to 5, then 7 and 8, so a table position is not a slot number from VibFrq on. Control
// numbers are separate again: slot 1 drives control 4, slot 4 control 8.
constexpr CardParam kBlock[] = {
    Param(0, "Osc1ReedStiffness", 64, "Reed", SmallAt(0, 0), 2).WithHint(kReedHint),
    Level(1, "Osc1NoiseLevel", 100, "Noise", SmallAt(0, 1), 4, Conv::LReal).WithHint(kNoiseLevelHint),
    Param(2, "Osc1NoiseAdjust", 64, "Adj", SmallAt(0, 2), 5019).Second(5).WithHint(kNoiseAdjustHint),
    Param(3, "Osc1BreathPressure", 64, "Brth", SmallAt(0, 3), 128),
    Param(4, "Osc1FbkAdjust", 64, "Fbk", SmallAt(0, 4), 8),
    NoiseType(5, 32, "Type", SmallAt(1, 0)),
    VibFrq(7, -22, SmallAt(1, 1)),
    VibGain(8, "VibG", SmallAt(1, 2)),
};

constexpr CardIdentity kIdentity{"Clarinet", {'C', 'l', 'R', 'i'}, 1222, "A physical model of the clarinet."};

class TRizudUdivInstrument final : public TModelCard<Variant::Dynamic, TDSPSTK_Clarinet> {
public:
    // Assigned in the body, after the base constructor has run, so this card's share is the one
    // that stands.
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) { EnvContAmt = kEnvelopeContinue; }
};

} // namespace

// The object is not kept here; the caller receives nothing but its handle.
TDSPPLuginX** physical::ClarinetRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
