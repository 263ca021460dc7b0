#pragma once

// What a voice of this family keeps beyond the synth voice: the control-tick clock the render
// loop steps. V is the synth voice class the card plays (one to six oscillators).

#include <cstdint>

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
        V::Trigger(Record);
        // A started voice runs its control tick at once in the next block.
        TickCounter = -1;
        VoiceTickCount = 0;
        ReleaseAge = 0;
    }

    int32_t TickCounter = -1; // samples since the last control tick; -1 just started
    uint8_t VoiceTickCount = 0;
    int32_t ReleaseAge = 0;
};

} // namespace zrp
