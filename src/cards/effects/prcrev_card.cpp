// The PRCRev card: one PRC reverberator per channel with its decay time and mix.

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/reverb_pair_card.h"
#include "dsp/stk_reverbs.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace prcrev {

using Card = efx::ReverbPairCard<TRizududivReverb, TDSPSTK_PRCRev>;

constexpr efx::ParamRow Rows[] = {
    {Card::kMix, "Mix", ParamKind::Ratio, 0, 127, 64, 0, "Dry/Wet mix"},
    {Card::kTime, "RTime", ParamKind::Number, 5, 5124, 512, 0, "Reverb Time in milliseconds"},
};
constexpr efx::ControlRow Controls[] = {{Card::kTime, ControlKind::Knob, CaptionLook::Plain, "Time", 36, 8},
                                        {Card::kMix, ControlKind::Knob, CaptionLook::Plain, "Mix", 36, 52}};

class TRizudUdivEffect : public Card {
public:
    TRizudUdivEffect() : Card({"PRCRev", 80, Rows, Controls})
    {
        efx::SetIdentity(*this, {"PRCRev",
                                 "PRC reverberator class by the authors of the Synthesis ToolKit.",
                                 1330,
                                 467,
                                 116,
                                 {'s', 't', 'K', 'p'},
                                 12,
                                 1,
                                 efx::kStkCredit});
    }
};

} // namespace prcrev
} // namespace

namespace efx {
TDSPPLuginX** PRCRevRizudUdivMain() { return (new prcrev::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
