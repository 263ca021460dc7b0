#pragma once

// The note-on voice choice of the cards that keep a fixed array of voice records (BSynth,
// VStringSynth): a free voice when there is one, else the oldest released voice if it is the
// oldest seen, else the oldest voice; equal ages go to the later voice.

#include <algorithm>
#include <cstdint>
#include <span>

#include "dsp/envelopes.h"
#include "plugins/dsp_plugin_x.h"

namespace inst {

enum FixedVoiceState : uint8_t { kVoiceSounding = 0, kVoiceReleased = 1, kVoiceIsFree = 2 };

struct FixedVoiceChoice {
    int32_t Voice = -1;  // -1: no voice
    bool Reused = false; // a released voice was taken back
    bool Stolen = false; // a sounding voice was taken
    bool AnyHeld = false;
};

// Voice needs State and Age. Frees the voice it takes back; Count is the voice count.
template <class Voice> FixedVoiceChoice ChooseFixedVoice(std::span<Voice> Voices, int32_t Count)
{
    FixedVoiceChoice r;
    int32_t best = 0, candidate = 0, released = -1;
    bool freeSeen = false;
    const int32_t n = Count < int32_t(Voices.size()) ? Count : int32_t(Voices.size());
    for (int32_t i = 0; i < n; ++i) {
        const Voice& v = Voices[size_t(i)];
        if (v.State == kVoiceIsFree) {
            candidate = -1;
            freeSeen = true;
            continue;
        }
        if (!freeSeen && v.Age >= best) {
            candidate = i;
            best = v.Age;
            if (v.State == kVoiceReleased) released = i;
        }
        if (v.State == kVoiceSounding) r.AnyHeld = true;
    }
    if (!freeSeen && candidate >= 0) {
        const int32_t taken = released >= 0 ? released : candidate;
        Voices[size_t(taken)].State = kVoiceIsFree;
        r.Reused = released >= 0;
        r.Stolen = released < 0;
    }
    for (int32_t i = 0; i < n && r.Voice < 0; ++i)
        if (Voices[size_t(i)].State == kVoiceIsFree) r.Voice = i;
    return r;
}

// The voice whose envelope (and string) a legato start continues: the last voice started when
// there is one voice, else the lowest-numbered sounding one.
template <class Voice> Voice* LegatoReference(std::span<Voice> Voices, int32_t Count, Voice* Last)
{
    if (Count == 1) return Last;
    for (int32_t i = 0; i < Count && i < int32_t(Voices.size()); ++i)
        if (Voices[size_t(i)].State == kVoiceSounding) return &Voices[size_t(i)];
    return nullptr;
}

// The voice count a card may use of its records: Count held to 1 .. the records; the voices at
// or above it are freed at once (they would never be rendered or freed again) and the active
// count follows.
template <class Voice> int32_t LimitVoices(std::span<Voice> Voices, int32_t Count, int32_t& Active)
{
    const int32_t n = Count < 1 ? 1 : Count > int32_t(Voices.size()) ? int32_t(Voices.size()) : Count;
    for (size_t i = size_t(n); i < Voices.size(); ++i) {
        if (Voices[i].State != kVoiceIsFree && Active > 0) --Active;
        Voices[i].State = kVoiceIsFree;
    }
    return n;
}

// What callers may read of a card with fixed voice records: the records (empty for a card of
// another class), its voice count and its active-voice count.
template <class Card, class Voice> std::span<const Voice> RecordsOf(const TDSPPLuginX& C)
{
    const auto* c = dynamic_cast<const Card*>(&C);
    return c ? std::span<const Voice>(c->VoiceRecords) : std::span<const Voice>();
}
template <class Card> int32_t VoiceCountOf(const TDSPPLuginX& C)
{
    const auto* c = dynamic_cast<const Card*>(&C);
    return c ? c->Polyphony : 0;
}
template <class Card> int32_t ActiveVoicesOf(const TDSPPLuginX& C)
{
    const auto* c = dynamic_cast<const Card*>(&C);
    return c ? c->SoundingCount : 0;
}

// After Initialize: these cards build no voice pool whose swap would apply the parameters
// later, so they take them at once.
inline void ApplyEveryParameter(TDSPPLuginX& Card)
{
    Card.BeginUpdate(true);
    Card.UpdateAllParameters();
    Card.EndUpdate(true);
}

// A legato start's envelope: gated at the note's level from its first stage, taking over the
// reference's level when a released voice was reused, else from silence.
inline void ContinueEnvelope(TDSPEnvelope& Env, TDSPEnvelope* Reference, float Velocity, bool Reused)
{
    // A release still waiting for its frame in this block belongs to the note before.
    if (Env.ResetFrame > 0) {
        Env.ResetFrame = 0;
        Env.Reset();
    }
    Env.Finished = false;
    Env.Gate = Velocity;
    Env.Velocity = Velocity;
    Env.Position = 0;
    if (Reused && Reference)
        Env.TakeOverLevel(Reference);
    else
        Env.Silence();
}

// The first pitch bend inside a block, on the cards that render each voice's whole block on
// its own grid: the voices keep the bend before it up to its frame.
struct BlockBend {
    int32_t Frame = 0; // into the card's render; 0: none inside this block
    float Before = 0.0f;
    // Before the card hands Event on.
    void See(const TDSPPLuginX& Card, const TCardMidiEvent& Event)
    {
        if (Frame > 0 || Event.Kind != cards::kKindPitchBend || Card.EventRenderFrame() <= 0) return;
        Frame = Card.EventRenderFrame();
        Before = Card.PitchBendSemitones;
    }
    // The frame of a voice's render, delayed by Delay frames, from which the new bend sounds.
    int32_t At(int32_t Delay) const { return Frame > 0 ? std::max(Frame - Delay, 0) : 0; }
};

} // namespace inst
