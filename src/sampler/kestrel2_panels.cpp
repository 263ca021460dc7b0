// The two-player card's editor panels: the second player's panels beside the engine's, and where
// each panel and page button stands.
#include "sampler/kestrel2_card.h"

#include <algorithm>

#include "cards/zrp/one_osc_base.h"
#include "themes/button_controls.h"

using namespace smp;
using namespace zrp;

namespace {

// The notebook group of the lower area's pages (voice FX, modulation, FX rack).
constexpr int32_t kFXPageGroup = 10;
// The second player's panel is page 0 of this group and Ui.OE page 1; UpdatePanels hides the
// group's buttons.
constexpr int32_t kOscPageGroup = 11;

} // namespace

void TSamplerPlugin2::CreatePanels()
{
    // The base call comes first: the checks and parent lookups below read Ui.Container and Panels
    // after it has run.
    TSCSamplerBase::CreatePanels();
    if (!HasEditor() || Ui.Container < 0) return;
    // Under indexes Panels and must not be negative. The returned index is what Osc2Ui keeps and
    // what the layout code later hands to SetPanelBounds.
    auto add = [this](int32_t Under, const std::string& Caption) {
        auto* panel = new TSPThemeGUIPanel(Panels[size_t(Under)], Caption);
        panel->ShowCaption = true;
        return AddPanel(panel);
    };
    Osc2Ui[0] = add(Ui.Container, "Osc2");
    // The order fixes the indices: Osc2Ui[1] is PMod, 2 AMod, 3 Pitch Attack, 4 Pitch Release.
    // LayoutPanels relies on it, so a reordering here must be repeated there.
    const char* subs[] = {"PMod", "AMod", "Pitch Attack", "Pitch Release"};
    for (size_t i = 0; i < 4; ++i)
        Osc2Ui[i + 1] = add(Osc2Ui[0], subs[i]);
}

// Works from the title rectangle alone, each panel placed from the edges of those before it.
// LayoutPanels and UpdatePanels both call it, so panels and page buttons agree as long as the
// title panel stays put between the two.
TwoPlayerPanels smp::TwoPlayerLayout(const PanelRect& T)
{
    constexpr int32_t kMasterWidth = 390, kMasterHeight = 73, kEnv1Width = 174, kRowHeight = 62, kOscHeight = 80,
                      kSubPanelShift = 112, kButtonGap = 21, kLowerHeight = 150;
    TwoPlayerPanels p;
    p.Master = {T.Left, T.Bottom() + 1, kMasterWidth, kMasterHeight};
    p.Env1 = {p.Master.Right() + 1, p.Master.Top, kEnv1Width, kRowHeight};
    p.Env2 = {p.Env1.Right() + 1, p.Master.Top, T.Width - (p.Env1.Right() + 1), kRowHeight};
    p.Lfo1 = {p.Master.Left, p.Master.Bottom() + 1, T.Width / 3, kRowHeight};
    p.Lfo2 = {p.Lfo1.Right() + 1, p.Lfo1.Top, T.Width / 3, kRowHeight};
    // Takes what is left up to the title's right edge, and with it the remainder of the division:
    // at a width of 1000 the first two LFOs get 333 each.
    p.Lfo3 = {p.Lfo2.Right() + 1, p.Lfo1.Top, T.Right() - (p.Lfo2.Right() + 1), kRowHeight};
    int32_t top = p.Lfo1.Bottom() + 1;
    for (size_t n = 0; n < 2; ++n) {
        p.Osc[n] = {p.Master.Left, top, T.Width, kOscHeight};
        LayoutOscSubPanels(p.Osc[n], kSubPanelShift, p.AMod[n], p.PMod[n], p.PitchRelease[n], p.PitchAttack[n]);
        top = p.Osc[n].Bottom() + 1;
    }
    // The gap holds the page buttons: UpdatePanels puts their tops 2 below the second player, 19
    // above this area.
    p.Lower = {p.Osc[1].Left, p.Osc[1].Bottom() + kButtonGap, T.Width, kLowerHeight};
    return p;
}

PanelRect TSamplerPlugin2::TitleRect() const
{
    const TSPThemeGUIPanel* t = Panels[size_t(TitlePanelIndex)];
    return {t->AbsLeft, t->AbsTop, t->Width, t->Height};
}

