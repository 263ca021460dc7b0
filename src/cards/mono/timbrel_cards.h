#pragma once

// Timbrel and Timbrel2: plucked-string cards. Each voice plays one (Timbrel) or two (Timbrel2)
// string loops filled from an excitation oscillator at note start; Timbrel2 crossfades its two
// strings with a mix that the envelope, the LFO and controller 70 move.

#include <array>

#include "cards/mono/mono_bases.h"
#include "cards/mono/stereo_dc_block.h"

namespace mono {

// The eight parameters of one string, from its coarse tune on.
inline constexpr int32_t kStringCoarse = 0, kStringFine = 1, kStringWave = 2, kStringAmp = 3, kStringDetune = 4,
                         kStringChance = 5, kStringWaveLen = 6, kStringFrq = 7;

struct TimbrelLayout {
    int32_t Strings;
    int32_t ParamCount;
    std::array<int32_t, 2> FirstString; // coarse tune of each string
    std::array<int32_t, 2> Bank;
    int32_t EnvToDetune, LFOToDetune;
    int32_t Mix, EnvToMix, LFOToMix; // -1 on Timbrel
    int32_t FirstContinue;
    CardIdentity Identity;
    NrpnList Nrpns;
    const ParamRow* Rows; // the card's own before the continue group
    int32_t RowCount;
};

class TTimbrelBase : public TMonoSynthVEBase {
public:
    explicit TTimbrelBase(const TimbrelLayout& Layout);

    void ParameterChanged(int32_t Index) override;
    void Process() override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void DefaultControllerMap() override;
    void DeclareParameters() override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    std::string GetWaveParameterDisplay(int32_t Index, int32_t Value) const override;

    const TimbrelLayout Layout;
    std::array<float, 2> PitchOffset{};
    std::array<float, 2> DetuneValue{};
    float EnvToDetune = 0.0f, LFOToDetune = 0.0f;
    float OscMixValue = 0.5f, EnvToOscMix = 0.0f, LFOToOscMix = 0.0f;
    // A plucked string starts from a lopsided part cycle of its exciter: the mix carries DC.
    TStereoDCBlock DCBlock;
    // Test seam: false renders the two strings one after the other and crossfades after them,
    // as a render whose string blocks differ from the card's does.
    bool StringsTogether = true;
    // Test seam: false runs a lone voice's filter, gain and the DC blocker one after the
    // other, as with several voices.
    bool VoiceThroughDCBlock = true;

protected:
    // The parameter's string (0, 1) and its place in the string's eight, or -1.
    int32_t StringOf(int32_t Index, int32_t& Offset) const;
};

class TTimbrel : public TTimbrelBase {
public:
    TTimbrel();
};

class TTimbrel2 : public TTimbrelBase {
public:
    TTimbrel2();
};

} // namespace mono
