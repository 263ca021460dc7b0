#pragma once

// The fixed order in which a card of this family renders its voices, and the output stage
// that shapes a voice by its two amplitude envelopes and writes it into the card mix. Cards own
// the oscillator stage and the control tick; nothing here allocates or locks.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "cards/zrp/zrp_voice.h"
#include "dsp/float4.h"
#include "dsp/start_delay.h"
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

// A voice that started inside a block reaches the mix through its start delay: its sub-block is
// written alone into the cleared stretch of the mix, delayed there and laid over what the other
// voices wrote. The loop's MixLeft()/MixRight() give the mix, or null where the voice writes elsewhere
// too (then it keeps the block's start).
template <class Card, class VoiceT> void WriteVoice(Card& C, VoiceT& V, bool First, int32_t Offset, int32_t S)
{
    float* l = C.MixLeft();
    float* r = C.MixRight();
    const int32_t k = V.Delay.Frames();
    if (k == 0 || !l || !r || S > dsp::StartDelay::kMaxFrames) {
        C.WriteOutput(V, First, Offset);
        return;
    }
    l += Offset;
    r += Offset;
    std::array<float, 2 * dsp::StartDelay::kMaxFrames> before, own;
    for (int32_t i = 0; i < S; ++i) {
        before[size_t(2 * i)] = First ? 0.0f : l[i];
        before[size_t(2 * i + 1)] = First ? 0.0f : r[i];
    }
    std::fill_n(l, S, 0.0f);
    std::fill_n(r, S, 0.0f);
    C.WriteOutput(V, true, Offset);
    for (int32_t i = 0; i < S; ++i) {
        own[size_t(2 * i)] = l[i];
        own[size_t(2 * i + 1)] = r[i];
    }
    V.Delay.Apply(own.data(), S);
    for (int32_t i = 0; i < S; ++i) {
        l[i] = First ? own[size_t(2 * i)] : before[size_t(2 * i)] + own[size_t(2 * i)];
        r[i] = First ? own[size_t(2 * i + 1)] : before[size_t(2 * i + 1)] + own[size_t(2 * i + 1)];
    }
}

// What voices freed in an earlier block still had on their way through their start delays,
// added to the start of the mix once the block's voices are in.
struct DelayTails {
    std::array<float, 2 * dsp::StartDelay::kMaxFrames> Carry;
    int32_t Frames = 0;
    // A free voice's tail, if it has one; true when it had.
    bool Take(dsp::StartDelay& D)
    {
        const int32_t k = D.Frames();
        if (k == 0) return false;
        if (Frames == 0) Carry.fill(0.0f);
        Frames = std::max(Frames, k);
        D.Drain(Carry.data());
        return true;
    }
    template <class Card> void AddTo(Card& C, int32_t B) { AddInto(C.MixLeft(), C.MixRight(), B); }
    // Added to the start of a block of B frames in two planar channels; then empty.
    void AddInto(float* L, float* R, int32_t B)
    {
        if (!L || !R) return;
        for (int32_t i = 0; i < std::min(Frames, B); ++i) {
            L[i] += Carry[size_t(2 * i)];
            R[i] += Carry[size_t(2 * i + 1)];
        }
        Frames = 0;
    }
};

// The loop's control tick of a voice, through the voice's own (a note-off waiting for its frame).
template <class Card, class VoiceT> void TickVoice(Card& C, VoiceT& V)
{
    RunControlTick(V, [&] { C.ControlTick(V); });
}

// What a voice's control tick saw of it, so that the card's part of the tick can run again as
// it ran there.
struct TickView {
    uint8_t State = kVoiceFree;
    int32_t ReleaseAge = 0;
    float Env1 = 0.0f, Env2 = 0.0f, Level1 = 0.0f, Level2 = 0.0f;
};

// The frame inside its first millisecond of S at which voice V's note-off lets go what steps
// once a millisecond, on a loop that splits the millisecond there (Card provides LetGo(v, View,
// At) and SplitsReleases()); 0 for none.
template <class Card, class VoiceT> int32_t ReleaseSplit(Card& C, VoiceT& V, int32_t S)
{
    if constexpr (requires(TickView View) { C.LetGo(V, View, V.PendingRelease); }) {
        const int32_t at = V.PendingRelease;
        if (at > 0 && at < S && C.SplitsReleases()) [[unlikely]]
            return at;
    }
    return 0;
}

