// FMFlute: two four-operator FM models per voice, following the pitch every millisecond.

#include "cards/physical/fm_models.h"
#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"

namespace {

using namespace physical;

// The places match those of the FMBells block, with 3 to 6 left out, but the three FM controls
// start at 0 instead of 100.
constexpr CardParam kBlock[] = {
    Level(0, "Osc1Control1", 0, "FM1", SmallAt(0, 0), 2).WithHint("FM controller 1"),
    Level(1, "Osc1Control2", 0, "FM2", SmallAt(0, 1), 4).WithHint("FM Controller 2"),
    Level(2, "Osc1Control3", 0, "FM3", SmallAt(0, 2), 128).WithHint("FM Controller 3"),
    VibFrq(7, -25, SmallAt(1, 1)),
    VibGain(8, "VibG", SmallAt(1, 2)),
};

constexpr CardIdentity kIdentity{"FMFlute", {'P', 'l', 'f', 'T'}, 1261, "FM Flute Synth."};

// The base template is told which model to play by its second argument; this class adds no state
// or behaviour of its own.
class TRizudUdivInstrument final : public TModelCard<Variant::Dynamic, TDSPSTK_PercFlut> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}
};

} // namespace

// The card is created with new and not released here, so it lives on behind the handle.
TDSPPLuginX** physical::FMFluteRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
