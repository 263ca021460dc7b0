// HammondFM: two four-operator FM models per voice, following the pitch every millisecond.

#include "cards/physical/fm_models.h"
#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

constexpr CardParam kBlock[] = {
    Level(0, "Osc1Force", 0, "Frce", SmallAt(0, 0), 2).WithHint("Force applied"),
    Level(1, "Osc1Tone", 100, "Tone", SmallAt(0, 1), 4).WithHint("Tone of the FM oscillator"),
    // Width and the vibrato frequency drive the same control: the later change wins, and in
    // ascending order the vibrato frequency does.
    Level(2, "Osc1Width", 1000, "Wdth", SmallAt(0, 2), 11).WithHint("Width of FM modulation"),
    Param(3, "Noise Type", 1, "Type", SmallAt(1, 0), -1, Conv::None).Typed(ParamKind::RangePercent, 0, 32, 1),
    VibFrq(7, -72, SmallAt(1, 1), Conv::Hz10),
    VibGain(8, "VibG", SmallAt(1, 2)),
};

constexpr CardIdentity kIdentity{
    "HammondFM", {'H', 'm', 'd', 'F'}, 1219, "An emulation of a tonewheel organ using FM."};

class TRizudUdivInstrument final : public TModelCard<Variant::Dynamic, TDSPSTK_BeeThree> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}
};

} // namespace

TDSPPLuginX** physical::HammondFMRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