// One voice's block in a block with controllers inside it, or with the voice's note-off inside
// its first millisecond (Card provides KeptCount(), KeptFrame(k), PutValuesAt(frame),
// OscillatorRun(v, Done, Count), FilterRun(v, Done, Count) and Retake(v, View), and LetGo for the
// note-off): every sub-block's tick, envelopes and output as in the loop below, with the
// controller values of the frame the voice is heard at; its oscillators and filters in runs that
// end where a controller falls as the voice is heard (after its start delay), after which the
// card's part of the tick runs again with the new values, and where the note-off falls, after
// which the card lets go there what steps once a millisecond. A sub-block no controller or
// note-off falls inside renders as in the loop below.
template <class Card, class VoiceT> void RenderVoiceRuns(Card& C, VoiceT& V, bool First, int32_t S, int32_t B)
{
    const int32_t delay = V.Delay.Frames();
    const int32_t kept = C.KeptCount();
    TickView view;
    int32_t letGo = 0; // the note-off's frame in the millisecond rendering, 0: none
    const auto tick = [&] {
        view.ReleaseAge = V.ReleaseAge;
        view.State = V.State;
        if constexpr (requires { V.PendingRelease; })
            if (V.PendingRelease > 0) {
                view.State = kVoiceHeld;
                letGo = ReleaseSplit(C, V, S);
            }
        TickVoice(C, V);
        view.Env1 = V.Envelope1.OutputValue;
        view.Env2 = V.Envelope2.OutputValue;
        view.Level1 = V.Envelope1.Level;
        view.Level2 = V.Envelope2.Level;
    };
    C.PutValuesAt(delay);
    if (V.TickCounter == -1) tick();
    for (int32_t offset = 0; offset < B; offset += S) {
        C.PutValuesAt(offset + delay);
        if (V.TickCounter >= S) tick();
        V.TickCounter += S;
        C.RenderEnvelopes(V);
        int32_t done = 0;
        for (int32_t k = 0;;) {
            // The next controller inside the millisecond as the voice is heard, or its end.
            const auto frame = [&] { return C.KeptFrame(k) - delay - offset; };
            while (k < kept && (frame() <= done || frame() >= S))
                ++k;
            const int32_t next = k < kept ? frame() : S;
            const bool release = letGo > done && letGo <= next;
            const int32_t at = release ? letGo : next;
            if (at >= S) break;
            C.OscillatorRun(V, done, at - done);
            C.FilterRun(V, done, at - done);
            done = at;
            if (at == next) {
                C.PutValuesAt(offset + at + delay);
                ++k;
            }
            if (!release) {
                C.Retake(V, view);
            } else if constexpr (requires { C.LetGo(V, view, at); }) {
                C.LetGo(V, view, at);
            }
        }
        letGo = 0;
        if (done == 0) {
            C.OscillatorStage(V);
            C.ProcessFilters(V);
        } else {
            C.OscillatorRun(V, done, S - done);
            C.FilterRun(V, done, S - done);
        }
        WriteVoice(C, V, First, offset, S);
    }
}

// Whether loop C has controllers inside its block to render at their frames.
template <class Card> bool HasKeptControllers(Card& C)
{
    if constexpr (requires { C.KeptCount(); })
        return C.KeptCount() > 0;
    else
        return false;
}

// Whether loop C renders its block in runs: controllers, or a note-off on a sounding voice,
// inside it.
template <class Card> bool SplitsInside(Card& C, int32_t S)
{
    if (HasKeptControllers(C)) return true;
    for (int32_t i = 0; i < C.VoiceSlots(); ++i) {
        auto& v = C.Voice(i);
        if (v.State != kVoiceFree && ReleaseSplit(C, v, S) > 0) return true;
    }
    return false;
}

// One block of a card's voices, in sub-blocks of S samples through B. The Card provides:
// VoiceSlots(), Voice(i) with State, TickCounter, Age and Delay; ActiveVoices; ControlTick(v),
// RenderEnvelopes(v), OscillatorStage(v), ProcessFilters(v), WriteOutput(v, First, Offset),
// EnvelopesFinished(v), ClearMix(), MixLeft(), MixRight(), OldestVoiceIndex. Returns whether any voice
// sounded; the caller then runs the FX rack and the output stage either way.
template <class Card> bool RenderVoiceBlock(Card& C, int32_t S, int32_t B)
{
    bool sounded = false;
    DelayTails tails;
    // The first sounding voice overwrites every sub-block it writes, so no stale mix survives
    // when a block spans several sub-blocks.
    bool first = true;
    int32_t bestAge = 0;
    [[maybe_unused]] const bool runs = HasKeptControllers(C);
    for (int32_t i = 0; i < C.VoiceSlots(); ++i) {
        auto& v = C.Voice(i);
        if (v.State == kVoiceFree) {
            tails.Take(v.Delay);
            continue;
        }
        sounded = true;
        if constexpr (requires { C.KeptCount(); })
            if (runs || ReleaseSplit(C, v, S) > 0) {
                RenderVoiceRuns(C, v, first, S, B);
                first = false;
                EndVoiceBlock(C, v, i, bestAge);
                continue;
            }
        if (v.TickCounter == -1) TickVoice(C, v);
        for (int32_t offset = 0; offset < B; offset += S) {
            if (v.TickCounter >= S) TickVoice(C, v);
            v.TickCounter += S;
            C.RenderEnvelopes(v);
            C.OscillatorStage(v);
            C.ProcessFilters(v);
            WriteVoice(C, v, first, offset, S);
        }
        first = false;
        EndVoiceBlock(C, v, i, bestAge);
    }
    if (!sounded) C.ClearMix();
    if (tails.Frames > 0) {
        tails.AddTo(C, B);
        sounded = true;
    }
    return sounded;
}

