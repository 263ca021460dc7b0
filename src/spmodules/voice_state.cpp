#include "spmodules/voice_state.h"

#include <algorithm>
#include <iterator>

#include "spmodules/envelope_modules.h"
#include "spmodules/sp_base.h"

void spm::ResetVoiceStates(std::span<TSPBAse* const> Modules)
{
    for (TSPBAse* m : Modules) {
        // Past the voice combiner a module plays the card's sound, not a voice's: an echo
        // rings on. An envelope there still follows a gate, and starts again from 0.
        const bool envelope = std::find(std::begin(kEnvelopeTypes), std::end(kEnvelopeTypes), m->ModuleType) !=
                              std::end(kEnvelopeTypes);
        if (!m->VoiceRegion && !envelope) continue;
        for (int16_t v = 0; v < m->VoiceCount; ++v)
            if (TDSPControl* e = m->EngineOf(v)) e->ResetState();
    }
}

void spm::CarryVoiceStates(std::span<TSPBAse* const> From, std::span<TSPBAse* const> To)
{
    for (TSPBAse* to : To) {
        const auto same = std::find_if(From.begin(), From.end(), [&](const TSPBAse* f) {
            return f->ProcessorID == to->ProcessorID && f->ModuleType == to->ModuleType;
        });
        if (same != From.end()) to->CopyVoiceStateFrom(**same);
    }
}
