#pragma once

// Effect cards that work on short-time spectra: the stereo input is cut into overlapping
// frames, each frame's spectrum is handed to the card, and the result is windowed and added
// back into output rings. Every array is a fixed member, so nothing is allocated once the card
// exists; a new frame size only re-indexes them at the next block start.

#include <array>
#include <cstdint>

#include "cards/effects/effect_frame.h"
#include "cards/effects/filter_pair.h"

inline constexpr int32_t kFFTMaxFrame = 8192;
// Index kFFTMaxFrame is never used; the arrays keep the cell all the same.
inline constexpr int32_t kFFTArrayLength = kFFTMaxFrame + 1;
inline constexpr int32_t kFFTRingMask = kFFTMaxFrame - 1;

using TFFTArray = std::array<float, kFFTArrayLength>;

// The mode, frequency, amount and modulators that choose and scale bins.
struct TFFTBinSelection {
    bool Zero = false;
    uint8_t Mode = 0;
    float Amount = 0, FrequencyModOffset = 0, FrequencyModAmount = 0, FrequencyModSpeed = 0;
    float FrequencyModPhase = 0.001f;
    float AmountModOffset = 0, AmountModAmount = 0, AmountModSpeed = 0;
    float AmountModPhase = 0.001f;
    float Frequency = 0, Width = 0;
};

// One frame channel: its time-domain samples and their transform.
struct TFFTChannel {
    TFFTArray FrameRe{}, FrameIm{}, SpectrumRe{}, SpectrumIm{};
};

class TFX_FFTEffectBase : public efx::EffectCard<TRizududivFX> {
public:
    enum : int32_t {
        kDryOut = 10,
        kWetOut = 11,
        kFFTSize = 12,
        kOsamp = 13,
        kReserved1 = 14,
        kReserved2 = 15,
        kFilter = 16,
        kFilterType = 17,
        kCutoff = 18,
        kQ = 19,
        kBandwidth = 20,
        kFrameParameterCount = 21
    };

    TFX_FFTEffectBase();

    void SetInfo(TDSPRateInfo& Record) override;
    void ParameterChanged(int32_t Index) override;
    void DeclareParameters() override;
    void Process() override;
    void CreatePanels() override;
    void LayoutPanels() override;

    // Complex transform of the first N values; Angle 2 pi is forward (e^+i), -2 pi inverse.
    virtual void FFT(const float* RealIn, const float* ImagIn, float* RealOut, float* ImagOut, float Angle);
    virtual void SelectSpectrumViews();
    virtual void ModulationTick() {}
    // Called once per frame with both spectra ready; what it leaves there is heard.
    virtual void ProcessSpectrum() {}

    int32_t FrameSize() const { return FrameN; }
    // Test seam: the hop in use, for the frame tests.
    int32_t HopSize() const { return Hop; }

    TFFTBinSelection Bins;
    bool SwapRequest = false;
    bool Swap = false;
    float* FirstLeft = nullptr;
    float* FirstRight = nullptr;
    float* SecondLeft = nullptr;
    float* SecondRight = nullptr;
    TFFTChannel Left, Right;

protected:
    // Runs the re-initialisation when asked, then points the views: the start of every block.
    void StartBlock();
    // The per-pair loop; with Carrier the two-input form (carrier framed beside, no mix).
    void RunPairs(const float* In, const float* Carrier, float* Out);
    void ApplyFrameSize();
    void BuildWindow();

    efx::FilterPair PostFilters;
    TFFTArray Window{};
    TFFTArray InputRingL{}, InputRingR{}, OutputRingL{}, OutputRingR{};
    int32_t Oversampling = 2;
    int32_t OversamplingInUse = 2;
    int32_t Hop = 0;
    int32_t Overlap = 0;
    int32_t OverlapAddPos = 0;
    int32_t HopCounter = 0;
    int32_t FrameReadPos = 0;
    int32_t InputWritePos = 0;
    int32_t OutputReadPos = 0;
    int32_t FrameN = 0;
    int32_t FrameMask = 0, HalfN = 0, HalfMask = 0;
    int32_t RequestedFrameSize = kFFTMaxFrame;
    float InvN = 0;
    bool ReinitRequest = false;
    int16_t Log2N = 0;
    bool PostFilterOn = false;
    // Frames since the last modulation tick; a rate change sets it to -1.
    int32_t ModulationCounter = -1;
    int32_t EQPanel = -1, FilterPanel = -1;
    // The carrier's rings and frames in the two-input form; null in the one-input form.
    float* CarrierRings[2] = {nullptr, nullptr};
    TFFTChannel* CarrierChannels[2] = {nullptr, nullptr};
};

// A modulator and a carrier framed in step; the output is the treated modulator alone.
class TFX_FFTEffect2In : public TFX_FFTEffectBase {
public:
    TFX_FFTEffect2In();
    void Initialize() override;
    void Process() override;
    void SelectSpectrumViews() override;

    float* CarrierFirstRight = nullptr;
    float* CarrierFirstLeft = nullptr;
    float* CarrierSecondLeft = nullptr;
    float* CarrierSecondRight = nullptr;
    TFFTChannel CarrierLeft, CarrierRight;

protected:
    TFFTArray CarrierRingL{}, CarrierRingR{};
};

namespace efx {
// Names the two inputs of a card that takes a second signal.
void MakeTwoInputs(TDSPPLuginX& Card, const char* First, const char* FirstHint, const char* Second,
                   const char* SecondHint);
} // namespace efx
