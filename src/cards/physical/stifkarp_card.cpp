// StifKarp: two stiff plucked strings per voice, following the pitch every millisecond.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/string_models.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

// At its defaults the stiff string rings far past full scale; a new card's Gain starts at -20 dB
// (a stored song keeps the gain it was saved with).
constexpr int32_t kGainLevel = 667;

// A new card's pickup sits at the string's middle: at a high key the first stretch section,
// centred on the second harmonic, holds that harmonic for seconds and buries the fundamental
// (60 dB under it at key 96 at 48 kHz with the pickup at a quarter, 64, as cards stored before
// have it); at the middle the pickup cancels it.
constexpr CardParam kBlock[] = {
    Param(0, "Osc1PickPos", 127, "Pick", SmallAt(0, 0), 4).WithHint("Pick position along string"),
    Param(1, "Osc1StringDamp", 20, "Damp", SmallAt(0, 1), 11).WithHint("String damping"),
    Param(2, "Osc1StringDetune", 0, "Tune", SmallAt(0, 2), 1).WithHint("String detune"),
    Param(3, "Osc1NoiseAdjust", 127, "Adj", SmallAt(0, 3), 5019),
    Reserved(4, ParamKind::Number, 1),
    Reserved(7),
    Reserved(8),
};

constexpr CardIdentity kIdentity{"StifKarp",
                                 {'s', 'T', 'i', 'F'},
                                 1225,
                                 "A digital plucked-string instrument using two plucked-string oscillators, good "
                                 "for bass and slap bass at low frequencies."};

class TRizudUdivInstrument final : public TModelCard<Variant::Dynamic, TDSPSTK_StifKarp> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) { GainLevelDefault = kGainLevel; }
};

} // namespace

TDSPPLuginX** physical::StifKarpRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
