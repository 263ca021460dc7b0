// The FX pages of an instrument card's editor: one notebook of effect pages with the rack's
// own page inside, a sub-preset button per page and the delay's beat menu. Built headless
// with the rest of the editor.
#include <algorithm>

#include "foundation/application.h"
#include "plugins/menu_items.h"
#include "plugins/param_info.h"
#include "synthengine/fx_rack.h"
#include "themes/button_controls.h"

using namespace synth;

namespace {
// A card stores this in FXHostPanel or FXExtraPanel to ask for a new panel, and CreatePanels
// replaces it with the real index. Being negative, it fails the range checks below for as long as
// it has not been replaced.
constexpr int32_t kCreatePanel = -10101010;
// The two notebooks: the effect pages use numbers 5 to 12 of the first group, and the last of them
// holds the second group with its pages 0 and 1.
constexpr int32_t kPagesGroup = 10;
constexpr int32_t kFXOutGroup = 19;

// One inclusive run of roles for a group. A group may have several rows with the same key, which
// then add to each other.
struct SubPresetRange {
    int32_t Key;
    const char* Name;
    FXRole First, Last;
};
// The sub-preset groups' keys, as preset files keep them.
enum SubPresetKey : int32_t {
    kReverbPresets = 10,
    kDistortionPresets = 11,
    kChorusPresets = 12,
    kXFilterPresets = 13,
    kDelayPresets = 14,
    kPhaserPresets = 15,
    kEqPresets = 16,
    kFxPresets = 17,
};
// Each group's runs of roles; reverb depth 1 and 2 came later than the reverb's block of roles.
constexpr SubPresetRange kSubPresetRanges[] = {
    {kReverbPresets, "Reverb", kRoleReverbPower, kRoleReverbDry},
    {kReverbPresets, "Reverb", kRoleReverbDepth1, kRoleReverbDepth2},
    {kChorusPresets, "Chorus", kRoleChorusPower, kRoleChorusDry},
    {kDistortionPresets, "Distortion", kRoleDistPower, kRoleDistDry},
    {kDistortionPresets, "Distortion", kRoleDistVolTrackAmt, kRoleDistVolTrackType},
    {kXFilterPresets, "XFilter", kRoleXFilterPower, kRoleXFilterDry},
    {kPhaserPresets, "Phaser", kRolePhaserPower, kRolePhaserDry},
    {kDelayPresets, "Delay", kRoleDelayPower, kRoleDelayDry},
    {kEqPresets, "Eq", kRoleEQPower, kRoleEQDry},
    {kFxPresets, "Fx", kRoleFxPower, kRoleProcessType},
};
} // namespace

void TRizududivGFXSynth::CreatePanels()
{
    TDSPPLuginX::CreatePanels();
    // Without an editor, a wish for FX panels or a body there is nothing to build, and the panel
    // indexes keep their values.
    if (!HasEditor() || !FXPanelsWanted || !Body) return;
    // The base class has made its panels by now, so these two are added behind them and the
    // indexes of the base panels do not move.
    for (int32_t* p : {&FXHostPanel, &FXExtraPanel})
        if (*p == kCreatePanel) {
            auto* panel = new TSPThemeGUIPanel(Body.get(), "");
            panel->ShowCaption = false;
            *p = AddPanel(panel);
        }
    // The pages sit in the host panel if its index is valid, otherwise directly in the body.
    TSPThemeGUIControl* parent = Body.get();
    if (FXHostPanel >= 0 && size_t(FXHostPanel) < Panels.size()) parent = Panels[size_t(FXHostPanel)];
    CreateFXPanels(parent);
}

