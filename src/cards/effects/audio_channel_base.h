#pragma once

// The channel strip that plays sequencer audio tracks through the rack: the sequencer writes
// each clip's block straight into the card's buffers, scaled by gains the card keeps per MIDI
// channel; two filters, a pitch shifter and the FX rack then process it.

#include <array>
#include <cstdint>

#include "cards/effects/filter_pair.h"
#include "cards/effects/fx_rack_card.h"
#include "dsp/pitch_bend.h"

namespace efx {

inline constexpr int32_t kStripChannels = 16;

// One MIDI channel's strip settings and its copies of the card's controller values.
struct StripChannel {
    float Volume = 1.0f, Pan = 0.5f;
    float GainLeft = 1.0f, GainRight = 1.0f;
    // The Wavedrum's filter settings for the channel, after its limits.
    float Cutoff = 0.0f, Q = 0.0f;
    std::array<float, cards::kConvertedCount> Conv{};
    // The channel's raw controller values and their modulation values (the framework's
    // conversion: controller 74 reads 1.0 and 77 reads 0 until one arrives).
    std::array<float, 128> Raw{}, Mod{};
};

// The strip's channel for a track's MIDI channel: any channel outside 0..15 plays on the first.
inline int32_t StripOf(int32_t Channel) { return Channel >= 0 && Channel < kStripChannels ? Channel : 0; }

class TAudioChannelBase : public FXRackCard {
public:
    enum : int32_t {
        kFilter1On = 10,
        kFilter1Type = 11,
        kFilter2On = 15,
        kFilter2Type = 16,
        kShiftMode = 20,
        kShiftCoarse = 21,
        kShiftFine = 22,
        kShiftRate = 23,
    };

    explicit TAudioChannelBase(RolePlacement Roles);

    void Initialize() override;
    void SetInfo(TDSPRateInfo& Record) override;
    void ParameterChanged(int32_t Index) override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    void DeclareParameters() override;
    void DefaultControllerMap() override;
    void ControllerChanged(int32_t Channel, int32_t Controller) override;
    void ResetModulation(int32_t Channel) override;

    bool IsAudioChannelCard() const override { return true; }
    bool GetTrackAudioBuffers(int32_t Block, int32_t Channel, float*& Left, float*& Right) override;
    void ChannelStripGains(int32_t Channel, float& Left, float& Right) const override;

    bool ProcessBlock() override;
    void Process() override;

    // A controller arrived on a channel whose copies are up to date.
    virtual void ApplyChannelController(int32_t Channel, int32_t Controller);
    void UpdateGains(int32_t Channel);

    std::array<StripChannel, kStripChannels> Strips;

protected:
    // The mix through Filter 1, the shifter and Filter 2 (each when on).
    void RunMixChain(float* Left, float* Right);
    // The input buffers are empty again for the next block.
    virtual void ClearInputs();
    // Bypassed: the written audio goes out as it is.
    virtual void CopyDry();
    // The base's panels with their sub-panels, Offset pixels lower than the title's bottom.
    void CreateStripPanels();
    void LayoutStripPanels(int16_t Offset);

    int32_t StripPanel = -1, Filter1Panel = -1, ShiftPanel = -1, Filter2Panel = -1, MainFXPanel = -1;

private:
    void ResetStrips();

    FilterPair filter1_, filter2_;
    bool filter1On_ = false, filter2On_ = false;
    int32_t shiftMode_ = 0;
    TDSPPitchBend1 shiftLeft_, shiftRight_;
    int32_t lastBlock_ = -1;
};

} // namespace efx
