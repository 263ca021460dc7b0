#pragma once

// QVFMSynth2: the light two-oscillator card with its oscillator render replaced by phase
// warping. Each oscillator reads its waveform at a phase that three cascaded sine stages bend;
// the stage amplitudes follow the envelopes and the LFOs. It adds amplitude-envelope depths,
// envelope curves and two phase-range controls from index 104 on; 10..103 stay SPSynth2's.

#include <array>
#include <cmath>
#include <cstdint>

#include "cards/instruments/light_cards.h"
#include "cards/zrp/dc_blocker.h"
#include "dsp/computed_oscillators.h"

namespace inst::qvfm {

inline constexpr int32_t kParameterCount = 138;
inline constexpr int32_t kFirstOwn = 104;
inline constexpr int32_t kMaxPhase = 134, kPhaseDiff = 135;

class TRizudUdivInstrument : public light::TLightInstr2Osc {
public:
    TRizudUdivInstrument();

    void KeyChanged() override;
    void Process() override;
    // Frames From..To of the sounding voices.
    void RenderRun(float* Out, int32_t From, int32_t To);
    void ReadControllerDepths() override;
    void RefreshVoice(TDSPSynthVoice& Voice) override;
    void StartVoice(int16_t Index) override;
    void InstrumentParameterChanged(int32_t Index) override;
    int32_t DeclareInstrumentParameters() override;

    // The control update of the light level, then the FM steps and the six warp amplitudes.
    void UpdateFMControls(light::TLightVoice2& Voice, bool Advance = true);

    std::array<float, 2> AmpEnv{1.0f, 0.0f};
    // [modulator][stage]
    std::array<std::array<float, 3>, 2> WarpAmt{}, WarpEnv1{}, WarpEnv2{};
    // [modulator][LFO]
    std::array<std::array<float, 3>, 2> WarpLFO{};
    std::array<uint8_t, 2> WarpAbs{1, 1}, WarpLFOAbs{1, 1};
    float PhaseLimit = 1.0f;
    float PhaseWrap = 1.0f;
    // A warped phase reads the waveform lopsided: the mix carries DC.
    zrp::TStereoDCBlocker DCBlocker;
};

// The three warp stages of one oscillator's phase: sin 2 pi p times the stage amplitude, times p.
inline float WarpPhase(float Phase, const std::array<float, 3>& Amp, bool Abs)
{
    float p = Phase;
    for (size_t s = 0; s < 3; ++s) {
        const float w = dsp::SinCycles(p) * Amp[s];
        p = (Abs ? std::fabs(w) : w) * p;
    }
    return p;
}

} // namespace inst::qvfm
