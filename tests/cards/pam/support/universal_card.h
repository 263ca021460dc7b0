#pragma once

// The Universal card as the tests make it: the project's sampler around it, the noise table
// made as at start, the card initialised with Voices voices and one block rendered.

#include <cstdint>
#include <memory>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_synth.h"
#include "foundation/signal_blocks.h"
#include "sampler/sampler.h"

namespace pam_test {

struct GlobalSamplerScope {
    GlobalSamplerScope() { CreateGlobalSampler(); }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
    GlobalSamplerScope(const GlobalSamplerScope&) = delete;
    GlobalSamplerScope& operator=(const GlobalSamplerScope&) = delete;
};

inline std::unique_ptr<pam::TPAMSynth> MakeCard(int32_t Voices = 2)
{
    InitSignalBlocks();
    std::unique_ptr<pam::TPAMSynth> c(static_cast<pam::TPAMSynth*>(*pam::UniversalRizudUdivMain()));
    c->Initialize();
    // The "Voices" parameter decides the pool size.
    c->SetParameter(c->VoicesParameter, float(Voices));
    c->RequestPolyphony(Voices, false);
    c->ProcessBlock();
    return c;
}

} // namespace pam_test
