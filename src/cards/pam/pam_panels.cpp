/*
 * Holds the fixed description of the card's editor panels in two constant tables, one for
 * per-oscillator panels and one for card-wide panels, and answers lookups by slot or by name. Both
 * lookups scan the same two spans, so a panel added to a table is found without further code. A
 * slot is first reduced to the one its entry stores, since a single entry stands for all copies of
 * a panel. Nothing here changes at run time, so calls need no order.
 */
#include "cards/pam/pam_panels.h"

namespace pam {

namespace {

// Slot and Parent both hold base slots, those of oscillator 1, so for another oscillator the same
// offset goes on both: for oscillator 3, OscFlt2Panel is 232 + 2 = 234 and its parent
// OscFiltersPanel is 160 + 2 = 162. Rows follow the parent order, not the slot order: OscPage has
// slot 528 but comes first because the others descend from it. A new row must come after its
// parent's. Captions repeat ("Flt1" appears three times), so only Name and Slot identify a row.
constexpr TPanelDef kOscPanels[] = {
    {"OscPage", kOscPage, "", kPageContainer},
    {"OscMiscPanel", kOscMiscPanel, "Misc", kOscPage},
    {"OscAModPanel", kOscAModPanel, "AMod", kOscMiscPanel},
    {"OscPModPanel", kOscPModPanel, "PMod", kOscMiscPanel},
    {"OscPitchReleasePanel", kOscPitchReleasePanel, "Pitch Release", kOscMiscPanel},
    {"OscPitchAttackPanel", kOscPitchAttackPanel, "Pitch Attack", kOscMiscPanel},
    {"OscWavePage", kOscWavePage, "", kOscPage},
    {"OscPAMPanel", kOscPAMPanel, "PAM", kOscWavePage},
    {"OscShapePanel", kOscShapePanel, "Shape Envelope / User wave", kOscWavePage},
    {"OscImagePanel", kOscImagePanel, "Image VWS", kOscWavePage},
    {"OscSamplerPanel", kOscSamplerPanel, "Samplerbank Source", kOscWavePage},
    {"OscVWSPanel", kOscVWSPanel, "Variable Wavetable(VWS)", kOscSamplerPanel},
    {"OscHarmonicsPanel", kOscHarmonicsPanel, "Harmonics Levels", kOscWavePage},
    {"OscHarmonicsSettingsPanel", kOscHarmonicsSettingsPanel, "Harmonics Settings", kOscWavePage},
    {"OscHarmonicsModsPanel", kOscHarmonicsModsPanel, "Harmonics Modulators", kOscHarmonicsSettingsPanel},
    {"OscDynamicPanel", kOscDynamicPanel, "Dynamic VWS Wave Generator", kOscWavePage},
    {"OscAudioInPanel", kOscAudioInPanel, "Audio In Source", kOscWavePage},
    {"OscStringPage", kOscStringPage, "", kOscPage},
    {"OscStringPanel", kOscStringPanel, "String", kOscStringPage},
    {"OscStringFlt1Panel", kOscStringFlt1Panel, "Flt1", kOscStringPanel},
    {"OscStringFlt2Panel", kOscStringFlt2Panel, "Flt2", kOscStringPanel},
    {"OscStringInEnvPanel", kOscStringInEnvPanel, "", kOscStringPage},
    {"OscPluckEnvPanel", kOscPluckEnvPanel, "", kOscStringPage},
    {"OscPipePage", kOscPipePage, "", kOscPage},
    {"OscPipePanel", kOscPipePanel, "Pipe", kOscPipePage},
    {"OscPipeFlt1Panel", kOscPipeFlt1Panel, "Flt1", kOscPipePanel},
    {"OscPipeFlt2Panel", kOscPipeFlt2Panel, "Flt2", kOscPipePanel},
    {"OscPipeInFltPanel", kOscPipeInFltPanel, "InFlt", kOscPipePanel},
    {"OscPipeTrackPanel", kOscPipeTrackPanel, "TrackX", kOscPipePanel},
    {"OscPipeInEnvPanel", kOscPipeInEnvPanel, "", kOscPipePage},
    {"OscFormantPage", kOscFormantPage, "", kOscPage},
    {"OscFormantPanel", kOscFormantPanel, "", kOscFormantPage},
    {"OscFormantBaseEnvPanel", kOscFormantBaseEnvPanel, "", kOscFormantPage},
    {"OscFormantFrq1EnvPanel", kOscFormantFrq1EnvPanel, "", kOscFormantPage},
    {"OscFormantFrq2EnvPanel", kOscFormantFrq2EnvPanel, "", kOscFormantPage},
    {"OscFormantWave1Panel", kOscFormantWave1Panel, "", kOscFormantPage},
    {"OscFormantWave2Panel", kOscFormantWave2Panel, "", kOscFormantPage},
    {"OscEnvPage", kOscEnvPage, "", kOscPage},
    {"OscAmpEnvPanel", kOscAmpEnvPanel, "", kOscEnvPage},
    {"OscPitchEnvPanel", kOscPitchEnvPanel, "", kOscEnvPage},
    {"OscPanEnvPanel", kOscPanEnvPanel, "", kOscEnvPage},
    {"OscModInEnvPanel", kOscModInEnvPanel, "", kOscEnvPage},
    {"OscPAMEnvPanel", kOscPAMEnvPanel, "", kOscEnvPage},
    {"OscFXSendEnvPanel", kOscFXSendEnvPanel, "", kOscEnvPage},
    {"OscDrySendEnvPanel", kOscDrySendEnvPanel, "", kOscEnvPage},
    {"OscFiltersPage", kOscFiltersPage, "", kOscPage},
    {"OscFiltersPanel", kOscFiltersPanel, "", kOscFiltersPage},
    {"OscFlt1Panel", kOscFlt1Panel, "Flt1", kOscFiltersPanel},
    {"OscFlt2Panel", kOscFlt2Panel, "Flt2", kOscFiltersPanel},
    {"OscFlt3Panel", kOscFlt3Panel, "Flt3", kOscFiltersPanel},
    {"OscFlt4Panel", kOscFlt4Panel, "Flt4", kOscFiltersPanel},
    {"OscFFTPanel", kOscFFTPanel, "FFT Filter", kOscFiltersPage},
    {"OscSrcFltPage", kOscSrcFltPage, "", kOscFiltersPage},
    {"OscSourceFilterPanel", kOscSourceFilterPanel, "Source Filter", kOscSrcFltPage},
    {"OscFlt1EnvPanel", kOscFlt1EnvPanel, "", kOscFiltersPage},
    {"OscFlt2EnvPanel", kOscFlt2EnvPanel, "", kOscFiltersPage},
    {"OscFlt3EnvPanel", kOscFlt3EnvPanel, "", kOscFiltersPage},
    {"OscFlt4EnvPanel", kOscFlt4EnvPanel, "", kOscFiltersPage},
    {"OscFFTEnvPanel", kOscFFTEnvPanel, "", kOscFiltersPage},
    {"OscSrcFltEnvPanel", kOscSrcFltEnvPanel, "", kOscFiltersPage},
    {"OscDistortionPage", kOscDistortionPage, "", kOscPage},
    {"OscDistortionPanel", kOscDistortionPanel, "Distortion", kOscDistortionPage},
    {"OscDistGainEnvPanel", kOscDistGainEnvPanel, "", kOscDistortionPage},
    {"OscRMPanel", kOscRMPanel, "RM/AM Options", kOscPage},
    {"OscVocodePanel", kOscVocodePanel, "Vocode", kOscRMPanel},
    {"OscConvolvePanel", kOscConvolvePanel, "Convolve", kOscRMPanel},
    {"OscPitchShiftPanel", kOscPitchShiftPanel, "Pitch Shift", kOscPage},
};

// Slots here are final and take no oscillator offset. The ImagePanel row covers slots 540 to 545,
// which is why VoiceFltPage starts at 546. MainPage and XSynPage are the two roots, attached
// directly to the page container.
constexpr TPanelDef kCardPanels[] = {
    {"MainPage", kMainPage, "", kPageContainer},
    {"OscMixPanel", kOscMixPanel, "Osc Mix", kMainPage},
    {"GlobalLFOPanel", kGlobalLFOPanel, "Global LFO", kMainPage},
    {"ImagesPage", kImagesPage, "", kMainPage},
    {"ImagePanel", kImagePanel, "", kImagesPage},
    {"VoiceFltPage", kVoiceFltPage, "", kMainPage},
    {"VoiceFltLeftPanel", kVoiceFltLeftPanel, "Flt Left", kVoiceFltPage},
    {"VoiceFlt3LPanel", kVoiceFlt3LPanel, "Flt3L", kVoiceFltLeftPanel},
    {"VoiceFlt4LPanel", kVoiceFlt4LPanel, "Flt4L", kVoiceFltLeftPanel},
    {"VoiceFltRightPanel", kVoiceFltRightPanel, "Flt Right", kVoiceFltPage},
    {"VoiceFlt3RPanel", kVoiceFlt3RPanel, "Flt3R", kVoiceFltRightPanel},
    {"VoiceFlt4RPanel", kVoiceFlt4RPanel, "Flt4R", kVoiceFltRightPanel},
    {"VoicePitchShiftPage", kVoicePitchShiftPage, "", kMainPage},
    {"VoicePitchShiftLeftPanel", kVoicePitchShiftLeftPanel, "PitchShift Left", kVoicePitchShiftPage},
    {"VoicePitchShiftRightPanel", kVoicePitchShiftRightPanel, "PitchShift Right", kVoicePitchShiftPage},
    {"VoiceFFTPage", kVoiceFFTPage, "", kMainPage},
    {"VoiceFFTLeftPanel", kVoiceFFTLeftPanel, "FFT Left", kVoiceFFTPage},
    {"VoiceFFTRightPanel", kVoiceFFTRightPanel, "FFT Right", kVoiceFFTPage},
    {"VoiceDistortionPanel", kVoiceDistortionPanel, "Voice Distortion(All Osc)", kMainPage},
    {"GlobalMiscPanel", kGlobalMiscPanel, "Miscellaneous Global Settings", kMainPage},
    {"TrackingPanel", kTrackingPanel, "Tracking", kGlobalMiscPanel},
    {"MIDIPanel", kMIDIPanel, "MIDI", kGlobalMiscPanel},
    {"XSynPage", kXSynPage, "XSyn", kPageContainer},
    {"FMMatrixPanel", kFMMatrixPanel, "Frequency Modulation", kXSynPage},
    {"RMMatrixPanel", kRMMatrixPanel, "Ring/Amp Modulation", kXSynPage},
    {"SynchMatrixPanel", kSynchMatrixPanel, "Synch", kXSynPage},
};

} // namespace

// The span views a constant array with static storage, so callers may keep it for the life of the
// program.
std::span<const TPanelDef> OscPanelDefs() { return kOscPanels; }
std::span<const TPanelDef> CardPanelDefs() { return kCardPanels; }

// The lower bound matters as much as the upper: kPageContainer is -1, and -1 % 8 is -1 in C++, so
// without it FindPanelDef would round -1 to slot 0 and return OscMiscPanel.
bool IsOscPanelSlot(int32_t Slot) { return Slot >= 0 && Slot < kFirstCardPanel; }

const TPanelDef* FindPanelDef(int32_t Slot)
{
    // Base slots are multiples of kPanelCopies, so dropping the remainder gives the base: 235 % 8
    // is 3, which leads to 232, OscFlt2Panel. The oscillator number is lost here, and the entry's
    // Parent is a base slot too.
    if (IsOscPanelSlot(Slot)) Slot -= Slot % kPanelCopies;
    // Image panels are numbered one by one from 540, not from a multiple of 8, so they need a
    // range test: 543 becomes 540.
    if (Slot >= kImagePanel && Slot < kImagePanel + kImagePanels) Slot = kImagePanel;
    // Rows are not sorted by slot, so the slot can't serve as an index and each row is compared.
    for (std::span<const TPanelDef> defs : {OscPanelDefs(), CardPanelDefs()})
        for (const TPanelDef& d : defs)
            if (d.Slot == Slot) return &d;
    // Reached for negative slots, including kPageContainer, and for slots from kPanelSlotCount up,
    // so a walk up the parents ends with null after a root page.
    return nullptr;
}

// The match is exact and case-sensitive. An oscillator panel gives its base slot, to which the
// caller adds n - 1, and "ImagePanel" gives the first of the six.
int32_t PanelSlotByName(std::string_view Name)
{
    for (std::span<const TPanelDef> defs : {OscPanelDefs(), CardPanelDefs()})
        for (const TPanelDef& d : defs)
            if (d.Name == Name) return d.Slot;
    // Slot 0 is a valid result (OscMiscPanel), so callers must test for a negative value, not for
    // zero. TPAMPanelTable::Of passes -1 through as "no panel", while At would index with it
    // unchecked.
    return -1;
}

} // namespace pam
