// Bowed: two bowed strings per voice, following the pitch every millisecond.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/string_models.h"

namespace {

using namespace physical;

// The last number of an entry is the control sent to the model, not its slot. Slots skip 5 and 6,
// so an entry's place in the table can differ from its slot: VibFrq is sixth but has slot 7.
constexpr CardParam kBlock[] = {
    Param(0, "Osc1BowPressure", 64, "Prs", SmallAt(0, 0), 2),
    Param(1, "Osc1BowPosition", 64, "Pos", SmallAt(0, 1), 4),
    Param(2, "Osc1StringEnv", 64, "Env", SmallAt(0, 2), 128).WithHint(kEnvTargetHint),
    Param(3, "Osc1StringDamp", 64, "Dmp", SmallAt(0, 3), 64),
    Param(4, "Osc1BodyRes", 64, "Res", SmallAt(0, 4), 65),
    VibFrq(7, -30, SmallAt(1, 1)),
    VibGain(8, "VibG", SmallAt(1, 2)),
};

constexpr CardIdentity kIdentity{"Bowed", {'B', 'O', 'W', 'd'}, 1316, "Physical model of bowed strings."};

// Dynamic goes with following the pitch during a note; cards pitched at note start use Static.
class TRizudUdivInstrument final : public TModelCard<Variant::Dynamic, TDSPSTK_Bowed> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}
};

} // namespace

TDSPPLuginX** physical::BowedRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
