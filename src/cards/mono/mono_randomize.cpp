/*
 * Draws random values from the card's own generator and passes them to its parameter setters, so
 * an envelope or oscillator patch changes within musical ranges.
 */
#include "cards/mono/mono_randomize.h"

#include <algorithm>

#include "cards/mono/mono_bases.h"
#include "foundation/conversions.h"

namespace mono {

void RandomizeEnvelope(TMonoSynthBase& Card, int32_t Style, int32_t Attack, int32_t Decay, int32_t Sustain,
                       int32_t Release)
{
    if (Style < 0) return;
    // Styles above 3 count as 3, so the scale runs from 1 to 4.
    const float scale = 1.0f + float(std::min(Style, 3));
    auto time = [&](float MaxMs) {
        // Squaring the draw favours short times: at style 1, a draw of 0.5 gives the attack 1 +
        // 0.25 * 250 * 2 = 126 ms.
        const float r = Card.Random01();
        return float(RoundF(MsToTimecents(1.0f + r * r * MaxMs * scale)));
    };
    Card.SetParameter(Attack, time(250.0f));
    Card.SetParameter(Decay, time(1000.0f));
    Card.SetParameterNormalized(Sustain, Card.Random01());
    Card.SetParameter(Release, time(800.0f));
}

void RandomizeOscillator(TMonoSynthBase& Card, const TRandomizeSettings& Settings, int32_t Amp, int32_t Fine,
                         int32_t Coarse, int32_t Bank, int32_t Wave)
{
    // A part given as kNoParam stops before its chance is drawn, so it uses up no random number.
    if (Amp != kNoParam && Card.Random01() < Settings.AmpChance)
        Card.SetParameter(Amp, float(LinToLevel(0.25f + 0.75f * Card.Random01())));
    if (Coarse != kNoParam && Card.Random01() < Settings.CoarseChance)
        Card.SetParameter(Coarse, float(RoundF((2.0f * Card.Random01() - 1.0f) * 12.0f)));
    if (Fine != kNoParam && Card.Random01() < Settings.FineChance)
        Card.SetParameter(Fine, float(RoundF((2.0f * Card.Random01() - 1.0f) * 20.0f)));
    if (Wave != kNoParam && Card.Random01() < Settings.WaveChance) {
        const int32_t bank = Settings.GivenWaveBank >= 0 ? Settings.GivenWaveBank : 0;
        if (Bank != kNoParam) Card.SetParameter(Bank, float(bank));
        Card.SetParameter(Wave, float(Settings.GivenWave >= 0 ? Settings.GivenWave : Card.RandomInt(120)));
    }
}

} // namespace mono