void TRizududivGFXSynth::CreateFXPanels(TSPThemeGUIControl* Parent)
{
    auto add = [this](TSPThemeGUIControl* Under, const char* Caption) {
        auto* panel = new TSPThemeGUIPanel(Under, Caption);
        // An empty caption is hidden. That is the case for the containers that only hold other
        // panels.
        panel->ShowCaption = *Caption != 0;
        return AddPanel(panel);
    };
    ReverbPanel = add(Parent, "Reverb");
    ChorusPanel = add(Parent, "Chorus");
    DistPanel = add(Parent, "Distortion");
    XFilterPanel = add(Parent, "XFilter");
    DelayPanel = add(Parent, "Delay");
    PhaserPanel = add(Parent, "Phaser");
    FXPagePanel = add(Parent, "");
    // Parents are looked up by index, so a container must be added before its children: first the
    // FX page, then its two inner pages, then the limiter and the output filter inside FXOutPanel.
    FXOutPanel = add(Panels[size_t(FXPagePanel)], "");
    FXModPanel = add(Panels[size_t(FXPagePanel)], "");
    LimiterPanel = add(Panels[size_t(FXOutPanel)], "Limiter");
    OutFilterPanel = add(Panels[size_t(FXOutPanel)], "Out Filter");
    EQPanel = add(Parent, "EQ");
}

void TRizududivGFXSynth::LayoutPanels()
{
    TDSPPLuginX::LayoutPanels();
    // A negative ReverbPanel stands for FX panels that were not created; the other FX indexes are
    // made in the same run, so this one test covers them.
    if (!HasEditor() || !FXPanelsWanted || ReverbPanel < 0) return;
    const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
    // The pages start 20 below the title panel and take over its left edge and width.
    LayoutFXPages(int16_t(title->AbsLeft), int16_t(title->AbsTop + title->Height + 20), int16_t(title->Width), 150);
}

void TRizududivGFXSynth::LayoutFXPages(int16_t Left, int16_t Top, int16_t Width, int16_t Height)
{
    if (ReverbPanel < 0) return;
    // All eight pages share one rectangle, since the notebook shows them in the same place.
    for (int32_t p : {ReverbPanel, ChorusPanel, DistPanel, XFilterPanel, DelayPanel, PhaserPanel, EQPanel, FXPagePanel})
        SetPanelBounds(p, Left, Top, Width, Height);
    // Works from the outside in, because each step reads the bounds just given to the enclosing
    // panel. With a page 800 wide, the inner pages are 734 wide, from 64 to 2 short of the right
    // edge; the left strip is kept for the two notebook buttons.
    const TSPThemeGUIPanel* page = Panels[size_t(FXPagePanel)];
    for (int32_t p : {FXOutPanel, FXModPanel})
        SetPanelBounds(p, int16_t(page->AbsLeft + 64), int16_t(page->AbsTop + 2), int16_t(page->Width - 66),
                       int16_t(page->Height - 3));
    const TSPThemeGUIPanel* out = Panels[size_t(FXOutPanel)];
    // Continuing with 734: the limiter starts at 593 and is 139 wide, again ending 2 short of the
    // edge. The page has to be wider than 661 for the limiter to get any width at all.
    SetPanelBounds(LimiterPanel, int16_t(out->AbsLeft + 593), int16_t(out->AbsTop + 2), int16_t(out->Width - 595),
                   int16_t(out->Height - 4));
    const TSPThemeGUIPanel* lim = Panels[size_t(LimiterPanel)];
    // Placed from the limiter's left edge: 79 back and 78 wide leaves a gap of 1 between the two.
    SetPanelBounds(OutFilterPanel, int16_t(lim->AbsLeft - 79), int16_t(lim->AbsTop), 78, int16_t(lim->Height));
}

// Turns the panel names used in the placement table into this card's panel indexes, which are
// known only after CreateFXPanels. A value outside the enum gives -1.
int32_t TRizududivGFXSynth::FXPanelIndex(FXPanel Panel) const
{
    switch (Panel) {
    case FXPanel::Reverb:
        return ReverbPanel;
    case FXPanel::Chorus:
        return ChorusPanel;
    case FXPanel::Distortion:
        return DistPanel;
    case FXPanel::XFilter:
        return XFilterPanel;
    case FXPanel::Delay:
        return DelayPanel;
    case FXPanel::Phaser:
        return PhaserPanel;
    case FXPanel::EQ:
        return EQPanel;
    case FXPanel::FXOut:
        return FXOutPanel;
    case FXPanel::FXMod:
        return FXModPanel;
    case FXPanel::Limiter:
        return LimiterPanel;
    case FXPanel::OutFilter:
        return OutFilterPanel;
    }
    return -1;
}

