// Bottle: two air jets over Helmholtz resonators per voice, following the pitch every
// millisecond. A new note restarts the models only when it starts a voice afresh.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/wind_models.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

constexpr float kEnvelopeContinue = 0.8f;

// At its defaults its jet drives the resonator far past full scale; a new card's Gain starts at -40 dB
// (a stored song keeps the gain it was saved with).
constexpr int32_t kGainLevel = 333;

constexpr CardParam kBlock[] = {
    Param(0, "Osc1NoiseLevel", 121, "Nois", SmallAt(0, 0), 4).WithHint(kNoiseLevelHint),
    Param(1, "Osc1NoiseAdjust", 64, "Adj", SmallAt(0, 1), 5019).WithHint(kNoiseAdjustHint),
    Param(2, "Osc1EnvTarget", 110, "Env", SmallAt(0, 2), 128).WithHint(kEnvTargetHint),
    Param(3, "Noise Type", 1, "Type", SmallAt(1, 0), 2).Typed(ParamKind::RangePercent, 0, 32, 1),
    VibFrq(7, -12, SmallAt(1, 1)),
    VibGain(8, "VibG", SmallAt(1, 2)),
};

constexpr CardIdentity kIdentity{
    "Bottle", {'B', 'l', 'W', 'B'}, 1318, "A basic helmholtz resonator and air jet model."};

class TRizudUdivInstrument final : public TModelCard<Variant::Dynamic, TDSPSTK_BlowBotl> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock)
    {
        EnvContAmt = kEnvelopeContinue;
        GainLevelDefault = kGainLevel;
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override
    {
        std::unique_ptr<TVORNVoice> v = TModelCard::CreateVoice(Index);
        static_cast<VoiceT&>(*v).NoteOnTable = true;
        return v;
    }
};

} // namespace

TDSPPLuginX** physical::BottleRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