// A voice of a group whose oscillator stages run side by side, with its sub-block's envelopes
// and work samples kept while the others take their turn.
template <class VoiceT, int32_t Frames> struct VoiceGroupSlot {
    VoiceT* Voice = nullptr;
    int32_t Lane = -1; // the voice's lane, or -1 when its stage rendered at once
    std::array<float, size_t(Frames)> WorkL{}, WorkR{}, Env1{}, Env2{};
};

// The loop above with the oscillator stages of up to Group.size() voices run together: each
// voice takes its control tick, envelopes and the setting up of its stage in turn, the stages
// run, then each voice's filters and output. A voice's own steps keep their order, and nothing
// a voice's filters or output read is written by another voice's tick. Stage(v, L, R, Lane)
// puts v's stage into lane Lane (true) or renders it into L and R at once; Run(Count) renders
// the lanes; Finish(v, Lane, L, R) hands a lane back to its voice and its samples to L and R.
// The loop provides, besides the above, its sub-block's Env1(), Env2(), WorkL() and WorkR().
template <class Loop, class Slots, class Stage, class Run, class Finish>
bool RenderVoiceGroups(Loop& C, Slots& Group, int32_t S, int32_t B, Stage&& StageVoice, Run&& RunLanes,
                       Finish&& FinishLane)
{
    bool sounded = false;
    DelayTails tails;
    {
        int32_t bestAge = 0;
        bool first = true; // the first sounding voice overwrites, as in the loop above
        const int32_t count = C.VoiceSlots();
        std::array<int32_t, std::tuple_size_v<Slots>> index{};
        for (int32_t i = 0; i < count;) {
            int32_t n = 0;
            for (; i < count && n < int32_t(Group.size()); ++i) {
                auto& v = C.Voice(i);
                if (v.State == kVoiceFree) {
                    tails.Take(v.Delay);
                    continue;
                }
                index[size_t(n)] = i;
                Group[size_t(n)].Voice = &v;
                ++n;
            }
            if (n == 0) break;
            sounded = true;
            for (int32_t offset = 0; offset < B; offset += S) {
                int32_t waiting = 0;
                for (int32_t k = 0; k < n; ++k) {
                    auto& g = Group[size_t(k)];
                    auto& v = *g.Voice;
                    if (offset == 0 && v.TickCounter == -1) TickVoice(C, v);
                    if (v.TickCounter >= S) TickVoice(C, v);
                    v.TickCounter += S;
                    C.RenderEnvelopes(v);
                    std::copy_n(C.Env1(), S, g.Env1.data());
                    std::copy_n(C.Env2(), S, g.Env2.data());
                    g.Lane = StageVoice(v, g.WorkL.data(), g.WorkR.data(), waiting) ? waiting++ : -1;
                }
                if (waiting > 0) RunLanes(waiting);
                for (int32_t k = 0; k < n; ++k) {
                    auto& g = Group[size_t(k)];
                    auto& v = *g.Voice;
                    std::copy_n(g.Env1.data(), S, C.Env1());
                    std::copy_n(g.Env2.data(), S, C.Env2());
                    if (g.Lane >= 0) {
                        FinishLane(v, g.Lane, C.WorkL(), C.WorkR());
                    } else {
                        std::copy_n(g.WorkL.data(), S, C.WorkL());
                        std::copy_n(g.WorkR.data(), S, C.WorkR());
                    }
                    C.ProcessFilters(v);
                    WriteVoice(C, v, first && k == 0, offset, S);
                }
            }
            first = false;
            for (int32_t k = 0; k < n; ++k)
                EndVoiceBlock(C, *Group[size_t(k)].Voice, index[size_t(k)], bestAge);
        }
    }
    if (!sounded) C.ClearMix();
    if (tails.Frames > 0) {
        tails.AddTo(C, B);
        sounded = true;
    }
    return sounded;
}

} // namespace zrp