// Stricter than testing RoleParam for a negative value: it also needs the parameter infos to exist
// and the index to lie inside them, so callers may use the index on Items without another check.
bool TRizududivGFXSynth::RolePlaced(int32_t Role) const
{
    // Parameter 0 belongs to the card base, so a role left there is not placed.
    return ParamInfos && Role >= 0 && Role < kRoleCount && RoleParam[size_t(Role)] > 0 &&
           RoleParam[size_t(Role)] < int32_t(ParamInfos->Items.size());
}

void TRizududivGFXSynth::PlaceFXControls()
{
    // The first optional role decides which placement table is used for the whole card; the test
    // in the loop then still skips single roles without a parameter.
    for (const ControlPlacement& c : FXControlPlacements(RolePlaced(kFirstOptionalRole))) {
        if (!RolePlaced(c.Role)) continue;
        SetParamControl(ParamInfos->Items[size_t(RoleParam[size_t(c.Role)])], c.Kind, FXPanelIndex(c.Panel), c.Left,
                        c.Top, c.Style, c.Label, c.Flags);
    }
}

void TRizududivGFXSynth::AddRolesToSubPresetGroup(int32_t Group, int32_t FirstRole, int32_t LastRole)
{
    // LastRole is included. The run is cut to the valid roles, so a range reaching over either end
    // adds just the part that exists.
    for (int32_t r = std::max(FirstRole, 0); r <= LastRole && r < kRoleCount; ++r) {
        // Optional roles a card left out sit at 0.
        if (RolePlaced(r)) AddSubPresetParameter(Group, RoleParam[size_t(r)]);
    }
}

