/*
 * Draws random values from a card's generator and applies them to its envelopes, oscillators and
 * oscillator envelopes. Every step takes its numbers from the one Source, so changing the order of
 * the steps changes what a seed produces.
 */
#include "cards/zrp/zrp_randomize.h"

#include <cmath>

namespace zrp {

float TCardRandomSource::Real()
{
    const float r = std::uniform_real_distribution<float>(0.0f, 1.0f)(Generator);
    // The float distribution may round up to 1; the source promises [0, 1).
    return r < 1.0f ? r : std::nextafter(1.0f, 0.0f);
}

void RandomizeInstrument(TDSPPLuginX& Card, const TRandomizeSettings& Settings, std::span<const OscRandomIndexes> Oscs,
                         int32_t FirstOscEnv, int32_t OscEnvs, TRandomSource& Source)
{
    constexpr int32_t kOscEnvParams = 15;
    // The copy lets EnvelopeKind change per envelope; it still holds Envelope2Kind when the
    // oscillators and modulators are drawn.
    TRandomizeSettings s = Settings;
    s.EnvelopeKind = Settings.Envelope1Kind;
    Card.RandomizeEnvelope(17, 18, 19, 20, s, Source);
    s.EnvelopeKind = Settings.Envelope2Kind;
    Card.RandomizeEnvelope(21, 22, 23, 24, s, Source);
    for (const OscRandomIndexes& o : Oscs)
        Card.RandomizeOscillator(o.Amount, o.Pan, o.Waveform, o.WaveBank, o.Tune, o.Finetune, s, Source);
    for (int32_t n = 0; n < OscEnvs; ++n)
        Card.RandomizeModulator(FirstOscEnv + kOscEnvParams * n, s, Source);
}

} // namespace zrp
