#pragma once

// A note-off inside the block on the family's oscillator, string and FM cards: their generators
// render up to its frame as held, and from it on what the modulation envelope's release (and
// the FM operator envelopes') gives. The volume envelope lets go in the output stage.

#include <cstdint>

#include "cards/mono/mono_render.h"
#include "cards/mono/mono_voices.h"

namespace mono {

// The modulation envelope's level the generators read in the part being rendered: the block's
// held one before the note-off's frame, the released envelope's from it.
inline float GeneratorModEnvLevel(const MonoSynthRender& Render, const TDSPMonoSynthVoice& Voice)
{
    return Voice.GeneratorsReleased ? Voice.ModEnvelope.Output : Render.ModEnvLevel;
}

// The generators' pitch in that part: the render's, moved from the note-off's frame by what the
// released modulation envelope changes of it.
inline float GeneratorPitch(const MonoSynthRender& Render, const TDSPMonoSynthVoice& Voice)
{
    if (!Voice.GeneratorsReleased) [[likely]]
        return Render.ModPitch;
    return Render.ModPitch + (Voice.ModEnvelope.Output - Render.ModEnvLevel) * Render.EnvToPitch;
}

// Frames From..To of Voice through Part(From, To), in two parts where a note-off's frame falls
// among them: the envelopes the generators read let go there and the modulation envelope takes
// its first release step. What the last part returns.
template <class F> auto RenderReleasing(TDSPMonoSynthVoice& Voice, int32_t From, int32_t To, F&& Part)
{
    const int32_t at = Voice.PendingReleaseFrame;
    if (at > 0 && at >= From && at < To && !Voice.GeneratorsReleased) [[unlikely]] {
        if (at > From) Part(From, at);
        Voice.ReleaseGeneratorEnvelopes();
        Voice.ModEnvelope.Tick(nullptr);
        return Part(at, To);
    }
    return Part(From, To);
}

} // namespace mono
