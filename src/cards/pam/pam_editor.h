#pragma once

// The Universal card's editor: a drawn panel tree over the engine's panels. Eight oscillator
// pages with nested page groups, the card-wide "Main" page, the cross-modulation page "XSyn",
// the drawn-data editors bound to the current program's objects and the command popups, each
// of which acts on its own oscillator or matrix. Built once, at initialisation, and re-bound
// (not rebuilt) when the program changes.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "cards/pam/pam_panels.h"

class TSPThemeGUIEnvelopeEditor;
class TSPThemeGUIValueArrayEditor;
class TSPThemeGUIOscImageEditor;
class TSPThemeGUITextEditor;
class TSPThemeGUIPopupButton;
class TSPThemeGUIButton;
class TSPThemeGUINoteBookButton;
struct TParamInfo;
namespace themes {
class EditorImage;
}

namespace pam {

class TPAMSynth;
class TPAMState;

// Top group pages.
inline constexpr int32_t kTopGroup = 11;
inline constexpr int32_t kMainGroup = 201;
inline constexpr int32_t kXSynGroup = 200;
inline constexpr int32_t kImagesGroup = 25500;
inline constexpr int32_t kStripGroup = 10;
inline constexpr int32_t kVoiceModGroup = 20063;
inline constexpr int32_t kExtendedModPage = 9;
inline constexpr int32_t kXSynPageIndex = 10;
// Oscillator n's groups: 1000 n + 4000 + k (k 0 pages, 1 source, 2 envelopes, 3 formant,
// 4 pipe, 5 string, 6 filters, 7 distortion).
constexpr int32_t OscGroup(int32_t Osc, int32_t K) { return 1000 * Osc + 4000 + K; }

// The object slot of each envelope editor panel and of the value-array editors.
struct TSlotEditor {
    int16_t Panel;
    int16_t Slot;
};
inline constexpr std::array<TSlotEditor, 22> kEnvelopeEditors{{
    {kOscAmpEnvPanel, 0},          {kOscPitchEnvPanel, 1},        {kOscPanEnvPanel, 6},
    {kOscModInEnvPanel, 7},        {kOscPAMEnvPanel, 8},          {kOscFXSendEnvPanel, 9},
    {kOscDrySendEnvPanel, 10},     {kOscPluckEnvPanel, 18},       {kOscStringInEnvPanel, 19},
    {kOscPipeInEnvPanel, 14},      {kOscFormantBaseEnvPanel, 11}, {kOscFormantFrq1EnvPanel, 12},
    {kOscFormantFrq2EnvPanel, 13}, {kOscFormantWave1Panel, 21},   {kOscFormantWave2Panel, 22},
    {kOscFlt1EnvPanel, 2},         {kOscFlt2EnvPanel, 3},         {kOscFlt3EnvPanel, 4},
    {kOscFlt4EnvPanel, 5},         {kOscFFTEnvPanel, 16},         {kOscSrcFltEnvPanel, 17},
    {kOscDistGainEnvPanel, 15},
}};
inline constexpr int32_t kUserWaveSlot = 20;

class TPAMImageView;

// What the editor keeps beside the card's panel list.
struct TPAMEditorUi {
    TPAMEditorUi();
    ~TPAMEditorUi();
    TPAMEditorUi(const TPAMEditorUi&) = delete;
    TPAMEditorUi& operator=(const TPAMEditorUi&) = delete;

    TPAMPanelTable Panels;
    bool Updated = false;
    // [oscillator][editor of kEnvelopeEditors], the user wave, the value arrays.
    std::array<std::array<TSPThemeGUIEnvelopeEditor*, kEnvelopeEditors.size()>, kPanelCopies> Envelopes{};
    std::array<TSPThemeGUIEnvelopeEditor*, kPanelCopies> UserWave{};
    std::array<std::array<TSPThemeGUIValueArrayEditor*, 4>, kPanelCopies> ValueArrays{};
    std::array<TSPThemeGUIOscImageEditor*, kImagePanels> Pictures{};
    TSPThemeGUITextEditor* ProgramText = nullptr;
    std::array<TSPThemeGUIPopupButton*, kPanelCopies> CmdPopups{}, ComposePopups{}, ResetPopups{}, WavePopups{};
    std::array<std::array<TSPThemeGUIButton*, 5>, kPanelCopies> PeakButtons{};
    std::array<TSPThemeGUIPopupButton*, 3> MatrixPopups{};
    std::vector<TSPThemeGUINoteBookButton*> Buttons;
    std::array<std::unique_ptr<TPAMImageView>, kImagePanels> ImageViews;
    // The oscillator (0..7) or matrix (0..2) the last opened popup or pressed button belongs to.
    int32_t MenuOscillator = 0;
};

// The card's editor steps, each after the inherited one; without the editor flag they do nothing.
void CreateUniversalPanels(TPAMSynth& Card, TPAMEditorUi& Ui);
void LayoutUniversalPanels(TPAMSynth& Card, TPAMEditorUi& Ui);
void UpdateUniversalPanels(TPAMSynth& Card, TPAMState& State, TPAMEditorUi& Ui);
// The control fields of the card's parameters, with the panels of Ui.
void DeclareUniversalControls(const TPAMEditorUi& Ui, std::vector<TParamInfo>& Items);
// The picture editor's object for image Index (0..5); null for any other index.
themes::EditorImage* UniversalPicture(TPAMSynth& Card, TPAMEditorUi& Ui, int32_t Index);
// After a program change: the drawn-data editors show the current program's objects.
void RebindUniversalEditors(TPAMEditorUi& Ui);

} // namespace pam
