// FMBells: two four-operator FM models per voice, following the pitch every millisecond.

#include "cards/physical/fm_models.h"
#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"

namespace {

using namespace physical;

// The first argument is a parameter's place in the block; 3 to 6 have no entry here, and the
// vibrato pair stands at 7 and 8 as in the sibling FM cards.
constexpr CardParam kBlock[] = {
    Level(0, "Osc1Control1", 100, "FM1", SmallAt(0, 0), 2).WithHint("FM controller 1"),
    Level(1, "Osc1Control2", 100, "FM2", SmallAt(0, 1), 4).WithHint("FM Controller 2"),
    Level(2, "Osc1Control3", 100, "FM3", SmallAt(0, 2), 128).WithHint("FM Controller 3"),
    VibFrq(7, -22, SmallAt(1, 1)),
    VibGain(8, "VibG", SmallAt(1, 2)),
};

constexpr CardIdentity kIdentity{"FMBells", {'T', 'b', 'B', 'l'}, 1233, "Synthetic Tubular Bells."};

// Both tables are compile-time constants with static storage, so they outlive any card built from
// them.
class TRizudUdivInstrument final : public TModelCard<Variant::Dynamic, TDSPSTK_TubeBell> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}
};

} // namespace

// Nothing here deletes the object; it outlives this call and is reached through the returned
// handle.
TDSPPLuginX** physical::FMBellsRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
