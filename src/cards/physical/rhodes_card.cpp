// RhodesFM: two four-operator FM models per voice, following the pitch every millisecond.

#include "cards/physical/fm_models.h"
#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

// Slots 5 and 6 have no row, so changes there send nothing; the reserved slots 3 and 4 are
// declared but carry no control number. Model 2 gets the same defaults.
constexpr CardParam kBlock[] = {
    Level(0, "Osc1Tone", 100, "Tone", SmallAt(0, 0), 2),
    Level(1, "Osc1Expression", 100, "Exp", SmallAt(0, 1), 4),
    Level(2, "Osc1FMDecay", 100, "Dcy", SmallAt(0, 2), 128),
    Reserved(3, ParamKind::Number, 1),
    Reserved(4, ParamKind::Number, 1),
    VibFrq(7, -18, SmallAt(1, 1)),
    VibGain(8, "VibG", SmallAt(1, 2)),
};

constexpr CardIdentity kIdentity{
    "RhodesFM", {'R', 'H', 'o', 'd'}, 1232, "An electric piano emulation of the tine type."};

class TRizudUdivInstrument final : public TModelCard<Variant::Dynamic, TDSPSTK_Rhodey> {
public:
    // The base keeps a span over the table, not a copy, so the table needs static storage. Without
    // a gain argument the layer's own gain declaration stays.
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}
};

} // namespace

TDSPPLuginX** physical::RhodesFMRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
