#pragma once

// One Universal oscillator on its own settings record: 44.1 kHz, 1 ms blocks, the level
// envelope at full.

#include <cstdint>
#include <vector>

#include "cards/pam/pam_osc.h"
#include "dsp/rate_info.h"
#include "foundation/signal_blocks.h"
#include "synthengine/voices.h"

namespace pam_test {

inline constexpr int32_t kRigRate = 44100, kRigMs = 44;

struct OscRig {
    TDSPRateInfo info = MakeRateInfo(kRigRate, kRigMs);
    pam::TPAMOscSettings s;
    pam::TDSPPAMOsc osc;
    std::vector<float> block = std::vector<float>(kRigMs + kBlockSpareSamples, 0.0f);

    explicit OscRig(int16_t Source)
    {
        InitSignalBlocks();
        s.Enabled = 1;
        s.Source = Source;
        osc.SetSettings(&s);
        osc.SetInfo(info);
        osc.EnvStates[7].Output = 1.0f;
    }
    // The settings applied as the card's marks would apply them.
    void Apply()
    {
        osc.ApplyResources();
        osc.SelectRoutines();
    }
    void StartNote(uint8_t PrevState = kVoiceFree)
    {
        VoiceTriggerRecord t;
        t.PrevState = PrevState;
        osc.Prepare();
        osc.StartNote(nullptr, t);
        osc.NoteStartHook();
    }
    // Renders Blocks blocks and returns the samples.
    std::vector<float> Render(int32_t Blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            osc.ProcessInPlace(block.data());
            out.insert(out.end(), block.begin(), block.begin() + kRigMs);
        }
        return out;
    }
};

inline int32_t RisingCrossings(const std::vector<float>& x)
{
    int32_t n = 0;
    for (size_t i = 1; i < x.size(); ++i)
        n += x[i - 1] < 0.0f && x[i] >= 0.0f;
    return n;
}

} // namespace pam_test
