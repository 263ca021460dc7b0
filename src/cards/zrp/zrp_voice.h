#pragma once

// What a voice of this family keeps beyond the synth voice: the control-tick clock the render
// loop steps and a note-off waiting for its frame. V is the synth voice class the card plays
// (one to six oscillators).

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/mp_envelope_data.h"
#include "synthengine/voices.h"

namespace zrp {

// A float that ramps once per sub-block toward its target: the sub-block starts at Start and
// adds the increment after every sample.
struct GainRamp {
    float Stored = 0.0f, Start = 0.0f;
    // The stored value before this millisecond's tick, and the value its smoothing started from.
    float Before = 0.0f, From = 0.0f;
    // Where the last run inside the millisecond left the ramp, as its samples stepped it; NaN
    // when the card did not say.
    float Now = 0.0f;
};

// The Done of a millisecond that renders in one run: its ramps step as every tick has them.
inline constexpr int32_t kWholeMs = -1;

// After a run of Count samples from Done of a millisecond of S: a run that ends inside the
// millisecond notes where it left each ramp (Values), which the next run goes on from.
template <size_t N>
inline void EndRampRun(GainRamp* Ramps, const std::array<float, N>& Values, size_t Count, int32_t Done, int32_t Run,
                       int32_t S)
{
    if (Done < 0 || Done + Run >= S) return;
    for (size_t k = 0; k < Count && k < N; ++k)
        Ramps[k].Now = Values[k];
}

// A gain ramp's step over the next run of a millisecond of S samples with Done of them rendered
// (kWholeMs: the whole millisecond in one run), and its value at the run's start. The first run
// of a split millisecond smooths towards Target as every tick does and notes where it started. A
// run after a controller inside it smooths again from the tick's stored value with the new
// Target: it moves by what that changes of the millisecond's start value (a tick may take a near
// target at once) and ramps on to where the new smoothing ends.
// Inline for a whole millisecond, as every tick stepped before runs split one; the split runs'
// part stays out of the voice loops.
template <class Control>
[[gnu::noinline, gnu::cold]] float RampSplitRun(const Control& C, GainRamp& R, float Target, int32_t Done, int32_t S,
                                                float& Start);
template <class Control>
[[gnu::always_inline]] inline float RampRun(const Control& C, GainRamp& R, float Target, int32_t Done, int32_t S,
                                            float& Start)
{
    if (Done < 0) [[likely]] {
        const float step = C.SmoothValue(R.Stored, R.Start, Target);
        Start = R.Start;
        return step;
    }
    return RampSplitRun(C, R, Target, Done, S, Start);
}

template <class Control>
float RampSplitRun(const Control& C, GainRamp& R, float Target, int32_t Done, int32_t S, float& Start)
{
    if (Done == 0) {
        R.Before = R.Stored;
        const float step = C.SmoothValue(R.Stored, R.Start, Target);
        R.From = R.Start;
        R.Now = std::numeric_limits<float>::quiet_NaN();
        Start = R.Start;
        return step;
    }
    float stored = R.Before, from = R.Before;
    C.SmoothValue(stored, from, Target);
    const float rest = float(S - Done);
    const float now = std::isnan(R.Now) ? R.Start + (R.Stored - R.Start) * (float(Done) / float(S)) : R.Now;
    R.Now = std::numeric_limits<float>::quiet_NaN();
    Start = now + (from - R.From);
    R.From = from;
    R.Stored = stored;
    // The ramp's line as the next run reads it: Start at Done, Stored at S.
    R.Start = (Start * float(S) - stored * float(Done)) / rest;
    return (stored - Start) / rest;
}

template <class V = TDSPSynthVoice> class TZRPVoice : public V {
public:
    void Trigger(VoiceTriggerRecord& Record) override
    {
        // A note-off earlier in the block has let go by the time the voice starts again.
        if (PendingRelease > 0) {
            PendingRelease = 0;
            V::Release();
        }
        if (LettingGo) FinishRelease();
        V::Trigger(Record);
        // A started voice runs its control tick at once in the next block.
        TickCounter = -1;
        VoiceTickCount = 0;
        ReleaseAge = 0;
    }

    void Reset() override
    {
        if (LettingGo) FinishRelease();
        PendingRelease = 0;
        V::Reset();
    }

    // A note-off inside the block: the pool hears the voice released at once, its sound lets go
    // in the render (ControlTick), so nothing of it changes before the note-off's frame.
    void Release() override
    {
        if (LettingGo) FinishRelease();
        if (this->ReleaseFrame <= 0) {
            PendingRelease = 0;
            V::Release();
            return;
        }
        if (PendingRelease > 0) return; // already letting go at an earlier frame
        PendingRelease = this->ReleaseFrame;
        TVORNVoice::Release();
    }

    // The render's control tick. After a note-off inside the block the tick still sees the voice
    // held and the amplitude envelopes let go at the note-off's frame; what steps once a tick (the
    // oscillator and modulation envelopes, the pitch ramps) lets go from the next tick on, unless
    // the render lets it go at the frame (LetGoStepped). A tick run inside another one runs plain.
    template <class Tick> void ControlTick(Tick&& Run)
    {
        if (LettingGo) FinishRelease();
        const int32_t frame = PendingRelease;
        if (frame == 0) {
            Run();
            return;
        }
        PendingRelease = 0;
        this->State = kVoiceHeld;
        Run();
        this->State = kVoiceReleased;
        this->Envelope1.ResetAt(frame);
        this->Envelope2.ResetAt(frame);
        LettingGo = true;
        SteppedHeld = true;
    }

    // At the note-off's frame inside the millisecond whose tick heard the voice held: the
    // oscillator and modulation envelopes let go, and what reads the amplitude envelopes once a
    // millisecond reads their released values from here.
    void LetGoStepped()
    {
        if (!LettingGo) return;
        if (SteppedHeld) ReleaseStepped();
        if (OutputsHeld) {
            this->Envelope1.OutputValue = ReleasedOutputs[0];
            this->Envelope2.OutputValue = ReleasedOutputs[1];
            OutputsHeld = false;
        }
    }

    // After the amplitude envelopes' render: in the block a note-off splits, what reads their
    // value once a millisecond (the oscillators' gain ramps) reads it as held up to the note-off's
    // frame on a render that splits the millisecond there (LetGoStepped), else to the next tick.
    void HoldEnvelopeOutputs()
    {
        if (!LettingGo || OutputsHeld) return;
        ReleasedOutputs = {this->Envelope1.OutputValue, this->Envelope2.OutputValue};
        this->Envelope1.OutputValue = this->Envelope1.HeldOutputValue;
        this->Envelope2.OutputValue = this->Envelope2.HeldOutputValue;
        OutputsHeld = true;
    }

    int32_t TickCounter = -1; // samples since the last control tick; -1 just started
    uint8_t VoiceTickCount = 0;
    int32_t ReleaseAge = 0;
    // Frames into the next render at which a note-off lets the voice go; 0: none waiting.
    int32_t PendingRelease = 0;

private:
    // The rest of a release split in the last render, before anything else touches the voice.
    void FinishRelease()
    {
        LetGoStepped();
        LettingGo = false;
    }

    void ReleaseStepped()
    {
        SteppedHeld = false;
        for (auto& e : this->ExtraEnvelopes)
            e->Reset();
        auto release = [](TMPEnvState* States, int32_t Count) {
            for (int32_t i = 0; i < Count; ++i)
                if (States[i].Envelope && States[i].Active) States[i].Envelope->ReleaseState(States[i]);
        };
        release(this->MPStatesA.data(), this->MPCountA);
        release(this->MPStatesB.data(), this->MPCountB);
    }

    // LettingGo: a release split in the last render; SteppedHeld: what steps once a tick has
    // still to let go.
    bool LettingGo = false, OutputsHeld = false, SteppedHeld = false;
    std::array<float, 2> ReleasedOutputs{};
};

// A render loop's control tick Run of voice V, through the voice's own when it has one.
template <class VoiceT, class Tick> void RunControlTick(VoiceT& V, Tick&& Run)
{
    if constexpr (requires { V.PendingRelease; })
        V.ControlTick(Run);
    else
        Run();
}

} // namespace zrp
