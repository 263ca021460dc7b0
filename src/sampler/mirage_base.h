#pragma once

// The one-channel sampler instrument card "Sampler1": sampler voices playing a bank's
// instruments and presets (or single samples for the sampler window's audition), scale and
// offset parameters over the zones' own values, and the FX rack after the voices.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/zrp/zrp_render.h"
#include "sampler/sampler_card_base.h"
#include "sampler/sampler_family.h"

class TMirageBase : public TSCSamplerBase {
public:
    static constexpr int32_t kParameterCount = 363;
    static constexpr int32_t kDataVersion = 12;
    static constexpr int32_t kSourceModeEvent = 110;
    static constexpr int32_t kHostParameterChanged = 8011;
    // Parameters by number; they are stored in programs and never renumbered.
    enum Param : int32_t {
        kBank = 10,
        kInstrument = 11,
        kVoices = 12,
        kBendRange = 13,
        kUseFirstEnv = 14,
        kGlideTime = 15,
        kTune = 16,
        kFine = 17,
        kGain = 18,
        kInterpQuality = 19,
        kFirstFX = 20,
        kPercussion = 335,
        kFilterTypeOverride = 336,
        kKeyToVolume = 337,
        kKeyToSpeed = 338,
        kVelToSpeed = 339,
        kAttack = 340,
        kDecay = 341,
        kSustain = 342,
        kRelease = 343,
        kModEAttack = 344,
        kModEDecay = 345,
        kModESustain = 346,
        kModERelease = 347,
        kCutoff = 348,
        kQ = 349,
        kFltEnv = 350,
        kModAmt = 351,
        kModFrq = 352,
        kModHold = 353,
        kModModDepth = 354,
        kModModPitch = 355,
        kModModPan = 356,
        kModModVol = 357,
        kModModCutoff = 358,
        kSamplePlus = 359,
        kKeyAdd = 360,
        kDistVolTrackAmt = 361,
        kDistVolTrackType = 362,
    };

    TMirageBase();

    void SetSourceMode(uint8_t mode, int32_t bank, uint8_t auditionPreset, int32_t item);
    virtual bool RenderDirect();
    void UpdateChannelParams(int32_t controller);
    void ApplyPendingSelection();
    // The "Cmd" menu's one item: parameters 340..358 back to their defaults.
    void ResetModulatorOffsets();
    void FillCmdMenu(TMenuItemModel& Items);
    void CmdMenuClick(const TMenuItemModel& Item);

    void ReceiveMidi(const TCardMidiEvent& Event) override;
    void ParameterChanged(int32_t Index) override;
    void ControllerChanged(int32_t Channel, int32_t Controller) override;
    // The inherited map, then the card's names for controllers 70-79.
    void DefaultControllerMap() override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void PrepareEditor() override;
    // The "Sampler" panel under the title and the FX pages under it; the engine's voice
    // section shows no panel.
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;
    void Process() override;
    void BuffersChanged() override;
    bool ProcessBlock() override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    void DeclareParameters() override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    void ApplyProgramSelection() override;
    VoiceSelection CurrentSelection() const override;
    void SourceApplied() override;

    // Glide time in ms and its reciprocal (0 when there is no glide).
    int32_t GlideMs = 0;
    float GlideRecip = 0.0f;
    float OutputGain = 1.0f;
    // The scratch pair the voices' players share.
    TSamplerVoiceMix VoiceMix;
    uint8_t UseFirstEnvelope = 0;
    uint8_t Interpolation = 0;
    // The fourteen adjustment values of parameters 340-343, 348-351 and 354-359.
    float AttackFactor = 1.0f, DecayFactor = 1.0f, SustainAdjust = 0.0f, ReleaseFactor = 1.0f;
    float CutoffFactor = 1.0f, QAdjust = 0.0f, FilterEnvAdjust = 0.0f, ModAmount = 0.0f;
    float ModDepth = 1.0f, PitchAmount = 0.5f, PanAmount = 0.0f, VolumeAmount = 0.0f, CutoffAmount = 0.0f;
    float StartAdjust = 0.0f;

    int32_t SamplerPanel = -1;
    TSPThemeGUIPopupButton* CmdButton = nullptr;

    // Direct renders in progress, process-wide.
    static std::atomic<int32_t> DirectRenders;

private:
    float ControllerGain(int32_t controller) const;
    float ControllerOffset(int32_t controller) const;
    void RenderVoices();
    std::array<bool, 128> arrived_{};
    // What the controllers of the block that came inside it changed of the channel record, in
    // order: as it stood before each, up to its render frame.
    std::array<TDSPSamplerControl::ChannelUntil, TDSPSamplerControl::kChannelChanges> KeptChannels{};
    int32_t KeptChannelCount = 0;
};
