// ModalBar: two four-mode struck bars per voice, pitched at note start.

#include "cards/physical/modal_models.h"
#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"

namespace {

using namespace physical;

// The bar rings near -50 dBFS at a gain of 40: the default gives a plain note the family's level.
constexpr int32_t kGainDefault = 800;

constexpr CardParam kBlock[] = {
    Param(0, "Osc1X", 20, "X", KnobAt(0), 2),
    Param(1, "Osc1Y", 40, "Y", KnobAt(1), 4),
    // The bar's vibrato frequency: nothing sends a vibrato gain, so it is not heard.
    Param(2, "Osc1Decay", 64, "Dcy", KnobAt(2), 11),
    Param(3, "Osc1Pos", 20, "Pos", KnobAt(3), 1),
    Reserved(7),
    Reserved(8),
};

constexpr CardIdentity kIdentity{"ModalBar", {'m', 'B', 'a', 'r'}, 1229, "Various four resonance presets."};

class TRizudUdivInstrument final : public TModelCard<Variant::Static, TDSPSTK_ModalBar> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock, kGainDefault) {}
};

} // namespace

TDSPPLuginX** physical::ModalBarRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
