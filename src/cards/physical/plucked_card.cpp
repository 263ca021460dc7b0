// Plucked: two plucked strings per voice; only the layer's and the engine's parameters shape it.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/string_models.h"

namespace {

using namespace physical;

constexpr CardParam kBlock[] = {Reserved(7), Reserved(8)};

constexpr CardIdentity kIdentity{"Plucked", {'P', 'l', 'C', 'K'}, 1224, "Digital plucked string instrument."};

class TRizudUdivInstrument final : public TModelCard<Variant::Dynamic, TDSPSTK_Plucked> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}
};

} // namespace

TDSPPLuginX** physical::PluckedRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
