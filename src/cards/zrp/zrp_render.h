#pragma once

// The fixed order in which a card of this family renders its voices, and the output stage
// that shapes a voice by its two amplitude envelopes and writes it into the card mix. Cards own
// the oscillator stage and the control tick; nothing here allocates or locks.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/float4.h"
#include "synthengine/voices.h"

namespace zrp {

// The voices' own states, so code using this namespace sees one name for each.
using ::kVoiceFree;
using ::kVoiceHeld;
using ::kVoiceReleased;

// An envelope-2 amount this small counts as off.
inline bool Env2Off(float Amount2) { return std::fabs(Amount2) < 0.01f; }

// gain[i] = (1 - (1 - e1) a1) (1 - (1 - e2) a2) g, the envelope-2 factor skipped when it is off.
inline void VoiceGain(const float* E1, const float* E2, const float* Gate, float A1, float A2, int32_t S, float* Gain)
{
    if (Env2Off(A2) || !E2) {
        for (int32_t i = 0; i < S; ++i)
            Gain[i] = (1.0f - (1.0f - E1[i]) * A1) * Gate[i];
        return;
    }
    for (int32_t i = 0; i < S; ++i)
        Gain[i] = (1.0f - (1.0f - E1[i]) * A1) * (1.0f - (1.0f - E2[i]) * A2) * Gate[i];
}

// The first voice of a block overwrites the mix, every further one adds.
inline void WriteVoiceToOutput(bool First, const float* WorkL, const float* WorkR, const float* Gain, int32_t S,
                               float* MixL, float* MixR)
{
    if (First) {
        for (int32_t i = 0; i < S; ++i) {
            MixL[i] = WorkL[i] * Gain[i];
            MixR[i] = WorkR[i] * Gain[i];
        }
    } else {
        for (int32_t i = 0; i < S; ++i) {
            MixL[i] += WorkL[i] * Gain[i];
            MixR[i] += WorkR[i] * Gain[i];
        }
    }
}

// Envelope 2 waits, holding its start value, while a held voice is younger than its delay;
// a released voice starts it at once.
inline bool Env2Waits(int32_t Age, int32_t Env2DelaySamples, uint8_t State)
{
    return Age < Env2DelaySamples && State == kVoiceHeld;
}

// Env provides Render(float*, S) and Current().
template <class Env>
inline void RenderVoiceEnvelopes(Env& E1, Env& E2, float* Block1, float* Block2, int32_t Age, int32_t Env2DelaySamples,
                                 uint8_t State, int32_t S)
{
    E1.Render(Block1, S);
    if (!Env2Waits(Age, Env2DelaySamples, State)) {
        E2.Render(Block2, S);
    } else {
        dsp::Fill4(Block2, S, E2.Current());
    }
}

// The same decisions for a card whose envelopes run sample by sample elsewhere: each envelope
// only carries out a pending recalculation (Env provides RecalcIfMarked()), and a waiting
// envelope 2 fills its block with its held value. Kept for its callers: no card of the engine runs
// its envelopes sample by sample yet.
template <class Env>
inline void RefreshVoiceEnvelopes(Env& E1, Env& E2, float* Block2, int32_t Age, int32_t Env2DelaySamples, uint8_t State,
                                  int32_t S)
{
    E1.RecalcIfMarked();
    if (!Env2Waits(Age, Env2DelaySamples, State))
        E2.RecalcIfMarked();
    else
        dsp::Fill4(Block2, S, E2.Current());
}

// A voice's block is done: the oldest voice so far is noted, and one whose envelopes have
// finished goes free.
template <class Card, class VoiceT> void EndVoiceBlock(Card& C, VoiceT& V, int32_t Index, int32_t& BestAge)
{
    if (V.Age >= BestAge) {
        C.OldestVoiceIndex = Index;
        BestAge = V.Age;
    }
    if (C.EnvelopesFinished(V)) {
        V.State = kVoiceFree;
        --C.ActiveVoices;
    }
}

// One block of a card's voices, in sub-blocks of S samples through B. The Card provides:
// VoiceSlots(), Voice(i) with State, TickCounter, Age; ActiveVoices; ControlTick(v),
// RenderEnvelopes(v), OscillatorStage(v), ProcessFilters(v), WriteOutput(v, First, Offset),
// EnvelopesFinished(v), ClearMix(), OldestVoiceIndex. Returns whether any voice sounded; the
// caller then runs the FX rack and the output stage either way.
template <class Card> bool RenderVoiceBlock(Card& C, int32_t S, int32_t B)
{
    bool sounded = false;
    if (C.ActiveVoices > 0) {
        // The first sounding voice overwrites every sub-block it writes, so no stale mix survives
        // when a block spans several sub-blocks.
        bool first = true;
        int32_t bestAge = 0;
        for (int32_t i = 0; i < C.VoiceSlots(); ++i) {
            auto& v = C.Voice(i);
            if (v.State == kVoiceFree) continue;
            sounded = true;
            if (v.TickCounter == -1) C.ControlTick(v);
            for (int32_t offset = 0; offset < B; offset += S) {
                if (v.TickCounter >= S) C.ControlTick(v);
                v.TickCounter += S;
                C.RenderEnvelopes(v);
                C.OscillatorStage(v);
                C.ProcessFilters(v);
                C.WriteOutput(v, first, offset);
            }
            first = false;
            EndVoiceBlock(C, v, i, bestAge);
        }
    }
    if (!sounded) C.ClearMix();
    return sounded;
}

} // namespace zrp
