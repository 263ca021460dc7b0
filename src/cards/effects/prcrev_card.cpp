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

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = Card::kMix, .Name = "Mix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Dry/Wet mix"},
    {.Index = Card::kTime, .Name = "RTime", .Kind = ParamKind::Number, .Min = 5, .Max = 5124, .Default = 512, .Randomizable = 0, .Hint = "Reverb Time in milliseconds"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {{.Index = Card::kTime, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Time", .Top = 36, .Left = 8},
                                        {.Index = Card::kMix, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Mix", .Top = 36, .Left = 52}};
// clang-format on

class TRizudUdivEffect : public Card {
public:
    // Only sets the card up: the pair base does the audio work. It takes the mix as value / 127,
    // so the default 64 gives about 0.504, and the time in milliseconds, so 512 gives 0.512
    // seconds. The tables use the base's own kMix and kTime because its ParameterChanged and Build
    // look for just those indices. Both tables have static storage and so outlive the card.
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
// The card is allocated here and only its handle is handed out, so the function keeps no pointer
// of its own to the object.
TDSPPLuginX** PRCRevRizudUdivMain() { return (new prcrev::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
