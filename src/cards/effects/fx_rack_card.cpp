/*
 * Binds the FX rack's roles to one card's parameters and stacks the rack's pages under a panel of
 * that card. RoleParameter is the one mapping from role to parameter: PrepareEditor stores its
 * results for the rack and PlaceMainControls applies it to the control table, so the two agree.
 * LayoutPagesBelow has to run before UpdatePanels can place the page buttons, because it records
 * in PagesAbove the panel they are placed against.
 */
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
// clang-format off
constexpr cards::ControlRow kMainRoles[] = {
    {.Index = synth::kRoleFxPower, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "FX Enabled", .Top = 2, .Left = 148},
    {.Index = synth::kRolePreAmp, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pre-Gain", .Top = 40, .Left = 8, .Flag = 2},
    {.Index = synth::kRolePostAmp, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Post-Gain", .Top = 40, .Left = 73},
    {.Index = synth::kRolePreShift, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pre-Shift", .Top = 40, .Left = 128},
    {.Index = synth::kRolePostShift, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Post-Shift", .Top = 40, .Left = 188},
    {.Index = synth::kRoleOutputGain, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Out-Gain", .Top = 40, .Left = 248},
    {.Index = synth::kRoleReverbPower, .Kind = ControlKind::Switch, .Look = CaptionLook::Left, .Label = "Reverb", .Top = 10, .Left = 365},
    {.Index = synth::kRoleReverbIndex, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 10, .Left = 395},
    {.Index = synth::kRoleChorusPower, .Kind = ControlKind::Switch, .Look = CaptionLook::Left, .Label = "Chorus", .Top = 10, .Left = 505},
    {.Index = synth::kRoleChorusIndex, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 10, .Left = 535},
    {.Index = synth::kRoleDistPower, .Kind = ControlKind::Switch, .Look = CaptionLook::Left, .Label = "Distortion", .Top = 35, .Left = 365},
    {.Index = synth::kRoleDistortionIndex, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 35, .Left = 395},
    {.Index = synth::kRoleXFilterPower, .Kind = ControlKind::Switch, .Look = CaptionLook::Left, .Label = "XFilter", .Top = 35, .Left = 505},
    {.Index = synth::kRoleXFilterIndex, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 35, .Left = 535},
    {.Index = synth::kRoleDelayPower, .Kind = ControlKind::Switch, .Look = CaptionLook::Left, .Label = "Delay", .Top = 60, .Left = 365},
    {.Index = synth::kRoleDelayIndex, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 60, .Left = 395},
    {.Index = synth::kRolePhaserPower, .Kind = ControlKind::Switch, .Look = CaptionLook::Left, .Label = "Phaser", .Top = 60, .Left = 505},
    {.Index = synth::kRolePhaserIndex, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 60, .Left = 535},
    {.Index = synth::kRoleEQPower, .Kind = ControlKind::Switch, .Look = CaptionLook::Left, .Label = "EQ", .Top = 85, .Left = 365},
    {.Index = synth::kRoleEQIndex, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 85, .Left = 395},
};
// clang-format on

} // namespace

namespace efx {

int32_t FXRackCard::RoleParameter(int32_t Role) const
{
    // The two optional roles are tested first since they stand outside the run: with First at 100,
    // role 3 gives 103, but these give their own stored indexes. Role isn't range-checked.
    if (Role == synth::kFirstOptionalRole) return roles_.Role315;
    if (Role == synth::kFirstOptionalRole + 1) return roles_.Role316;
    return roles_.First + Role;
}

void FXRackCard::PrepareEditor()
{
    if (FXRolesPlaced) return;
    FXRolesPlaced = true;
    // Indexes are narrowed to int16_t, so the card's parameter numbers must fit in that. The table
    // is filled before BuildFXParamMap is called.
    for (int32_t r = 0; r < synth::kRoleCount; ++r)
        RoleParam[size_t(r)] = int16_t(RoleParameter(r));
    BuildFXParamMap();
}

void FXRackCard::UpgradeProgram(int32_t Program, int32_t Version)
{
    TRizududivGFXSynth::UpgradeProgram(Program, Version);
    if (Version >= 12) return;
    // These run after the base's upgrade, so they have the last word on both parameters. Version
    // 11 is reset, 12 is left as stored.
    ResetParameterInProgram(Program, roles_.Role315);
    ResetParameterInProgram(Program, roles_.Role316);
}

void FXRackCard::PlaceMainControls(int32_t Panel, int32_t FromLeft)
{
    std::vector<cards::ControlRow> rows;
    // Each row is copied because the constant table holds a role where the control needs a
    // parameter index. Rows keep their Left: a FromLeft of 365 drops the FX switch and the gain
    // and shift knobs but doesn't move the rest over.
    for (cards::ControlRow r : kMainRoles)
        if (r.Left >= FromLeft) {
            r.Index = RoleParameter(r.Index);
            rows.push_back(r);
        }
    cards::PlaceControls(*this, Panel, rows);
}

void FXRackCard::LayoutPagesBelow(int32_t Above, int16_t Gap)
{
    // Stored even if the next line returns: a negative Above then also keeps UpdatePanels from
    // placing the buttons.
    PagesAbove = Above;
    if (Above < 0 || ReverbPanel < 0) return;
    const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
    const TSPThemeGUIPanel* above = Panels[size_t(Above)];
    // With Above at top 20, 100 high and a Gap of 30, the pages start at 150. Gap must leave room
    // for the buttons, which UpdatePanels puts 2 pixels below Above.
    LayoutFXPages(int16_t(title->AbsLeft), int16_t(above->AbsTop + above->Height + Gap), int16_t(title->Width),
                  kPagesHeight);
}

void FXRackCard::UpdatePanels()
{
    TRizududivGFXSynth::UpdatePanels();
    if (!HasEditor() || !Body || PagesAbove < 0 || ReverbPanel < 0 || !FXNoteBookButtons[0]) return;
    const TSPThemeGUIPanel* above = Panels[size_t(PagesAbove)];
    // The position in this list is the page number and also picks the button, so the order must
    // match that of FXNoteBookButtons.
    const int32_t pages[] = {ReverbPanel, ChorusPanel, DistPanel, XFilterPanel,
                             DelayPanel,  PhaserPanel, EQPanel,   FXPagePanel};
    for (int32_t k = 0; k < 8; ++k) {
        PlaceNoteBookButton(FXNoteBookButtons[size_t(k)], kPagesGroup, above->AbsLeft + kPageButtonStep * k,
                            above->AbsTop + above->Height + 2, k);
        SetPanelPage(pages[k], kPagesGroup, int16_t(k), 0);
    }
    // One frame serves the whole group. It is taken from FXPagePanel and passed as left, top,
    // right and bottom edges, not as a size.
    const TSPThemeGUIPanel* area = Panels[size_t(FXPagePanel)];
    Body->SetGroupFrame(kPagesGroup, area->AbsLeft, area->AbsTop, area->AbsLeft + area->Width,
                        area->AbsTop + area->Height);
}

} // namespace efx