void TSamplerPlugin2::LayoutPanels()
{
    TSCSamplerBase::LayoutPanels();
    // Without the engine's or the second player's panels, the base layout stands unchanged.
    if (!HasEditor() || Ui.Master < 0 || Osc2Ui[0] < 0) return;
    const TwoPlayerPanels p = TwoPlayerLayout(TitleRect());
    auto put = [this](int32_t I, const PanelRect& R) {
        SetPanelBounds(I, int16_t(R.Left), int16_t(R.Top), int16_t(R.Width), int16_t(R.Height));
    };
    put(Ui.Master, p.Master);
    put(Ui.Env1, p.Env1);
    put(Ui.Env2, p.Env2);
    put(Ui.Lfo[0], p.Lfo1);
    put(Ui.Lfo[1], p.Lfo2);
    put(Ui.Lfo[2], p.Lfo3);
    // Both rows follow the order of the five calls below: oscillator, AMod, PMod, release, attack.
    // Osc2Ui was filled in another order, hence 2, 1, 4, 3.
    const std::array<std::array<int32_t, 5>, 2> players{{{Ui.Osc1, Ui.AMod, Ui.PMod, Ui.PitchRelease, Ui.PitchAttack},
                                                         {Osc2Ui[0], Osc2Ui[2], Osc2Ui[1], Osc2Ui[4], Osc2Ui[3]}}};
    for (size_t n = 0; n < 2; ++n) {
        put(players[n][0], p.Osc[n]);
        put(players[n][1], p.AMod[n]);
        put(players[n][2], p.PMod[n]);
        put(players[n][3], p.PitchRelease[n]);
        put(players[n][4], p.PitchAttack[n]);
    }
    // The engine's lower area keeps its inner offsets, moved to below the second player.
    const PanelBounds engine = zrp::LayoutPanels(EditorWidth);
    put(Ui.Filters, p.Lower);
    put(Ui.VMod, p.Lower);
    // The three matrices share one place. With the engine's VMod at left 0 and its matrix at 200,
    // a lower area at left 10 puts them at 210.
    for (int32_t m : {Ui.Matrix1, Ui.Matrix2, Ui.Matrix2Plus})
        put(m, {p.Lower.Left + engine.Matrix.Left - engine.VMod.Left, p.Lower.Top + engine.Matrix.Top - engine.VMod.Top,
                engine.Matrix.Width, engine.Matrix.Height});
    LayoutFXPages(int16_t(p.Lower.Left), int16_t(p.Lower.Top), int16_t(p.Lower.Width), int16_t(p.Lower.Height));
}

void TSamplerPlugin2::UpdatePanels()
{
    TSCSamplerBase::UpdatePanels();
    if (!HasEditor() || Ui.Master < 0 || Osc2Ui[0] < 0 || FXPagePanel < 0) return;
    // The engine's page buttons (its own, then the FX rack's), in one row under the second player.
    std::vector<TSPThemeGUINoteBookButton*> row;
    // Collected first, so that under the stable sort below these stay ahead of container buttons
    // with the same page index.
    for (TSPThemeGUINoteBookButton* b : UiButtons)
        if (b && b->GroupKey == kFXPageGroup) row.push_back(b);
    // The layers' own buttons share the engine's container with its pages, or the body.
    for (int32_t holder : {BodyPanelIndex, Ui.Container}) {
        if (holder < 0) continue;
        const TSPThemeGUIPanel* h = Panels[size_t(holder)];
        // A button already in the row is skipped, since a second entry would take up another slot.
        for (int32_t i = 0; i < h->Children.Count(); ++i)
            if (auto* b = dynamic_cast<TSPThemeGUINoteBookButton*>(h->Children[i]);
                b && b->GroupKey == kFXPageGroup && std::find(row.begin(), row.end(), b) == row.end())
                row.push_back(b);
    }
    // Both players share the oscillator page; without oscillator envelopes the engine's "OE"
    // page and its "Osc" button have nothing to switch to.
    SetPanelPage(Osc2Ui[0], kOscPageGroup, 0, 0);
    SetPanelPage(Ui.OE, kOscPageGroup, 1, 0);
    for (TSPThemeGUINoteBookButton* b : UiButtons)
        if (b && b->GroupKey == kOscPageGroup) b->Visible = false;
    // Without page buttons LowerFrame and the group frame keep their earlier values; the
    // oscillator pages are already set by now.
    if (row.empty()) return;
    // In page order, wherever each button was made.
    std::stable_sort(row.begin(), row.end(), [](const auto* A, const auto* B) { return A->PageIndex < B->PageIndex; });
    const TwoPlayerPanels p = TwoPlayerLayout(TitleRect());
    const int32_t top = p.Osc[1].Bottom() + 2;
    for (size_t i = 0; i < row.size(); ++i) {
        const TSPThemeGUIControl* parent = row[i]->Parent;
        // Positions are absolute until the parent's origin is subtracted: a button due at 100 in a
        // parent at 30 is placed at 70.
        const int32_t left = p.Osc[1].Left + kPageButtonStep * int32_t(i);
        PlaceNoteBookButton(row[i], row[i]->GroupKey, left - (parent ? parent->AbsLeft : 0),
                            top - (parent ? parent->AbsTop : 0), row[i]->PageIndex);
    }
    const TSPThemeGUIPanel* fx = Panels[size_t(FXPagePanel)];
    const int32_t left = p.Osc[1].Left - 2, frameTop = top - 2;
    // The frame reaches 2 beyond the FX page on the right and at the bottom. With both panels at
    // left 10 and the page 800 wide, left is 8 and the width 804, ending at 812.
    LowerFrame = {left, frameTop, fx->AbsLeft + fx->Width + 2 - left, fx->AbsTop + fx->Height + 2 - frameTop};
    Body->SetGroupFrame(kFXPageGroup, LowerFrame.Left, LowerFrame.Top, LowerFrame.Right(), LowerFrame.Bottom());
}
