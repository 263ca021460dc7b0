#pragma once

// The randomize steps the instrument cards share: both amplitude envelopes, every oscillator
// and every oscillator envelope, drawn from the card's own generator so a seed repeats a run.

#include <cstdint>
#include <random>
#include <span>

#include "plugins/dsp_plugin_x.h"

namespace zrp {

// Draws in [0, 1) from a card's generator, as the card's own randomize steps draw them.
class TCardRandomSource : public TRandomSource {
public:
    explicit TCardRandomSource(std::mt19937& Generator) : Generator(Generator) {}
    float Real() override;

private:
    std::mt19937& Generator;
};

// The parameters of one oscillator that randomizing touches; -1 leaves one alone.
struct OscRandomIndexes {
    int32_t Amount, Pan, Waveform, WaveBank, Tune, Finetune;
};

// Envelope 1 (17..20) by the settings' envelope-1 kind and envelope 2 (21..24) by its
// envelope-2 kind, then each oscillator, then OscEnvs oscillator envelopes of 15 parameters
// from FirstOscEnv.
void RandomizeInstrument(TDSPPLuginX& Card, const TRandomizeSettings& Settings, std::span<const OscRandomIndexes> Oscs,
                         int32_t FirstOscEnv, int32_t OscEnvs, TRandomSource& Source);

} // namespace zrp
