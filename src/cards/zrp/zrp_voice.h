#pragma once

// What a voice of this family keeps beyond the synth voice: the control-tick clock the render
// loop steps and a note-off waiting for its frame. V is the synth voice class the card plays
// (one to six oscillators).

#include <array>
#include <cstdint>

#include "dsp/mp_envelope_data.h"
#include "synthengine/voices.h"

namespace zrp {

// A float that ramps once per sub-block toward its target: the sub-block starts at Start and
// adds the increment after every sample.
struct GainRamp {
    float Stored = 0.0f, Start = 0.0f;
};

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
    // oscillator and modulation envelopes, the pitch ramps) lets go from the next tick on.
    // A tick run inside another one runs plain.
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
    }

    // After the amplitude envelopes' render: in the block a note-off splits, what reads their
    // value once a millisecond (the oscillators' gain ramps) reads it as held until the next tick.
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
        LettingGo = false;
        if (OutputsHeld) {
            this->Envelope1.OutputValue = ReleasedOutputs[0];
            this->Envelope2.OutputValue = ReleasedOutputs[1];
            OutputsHeld = false;
        }
        for (auto& e : this->ExtraEnvelopes)
            e->Reset();
        auto release = [](TMPEnvState* States, int32_t Count) {
            for (int32_t i = 0; i < Count; ++i)
                if (States[i].Envelope && States[i].Active) States[i].Envelope->ReleaseState(States[i]);
        };
        release(this->MPStatesA.data(), this->MPCountA);
        release(this->MPStatesB.data(), this->MPCountB);
    }

    bool LettingGo = false, OutputsHeld = false;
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
