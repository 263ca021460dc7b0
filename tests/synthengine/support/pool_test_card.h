#pragma once

// The smallest instrument on the voice pool: a sine per voice through the voice's first
// ADSR. Tests of the pool and of later card layers drive it with MIDI and render it.

#include "synthengine/glide.h"
#include "synthengine/voices.h"

namespace synth_test {

inline constexpr int32_t kPoolVoicesParameter = cards::kFirstOwnParameter; // 1..32, default 8

class PoolTestVoice : public TDSPEnvVoice {
public:
    PoolTestVoice();
    void NoteStart() override;
    // Adds the voice's sine times its envelope to Out (stereo, N frames).
    void Render(float* Out, int32_t N);

    double Phase = 0.0;
    double Increment = 0.0;
};

class PoolTestCard : public TRizududivSynth<TDSPPLuginX> {
public:
    PoolTestCard();
    void DeclareParameters() override;
    void ParameterChanged(int32_t Index) override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    void TriggerVoice(VoiceTriggerRecord& Record) override
    {
        TRizududivSynth::TriggerVoice(Record);
        LastTrigger = Record;
    }
    void Process() override;
    bool ProcessBlock() override;

    PoolTestVoice* TestVoice(int32_t Index) const { return static_cast<PoolTestVoice*>(Voice(Index)); }
    // Sets the polyphony and renders one block so the pool is built.
    void Build(int32_t Voices, bool Extra = false);

    float Gain = 0.2f;
    VoiceTriggerRecord LastTrigger; // the record of the latest trigger
};

} // namespace synth_test