void TRizududivGFXSynth::UpdatePanels()
{
    TDSPPLuginX::UpdatePanels();
    if (!HasEditor() || !FXPanelsWanted || !Body || ReverbPanel < 0) return;
    TSPThemeGUIControl* parent = Body.get();
    if (FXHostPanel >= 0 && size_t(FXHostPanel) < Panels.size()) {
        TSPThemeGUIPanel* host = Panels[size_t(FXHostPanel)];
        // Styles lie in StyleTable in pairs: selector value 3 means entries 6 and 7. The host
        // panel takes the even entry here and the extra panel the odd one.
        host->SetPanelStyle(StyleTable[2 * StyleSelectors[0]]);
        host->StyleIndex = StyleTable[2 * StyleSelectors[1]];
        host->Changed();
        parent = host;
    }
    if (FXExtraPanel >= 0 && size_t(FXExtraPanel) < Panels.size())
        Panels[size_t(FXExtraPanel)]->SetPanelStyle(StyleTable[2 * StyleSelectors[0] + 1]);

    // Buttons and groups are made once; a theme change only re-styles them.
    if (!FXNoteBookButtons[0]) {
        // The order must match pagePanels below, since button and panel meet through the page
        // number alone. Delay is k = 4 in both: its button stands at 5 + 60 * 4 = 245 and opens
        // page 9.
        const char* pages[] = {"Reverb", "Chorus", "Distortion", "XFilter", "Delay", "Phaser", "EQ", "FX Out"};
        for (int32_t k = 0; k < 8; ++k)
            FXNoteBookButtons[size_t(k)] = AddNoteBookButton(pages[k], kPagesGroup, parent, 5 + 60 * k, 10, 5 + k);
        TSPThemeGUIControl* page = Panels[size_t(FXPagePanel)];
        FXNoteBookButtons[8] = AddNoteBookButton("FX", kFXOutGroup, page, 2, 2, 0);
        FXNoteBookButtons[9] = AddNoteBookButton("FXMod", kFXOutGroup, page, 2, 22, 1);
    }
    const int32_t pagePanels[] = {ReverbPanel, ChorusPanel, DistPanel, XFilterPanel,
                                  DelayPanel,  PhaserPanel, EQPanel,   FXPagePanel};
    // Runs on each call, unlike the making of the buttons.
    for (int32_t k = 0; k < 8; ++k)
        SetPanelPage(pagePanels[k], kPagesGroup, int16_t(5 + k), 5);
    SetPanelPage(FXOutPanel, kFXOutGroup, 0, 0);
    SetPanelPage(FXModPanel, kFXOutGroup, 1, 0);

    // The reverb group stands for the whole table: once it exists, all rows have been added and
    // must not be added again.
    if (!FindSubPresetGroup(kReverbPresets)) {
        for (const SubPresetRange& g : kSubPresetRanges) {
            // The second row of Reverb or Distortion finds its group already there and only adds
            // its roles.
            if (!FindSubPresetGroup(g.Key)) AddSubPresetGroup(g.Key, g.Name);
            AddRolesToSubPresetGroup(g.Key, g.First, g.Last);
        }
    }
    if (!FXPresetButtons[0]) {
        const std::pair<int32_t, int32_t> buttons[] = {{ReverbPanel, kReverbPresets},   {ChorusPanel, kChorusPresets},
                                                       {DistPanel, kDistortionPresets}, {XFilterPanel, kXFilterPresets},
                                                       {PhaserPanel, kPhaserPresets},   {DelayPanel, kDelayPresets},
                                                       {EQPanel, kEqPresets},           {FXPagePanel, kFxPresets}};
        for (size_t k = 0; k < 8; ++k)
            FXPresetButtons[k] = AddSubPresetsButton("Preset", 2, 128, int16_t(buttons[k].second), buttons[k].first);
        // The menu is filled by the callback when it is asked for, not here. The callback holds
        // the card by pointer.
        DelayBeatButton =
            AddPopupButton("Beat", DelayPanel, 300, 128, 0,
                           [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { ShowDelayBeatMenu(Items); });
    }
    // Neighbouring pages alternate the two panel styles of one entry.
    const std::pair<int32_t, int32_t> pairs[] = {
        {ReverbPanel, ChorusPanel}, {DistPanel, XFilterPanel}, {DelayPanel, PhaserPanel}, {EQPanel, FXPagePanel}};
    for (const auto& [a, b] : pairs) {
        Panels[size_t(a)]->StyleIndex = StyleTable[2 * StyleSelectors[2]];
        Panels[size_t(b)]->StyleIndex = StyleTable[2 * StyleSelectors[2] + 1];
        Panels[size_t(a)]->Changed();
        Panels[size_t(b)]->Changed();
    }
    const TSPThemeGUIPanel* page = Panels[size_t(FXPagePanel)];
    // The corners are left, top, right and bottom, so width and height are added to the page's
    // position. The page must have its bounds before this is called.
    Body->SetGroupFrame(kFXOutGroup, page->AbsLeft, page->AbsTop, page->AbsLeft + page->Width,
                        page->AbsTop + page->Height);
}

void TRizududivGFXSynth::ShowDelayBeatMenu(TMenuItemModel& Items)
{
    // FillBeatMenu gets the action to run for a chosen item; the choice comes back through
    // ApplyDelayBeat.
    FillBeatMenu(Items, [this](const TMenuItemModel& Item) { ApplyDelayBeat(Item); });
}

void TRizududivGFXSynth::ApplyDelayBeat(const TMenuItemModel& Item)
{
    {
        // Held across all three writes, so code that takes the same lock cannot see the new unit
        // with the old lengths. The inner block releases it before MarkModified runs.
        cards::PluginLock lock(*this);
        // The tag of the menu item carries the beat, and both sides get the same length.
        const float ticks = BeatTagToTicks(Item.Tag);
        SetParameter(RoleParam[kRoleDelayTimeUnit], 1);
        SetParameter(RoleParam[kRoleDelayLengthLeft], ticks);
        SetParameter(RoleParam[kRoleDelayLengthRight], ticks);
    }
    MarkModified();
}
