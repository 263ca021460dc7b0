// The PRCRev card: one PRC reverberator per channel with its decay time and mix.

#include "cards/effects/effect_family.h"
#include "cards/effects/reverb_pair_card.h"
#include "dsp/stk_reverbs.h"

namespace {
namespace prcrev {

using Card = efx::ReverbPairCard<TRizududivReverb, TDSPSTK_PRCRev>;

constexpr efx::ParamRow Rows[] = {
    {Card::kMix, "Mix", 59, 0, 127, 64, 0, "Dry/Wet mix"},
    {Card::kTime, "RTime", 8, 5, 5124, 512, 0, "Reverb Time in milliseconds"},
};
constexpr efx::ControlRow Controls[] = {{Card::kTime, 1, 0, "Time", 36, 8}, {Card::kMix, 1, 0, "Mix", 36, 52}};

class TRizudUdivEffect : public Card {
public:
    TRizudUdivEffect() : Card({"PRCRev", 80, Rows, Controls})
    {
        EffectName = ProductString = "PRCRev";
        Description = "PRC reverberator class by the authors of the Synthesis ToolKit.";
        VendorString = "Concept: Synthesis ToolKit (STK), by its two authors, 1995-2002.";
        Version = 1;
        HelpContext = 1330;
        HasEditorFlag = true;
        EditorWidth = 467;
        EditorHeight = 116;
        SetUniqueId('s', 't', 'K', 'p');
        SetParameterCount(12);
    }
};

} // namespace prcrev
} // namespace

namespace efx {
TDSPPLuginX** PRCRevRizudUdivMain() { return (new prcrev::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
