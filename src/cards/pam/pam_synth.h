#pragma once

// Universal: a polyphonic card whose every voice carries eight multi-source oscillators over
// the whole engine of the subtractive family. The card owns one settings record per oscillator
// slot (every voice's oscillator of that slot reads it), the three 8 x 8 modulation matrices,
// the oscillator envelope settings and its link to the project's sampler.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_osc.h"
#include "cards/pam/pam_voice.h"
#include "cards/zrp/zrp_synth.h"
#include "dsp/fft.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/picture_source.h"

class TValueMap;

namespace pam {

inline constexpr int32_t kParamCount = 10050;
inline constexpr int32_t kProgramCount = 128;
inline constexpr int32_t kImageCount = 6;
inline constexpr int32_t kExtraEnvCount = 12;
inline constexpr int32_t kPitchModIndex = 11;
inline constexpr int32_t kMaxVoicesParam = 12;

// The engine's first twelve extra envelopes as this card names them, and the value each gives
// while it is off.
inline constexpr std::array<const char*, kExtraEnvCount> kExtraEnvNames = {
    "Amp", "Pan", "Pitch", "Cutoff", "Flt3", "Flt4", "ModIn", "FXSend", "DrySend", "FM", "RM/AM", "Synch"};
inline constexpr std::array<float, kExtraEnvCount> kExtraEnvOff = {1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};

// The modulation destinations the card adds to the engine's two lists, in order.
std::vector<zrp::ModDest> UniversalDests1();
std::vector<zrp::ModDest> UniversalDests2();

class TPAMSynth : public TRizudUdivZRPSynth<TRizududivGFXSynth> {
public:
    using Inherited = TRizudUdivZRPSynth<TRizududivGFXSynth>;

    TPAMSynth();
    ~TPAMSynth() override;

    // Places the inherited layers' roles at the card's indexes (no panels).
    void PrepareEditor() override;
    void DeclareParameters() override;

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    void RecomputeGlide() override;
    void Process() override;
    bool ProcessBlock() override;

    // Unloads the card's own sampler bank after asking; the default bank stays.
    void ClearLoadedBank();
    // Creates or frees the resources of oscillator slot Slot in every voice and serves its
    // pending marks, under the card lock, so a render only ever finds them in place.
    void ApplyOscResources(int32_t Slot);

    TDSPPAMVoice3* PAMVoice(int32_t Index) const { return dynamic_cast<TDSPPAMVoice3*>(Voice(Index)); }

    std::array<TPAMOscSettings, kOscCount> OscSettings;
    std::array<std::array<float, kOscCount>, kOscCount> FMMatrix{}, RMMatrix{}, SynchMatrix{};
    std::array<std::array<TMPEnvSettings, kOscEnvCount>, kOscCount> OscEnvSettings{};
    std::array<std::array<uint8_t, kOscEnvCount>, kOscCount> OscEnvOn{};
    // [program][oscillator][envelope] and [program][oscillator][map], kept by the card's state.
    std::vector<TMPEnvelopeData*> ProgramEnvelopes;
    std::vector<TValueMap*> ProgramValueMaps;
    std::array<std::string, kProgramCount> ProgramTexts;
    std::vector<std::unique_ptr<TVORNImage>> Images;
    int32_t ImageCount = 0;
    std::array<int32_t, kImageCount> ImageSlots{};
    std::array<int32_t, kImageCount> ImageValues{};
    int32_t LoadedBank = 0;
    std::string LoadedBankFile;
    TSampler* Sampler = nullptr;
    TFFTSettings FFTSettingsL{}, FFTSettingsR{};
    std::array<TFFTSettings, kOscCount> OscFFTSettings{};
    std::array<float, 5> TriggerLevels{};
    uint8_t VoiceFilterMode = 1;
    int32_t PitchModIndex = kPitchModIndex;
    int32_t MaxVoices = kMaxVoicesParam;
    std::array<std::string, kExtraEnvCount> ExtraEnvNames{};
    std::array<float, kExtraEnvCount> ExtraEnvOff{};
    // The card's audio inputs as the oscillators read them.
    TPAMAudioInputs Inputs;
    // The modulation values of the voice the render is on.
    const float* CurrentModValues = nullptr;
    TPAMRandom Random;

private:
    TMPEnvelopeData*& ProgramEnvelope(int32_t Program, int32_t Osc, int32_t Env)
    {
        return ProgramEnvelopes[size_t((Program * kOscCount + Osc) * kOscEnvCount + Env)];
    }
};

} // namespace pam
