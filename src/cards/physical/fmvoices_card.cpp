// FMVoices: two three-formant FM voices per voice, pitched at note start; the phoneme
// parameters show the phoneme's name.

#include <cstdio>

#include "cards/physical/fm_models.h"
#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

// At its defaults the formant voices sum past full scale; a new card's Gain starts at -14 dB
// (a stored song keeps the gain it was saved with).
constexpr int32_t kGainLevel = 767;

constexpr CardParam kBlock[] = {
    Level(0, "Osc1Tone", 100, "Tone", KnobAt(0), 2, Conv::LReal),
    Param(1, "Osc1Phenome", 0, "Phen", KnobAt(1), 4).Typed(ParamKind::Number, 0, 31, 1),
    Level(2, "Osc1Expression", 100, "Exp", KnobAt(2), 128),
    Reserved(3, ParamKind::Number, 1),
    Reserved(4, ParamKind::Number, 1),
    VibFrq(7, -50, KnobAt(3)),
    VibGain(8, "VibG", KnobAt(4)),
};

constexpr const char* kPhonemes[32] = {"eee", "ihh", "ehh", "aaa", "ahh", "aww", "ohh", "uhh", "uuu", "ooo", "rrr",
                                       "lll", "mmm", "nnn", "nng", "ngg", "fff", "sss", "thh", "shh", "xxx", "hee",
                                       "hoo", "hah", "bbb", "ddd", "jjj", "ggg", "vvv", "zzz", "thz", "zhh"};

constexpr CardIdentity kIdentity{"FMVoices", {'F', 'M', 'v', 's'}, 1235, "Three Formant FM Voice synthesis."};

class TRizudUdivInstrument final : public TModelCard<Variant::Static, TDSPSTK_FMVoices> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) { GainLevelDefault = kGainLevel; }

    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override
    {
        int32_t index = -1;
        float value = 0.0f;
        if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
            char s[32];
            std::snprintf(s, sizeof s, "%.2f", double(X));
            Text = s;
            return true;
        }
        for (int32_t m = 0; m < 2; ++m)
            if (index == P().CardBlock[size_t(m)] + 1) {
                Text = kPhonemes[((RoundF(value) % 32) + 32) % 32];
                return true;
            }
        return TModelCard::GetParameterDisplay(KindCode, Number, Text, X);
    }
};

} // namespace

TDSPPLuginX** physical::FMVoicesRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
