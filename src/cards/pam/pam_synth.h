#pragma once

// Universal: a polyphonic card whose every voice carries eight multi-source oscillators over
// the whole engine of the subtractive family. The card owns one settings record per oscillator
// slot (every voice's oscillator of that slot reads it), the three 8 x 8 modulation matrices,
// the oscillator envelope settings and its link to the project's sampler.

#include <array>
#include <atomic>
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

    // Converts a changed parameter into the slot records, card fields or voice objects and
    // asks the oscillators for what must be rebuilt.
    void ParameterChanged(int32_t Index) override;
    // Conversions that depend on the rate follow it.
    void SetInfo(TDSPRateInfo& Record) override;
    // The end of an update bracket sends every held-back request once.
    void EndUpdate(bool FullUpdate) override;

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    void RecomputeGlide() override;
    void Process() override;
    bool ProcessBlock() override;

    // Unloads the card's own sampler bank after asking; the default bank stays.
    void ClearLoadedBank();
    // Creates or frees the resources of oscillator slot Slot in every voice and serves its
    // pending marks, under the card lock, so a render only ever finds them in place.
    void ApplyOscResources(int32_t Slot);

    // Appliers of the oscillator groups: (offset inside the group, oscillator, parameter index).
    void ApplyOscTune(int32_t Osc);
    void ApplyOscGeneral(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscString(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscPipe(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscImage(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscPAM(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscFormant(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscEnvelope3(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscEnvelope9(int32_t K, int32_t Osc, int32_t Index);

    // Requests to the slot's oscillator in every voice; held back inside an update bracket.
    void RequestOscRebuild(int32_t Osc);
    void RequestOscCapture(int32_t Osc);
    void RequestOscResources(int32_t Osc);
    void RequestOscRoutines(int32_t Osc);
    void RequestOscResourcesAndRoutines(int32_t Osc);
    void RequestOscPipeUpdate(int32_t Osc);
    void SetOscBank(int32_t Osc);
    void SetAllOscBanks();
    void SetOscFFT(int32_t Osc, bool Tables);
    void RefreshOscFilter(int32_t Osc, int32_t K);

    void UpdateModSourceCount();
    void RebuildFMSources(int32_t Row);
    void RebuildRMSources(int32_t Row);
    void RebuildSynchSources(int32_t Row);
    void RebuildAllFMSources();
    void RebuildAllRMSources();
    void RebuildAllSynchSources();
    // Asks the voices for a new effect chain (the chain reads VoiceChainVersion).
    void BuildVoiceChain();
    bool InUpdate() const { return UpdateCount > 0; }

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

    // Voice filters 3 and 4, left and right channel.
    struct TVoiceFilterSide {
        uint8_t On = 0;
        float Cutoff = 0.0f, Q = 0.0f, Bandwidth = 0.0f, TrackAmt = 0.0f;
        int16_t TrackSrc = 0;
    };
    struct TVoiceFilter {
        int16_t ChannelMode = 0; // 0 separate sides, 1 the left settings for both
        std::array<TVoiceFilterSide, 2> Side{};
    };
    std::array<TVoiceFilter, 2> VoiceFilters{};
    int32_t FFTChannelMode = 0;
    // What of the voice FFT filter its settings record does not carry, left and right.
    struct TVoiceFFT {
        float Smooth = 0.0f, CutoffTrackAmt = 0.0f, BandwidthTrackAmt = 0.0f;
        int16_t CutoffTrackSrc = 0, BandwidthTrackSrc = 0;
    };
    std::array<TVoiceFFT, 2> VoiceFFT{};
    struct TVoicePitchShift {
        int16_t ChannelMode = 0;
        std::array<int32_t, 2> Mode{};
        float Factor = 1.0f;
        std::array<float, 2> Coarse{}, Fine{}, ShiftFrq{};
    } VoicePitchShift;
    struct TVoiceDistortion {
        uint8_t On = 0;
        int16_t Type = 0, ClipMode = 0, TrackSrc = 0;
        float Gain = 0.0f, GainFine = 0.0f, InpVol = 0.0f, DryWet = 0.0f, TrackAmt = 0.0f;
        TPAMClipCurve Clip;
    } VoiceDist;
    // Positions of Dist, FFT, Flt3, Flt4 and PitchShift in the voice chain.
    std::array<int32_t, 5> VoiceStageOrder{0, 1, 2, 3, 4};
    std::atomic<uint32_t> VoiceChainVersion{0};
    uint8_t FXDryMixOn = 0;
    int16_t AmpTrackSrc = 0, PanTrackSrc = 0, PitchTrackSrc = 0;
    float AmpTrackAmt = 0.0f, PanTrackAmt = 0.0f, PitchTrackAmt = 0.0f;
    float GlobalSpeed = 0.0f, GlobalSpeedTrkAmt = 0.0f;
    int16_t GlobalSpeedMode = 0, GlobalSpeedTrkSrc = 0;
    float PortaKeyAmt = 0.0f, PortaVelAmt = 0.0f, Hold2PedalAmt = 0.0f, GlidePitchAmt = 0.0f, PitchBend2Pitch = 0.0f;
    uint8_t FMEnabled = 0, RMEnabled = 0, SynchEnabled = 0;
    std::array<float, kOscCount> VModX{};
    // Oscillator envelope values beside their settings records, [oscillator][envelope].
    template <class T> using PerOscEnv = std::array<std::array<T, kOscEnvCount>, kOscCount>;
    PerOscEnv<float> OscEnvAmp{}, OscEnvSpdAmt{}, OscEnvAmpAmt{};
    PerOscEnv<uint8_t> OscEnvRetrigger{};
    PerOscEnv<int16_t> OscEnvSpdSrc{}, OscEnvAmpSrc{};
    // Some slot plays the card's audio input.
    uint8_t HasAudioInput = 0;

private:
    void ApplyCardParameter(int32_t Index);
    void ApplyOrder(int32_t Position, int32_t Max, Relaxed<int32_t>* Slot, int32_t* VoiceSlot, int32_t Osc);
    template <class F> void ForSlotOsc(int32_t Osc, F&& Fn);
    template <class F> void ForVoices(F&& Fn);
    void SetVoiceFilterType(int32_t Filter, int32_t Side, int32_t Type);
    void SetupVoiceFFT(int32_t Side, bool Tables);
    void RebuildSources(int32_t Row, const std::array<std::array<float, kOscCount>, kOscCount>& Matrix, int32_t Base,
                        Relaxed<uint8_t> TPAMOscSettings::*Active, Relaxed<uint8_t> TPAMOscSettings::*Enabled,
                        uint8_t Switch);
    // The order swap's own nested change: per card.
    bool SwapRunning = false;

    TMPEnvelopeData*& ProgramEnvelope(int32_t Program, int32_t Osc, int32_t Env)
    {
        return ProgramEnvelopes[size_t((Program * kOscCount + Osc) * kOscEnvCount + Env)];
    }
};

} // namespace pam
