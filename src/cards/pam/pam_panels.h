#pragma once

// The Universal card's editor panels as data: every panel's slot in the card's panel table,
// its caption and its parent. Per-oscillator panels take slot s + (n - 1) for oscillator n;
// card-wide panels one slot each after them. Parameter controls name panels by slot, so the
// declaration can store each control's panel index once the panels exist.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pam {

inline constexpr int32_t kPanelCopies = 8; // one per oscillator
inline constexpr int32_t kImagePanels = 6;

// Per-oscillator base slots.
enum : int16_t {
    kOscMiscPanel = 0,
    kOscAModPanel = 8,
    kOscPModPanel = 16,
    kOscPitchReleasePanel = 24,
    kOscPitchAttackPanel = 32,
    kOscFormantPanel = 40,
    kOscFormantBaseEnvPanel = 48,
    kOscFormantFrq1EnvPanel = 56,
    kOscFormantFrq2EnvPanel = 64,
    kOscFormantWave1Panel = 72,
    kOscFormantWave2Panel = 80,
    kOscFormantPage = 88,
    kOscPitchShiftPanel = 96,
    kOscDistortionPage = 104,
    kOscDistortionPanel = 112,
    kOscVocodePanel = 120,
    kOscConvolvePanel = 128,
    kOscRMPanel = 136,
    kOscDistGainEnvPanel = 144,
    kOscFiltersPage = 152,
    kOscFiltersPanel = 160,
    kOscFFTPanel = 168,
    kOscFlt1EnvPanel = 176,
    kOscFlt2EnvPanel = 184,
    kOscFlt3EnvPanel = 192,
    kOscFlt4EnvPanel = 200,
    kOscFFTEnvPanel = 208,
    kOscSrcFltEnvPanel = 216,
    kOscFlt1Panel = 224,
    kOscFlt2Panel = 232,
    kOscFlt3Panel = 240,
    kOscFlt4Panel = 248,
    kOscSourceFilterPanel = 256,
    kOscSrcFltPage = 264,
    kOscStringPage = 272,
    kOscStringPanel = 280,
    kOscStringFlt1Panel = 288,
    kOscStringFlt2Panel = 296,
    kOscStringInEnvPanel = 304,
    kOscPipePage = 312,
    kOscPipePanel = 320,
    kOscPipeFlt1Panel = 328,
    kOscPipeFlt2Panel = 336,
    kOscPipeInFltPanel = 344,
    kOscPipeTrackPanel = 352,
    kOscPipeInEnvPanel = 360,
    kOscEnvPage = 368,
    kOscPAMPanel = 376,
    kOscHarmonicsPanel = 384,
    kOscHarmonicsModsPanel = 392,
    kOscHarmonicsSettingsPanel = 400,
    kOscAudioInPanel = 408,
    kOscDynamicPanel = 416,
    kOscSamplerPanel = 424,
    kOscVWSPanel = 432,
    kOscImagePanel = 440,
    kOscShapePanel = 448,
    kOscAmpEnvPanel = 456,
    kOscPanEnvPanel = 464,
    kOscModInEnvPanel = 472,
    kOscPitchEnvPanel = 480,
    kOscPAMEnvPanel = 488,
    kOscFXSendEnvPanel = 496,
    kOscDrySendEnvPanel = 504,
    kOscPluckEnvPanel = 512,
    kOscWavePage = 520,
    kOscPage = 528,
    kFirstCardPanel = 536,
};

// Card-wide slots.
enum : int16_t {
    kMainPage = kFirstCardPanel,
    kOscMixPanel,
    kGlobalLFOPanel,
    kImagesPage,
    kImagePanel, // six: kImagePanel + i
    kVoiceFltPage = kImagePanel + kImagePanels,
    kVoiceFltLeftPanel,
    kVoiceFlt3LPanel,
    kVoiceFlt4LPanel,
    kVoiceFltRightPanel,
    kVoiceFlt3RPanel,
    kVoiceFlt4RPanel,
    kVoicePitchShiftPage,
    kVoicePitchShiftLeftPanel,
    kVoicePitchShiftRightPanel,
    kVoiceFFTPage,
    kVoiceFFTLeftPanel,
    kVoiceFFTRightPanel,
    kVoiceDistortionPanel,
    kGlobalMiscPanel,
    kTrackingPanel,
    kMIDIPanel,
    kXSynPage,
    kFMMatrixPanel,
    kRMMatrixPanel,
    kSynchMatrixPanel,
    kPanelSlotCount,
};

// Parent kPageContainer: the engine's page container.
inline constexpr int16_t kPageContainer = -1;

struct TPanelDef {
    std::string_view Name;
    int16_t Slot;
    std::string_view Caption; // empty: no caption
    int16_t Parent;
};

// Per-oscillator panels, parents before children.
std::span<const TPanelDef> OscPanelDefs();
// Card-wide panels, parents before children (the six image panels share one entry).
std::span<const TPanelDef> CardPanelDefs();
bool IsOscPanelSlot(int32_t Slot);
// The entry of a slot (per-oscillator slots by their base), or null.
// Kept for its callers: the panel table's lookup by slot.
const TPanelDef* FindPanelDef(int32_t Slot);
// The slot of a panel name, or -1.
// Kept for its callers: the panel table's lookup by name.
int32_t PanelSlotByName(std::string_view Name);

// The card's panel table: the index in the card's panel list of every slot, -1 where none.
struct TPAMPanelTable {
    std::array<int32_t, kPanelSlotCount> Index;
    TPAMPanelTable() { Index.fill(-1); }
    // The panel of a base slot for oscillator n (1..8); card-wide slots ignore n.
    int32_t Of(int32_t Slot, int32_t Osc = 1) const
    {
        const int32_t s = IsOscPanelSlot(Slot) ? Slot + Osc - 1 : Slot;
        return s >= 0 && s < kPanelSlotCount ? Index[size_t(s)] : -1;
    }
    int32_t& At(int32_t Slot, int32_t Osc = 1) { return Index[size_t(IsOscPanelSlot(Slot) ? Slot + Osc - 1 : Slot)]; }
};

} // namespace pam
