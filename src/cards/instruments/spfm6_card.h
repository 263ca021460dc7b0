#pragma once

// SPFMSynth6: the light six-oscillator card as a 6 x 6 phase-modulation matrix. Each frame every
// oscillator's phase is offset by the previous frame's enveloped outputs of all six; only
// oscillator 1 is heard. The subtractive family has a card class of the same name elsewhere.

#include <array>
#include <cstdint>

#include "cards/instruments/light_cards.h"

namespace inst::spfm {

inline constexpr int32_t kParameterCount = 228;
inline constexpr int32_t kAmpEnv1 = 188, kAmpEnv2 = 189, kFirstRoute = 190, kEnv1DB = 226, kEnv2DB = 227;

// The routing parameter from oscillator J into oscillator K (1-based, as the names count).
constexpr int32_t RouteIndex(int32_t J, int32_t K) { return kFirstRoute + 6 * (J - 1) + (K - 1); }

class TSPFMSynth6 : public light::TLightInstr6Osc {
public:
    TSPFMSynth6();

    void Process() override;
    // Frames From..To of the sounding voices.
    void RenderRun(float* Out, int32_t From, int32_t To);
    void ReadControllerDepths() override;
    void InstrumentParameterChanged(int32_t Index) override;
    int32_t DeclareInstrumentParameters() override;

    std::array<float, 2> AmpEnv{1.0f, 0.0f};
    // Sines (the default wave) are stepped inline; off, every oscillator through its node.
    bool InlineSine = true;
    // R[source][target], 0-based.
    std::array<std::array<float, 6>, 6> Route{};
};

} // namespace inst::spfm
