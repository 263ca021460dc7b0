#pragma once

// QVFMSynth: the light two-oscillator card as a one-phase FM voice. Each voice keeps a phase in
// cycles at oscillator 1's pitch; three modulators read oscillator 2's wave at phases derived
// from it and bend the phase at which oscillator 1's wave is read, in one of five routes. Mono:
// the left shaper and filters only, the same sample on both channels. QVFMSynth2 and other
// instruments have classes of this name, so it keeps to its own namespace.

#include <array>
#include <cstdint>

#include "cards/instruments/light_cards.h"

namespace inst::qvfm1 {

inline constexpr int32_t kParameterCount = 118;
inline constexpr int32_t kRouteParam = 104, kDepthParam = 105, kEnv1Param = 108, kEnv2Param = 111;
inline constexpr int32_t kAmpEnv1 = 114, kAmpEnv2 = 115, kEnv1DB = 116, kEnv2DB = 117;
inline constexpr int32_t kNoModulation = 4;

// The carrier phase of route Route at voice phase P, with modulator depths D (a depth at 0 or
// below leaves its stage out) and W reading the modulators' wave at a phase in cycles.
template <class Read> inline float CarrierPhase(int32_t Route, float P, const std::array<float, 3>& D, Read&& W)
{
    auto stage = [&](float At, float Depth) { return Depth > 0.0f ? Depth * W(At) : 0.0f; };
    switch (Route) {
    case 0: {
        const float t = P + stage(P, D[2]);
        const float u = P + stage(t, D[1]);
        return P + stage(u, D[0]);
    }
    case 1: {
        const float t = P + stage(P, D[2]) + stage(P, D[1]);
        return P + stage(t, D[0]);
    }
    case 2:
        return P + stage(P, D[2]) + stage(P, D[1]) + stage(P, D[0]);
    case 3: {
        const float t = P + stage(P, D[2]);
        return P + stage(t, D[1]) + stage(P, D[0]);
    }
    default:
        return P;
    }
}

class TRizudUdivInstrument : public light::TLightInstr2Osc {
public:
    TRizudUdivInstrument();

    void KeyChanged() override;
    void Process() override;
    // Frames From..To of the sounding voices.
    void RenderRun(float* Out, int32_t From, int32_t To);
    void RefreshVoice(TDSPSynthVoice& Voice) override;
    void TriggerVoice(VoiceTriggerRecord& Record) override;
    void InstrumentParameterChanged(int32_t Index) override;
    int32_t DeclareInstrumentParameters() override;

    // The light control update, then the voice's phase increment in cycles from oscillator 1.
    void VoiceControlTick(light::TLightVoice2& Voice, bool Advance = true);

    uint8_t Route = 0;
    // Per modulator: depth base, envelope-1 and envelope-2 amounts.
    std::array<float, 3> DepthBase{}, DepthEnv1{}, DepthEnv2{};
    std::array<float, 2> AmpEnv{1.0f, 0.0f};
};

} // namespace inst::qvfm1
