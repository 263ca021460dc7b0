#include "cards/effects/fx_rack_card.h"

#include <vector>

#include "plugins/control_rows.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

constexpr int16_t kPagesGroup = 10;
constexpr int32_t kPageButtonStep = 64;
constexpr int16_t kPagesHeight = 150;

// The main controls by role: control kind, size, label, top, left, flag. "Post-Gain" stands five
// pixels right of 68, where its caption would touch the big "Pre-Gain" knob's.
constexpr cards::ControlRow kMainRoles[] = {
    {synth::kRoleFxPower, ControlKind::Switch, CaptionLook::Centred, "FX Enabled", 2, 148},
    {synth::kRolePreAmp, ControlKind::Knob, CaptionLook::Plain, "Pre-Gain", 40, 8, 2},
    {synth::kRolePostAmp, ControlKind::Knob, CaptionLook::Plain, "Post-Gain", 40, 73},
    {synth::kRolePreShift, ControlKind::Knob, CaptionLook::Plain, "Pre-Shift", 40, 128},
    {synth::kRolePostShift, ControlKind::Knob, CaptionLook::Plain, "Post-Shift", 40, 188},
    {synth::kRoleOutputGain, ControlKind::Knob, CaptionLook::Plain, "Out-Gain", 40, 248},
    {synth::kRoleReverbPower, ControlKind::Switch, CaptionLook::Left, "Reverb", 10, 365},
    {synth::kRoleReverbIndex, ControlKind::ChoiceBox, CaptionLook::Plain, "", 10, 395},
    {synth::kRoleChorusPower, ControlKind::Switch, CaptionLook::Left, "Chorus", 10, 505},
    {synth::kRoleChorusIndex, ControlKind::ChoiceBox, CaptionLook::Plain, "", 10, 535},
    {synth::kRoleDistPower, ControlKind::Switch, CaptionLook::Left, "Distortion", 35, 365},
    {synth::kRoleDistortionIndex, ControlKind::ChoiceBox, CaptionLook::Plain, "", 35, 395},
    {synth::kRoleXFilterPower, ControlKind::Switch, CaptionLook::Left, "XFilter", 35, 505},
    {synth::kRoleXFilterIndex, ControlKind::ChoiceBox, CaptionLook::Plain, "", 35, 535},
    {synth::kRoleDelayPower, ControlKind::Switch, CaptionLook::Left, "Delay", 60, 365},
    {synth::kRoleDelayIndex, ControlKind::ChoiceBox, CaptionLook::Plain, "", 60, 395},
    {synth::kRolePhaserPower, ControlKind::Switch, CaptionLook::Left, "Phaser", 60, 505},
    {synth::kRolePhaserIndex, ControlKind::ChoiceBox, CaptionLook::Plain, "", 60, 535},
    {synth::kRoleEQPower, ControlKind::Switch, CaptionLook::Left, "EQ", 85, 365},
    {synth::kRoleEQIndex, ControlKind::ChoiceBox, CaptionLook::Plain, "", 85, 395},
};

} // namespace

namespace efx {

int32_t FXRackCard::RoleParameter(int32_t Role) const
{
    if (Role == synth::kFirstOptionalRole) return roles_.Role315;
    if (Role == synth::kFirstOptionalRole + 1) return roles_.Role316;
    return roles_.First + Role;
}

void FXRackCard::PrepareEditor()
{
    if (FXRolesPlaced) return;
    FXRolesPlaced = true;
    for (int32_t r = 0; r < synth::kRoleCount; ++r)
        RoleParam[size_t(r)] = int16_t(RoleParameter(r));
    BuildFXParamMap();
}

void FXRackCard::UpgradeProgram(int32_t Program, int32_t Version)
{
    TRizududivGFXSynth::UpgradeProgram(Program, Version);
    if (Version >= 12) return;
    ResetParameterInProgram(Program, roles_.Role315);
    ResetParameterInProgram(Program, roles_.Role316);
}

void FXRackCard::PlaceMainControls(int32_t Panel, int32_t FromLeft)
{
    std::vector<cards::ControlRow> rows;
    for (cards::ControlRow r : kMainRoles)
        if (r.Left >= FromLeft) {
            r.Index = RoleParameter(r.Index);
            rows.push_back(r);
        }
    cards::PlaceControls(*this, Panel, rows);
}

void FXRackCard::LayoutPagesBelow(int32_t Above, int16_t Gap)
{
    PagesAbove = Above;
    if (Above < 0 || ReverbPanel < 0) return;
    const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
    const TSPThemeGUIPanel* above = Panels[size_t(Above)];
    LayoutFXPages(int16_t(title->AbsLeft), int16_t(above->AbsTop + above->Height + Gap), int16_t(title->Width),
                  kPagesHeight);
}

void FXRackCard::UpdatePanels()
{
    TRizududivGFXSynth::UpdatePanels();
    if (!HasEditor() || !Body || PagesAbove < 0 || ReverbPanel < 0 || !FXNoteBookButtons[0]) return;
    const TSPThemeGUIPanel* above = Panels[size_t(PagesAbove)];
    const int32_t pages[] = {ReverbPanel, ChorusPanel, DistPanel, XFilterPanel,
                             DelayPanel,  PhaserPanel, EQPanel,   FXPagePanel};
    for (int32_t k = 0; k < 8; ++k) {
        PlaceNoteBookButton(FXNoteBookButtons[size_t(k)], kPagesGroup, above->AbsLeft + kPageButtonStep * k,
                            above->AbsTop + above->Height + 2, k);
        SetPanelPage(pages[k], kPagesGroup, int16_t(k), 0);
    }
    const TSPThemeGUIPanel* area = Panels[size_t(FXPagePanel)];
    Body->SetGroupFrame(kPagesGroup, area->AbsLeft, area->AbsTop, area->AbsLeft + area->Width,
                        area->AbsTop + area->Height);
}

} // namespace efx
