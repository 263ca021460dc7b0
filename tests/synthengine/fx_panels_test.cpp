// The FX pages of a headless instrument editor: pages, notebook, sub-preset groups, beat menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/application.h"
#include "support/fx_test_instrument.h"
#include "themes/button_controls.h"

using synth_test::FXTestInstrument;

namespace {

class EditorInstrument : public FXTestInstrument {
public:
    explicit EditorInstrument(bool OwnPanel, bool Wanted = true)
    {
        HasEditorFlag = true;
        EditorWidth = 800;
        EditorHeight = 420;
        FXPanelsWanted = Wanted;
        if (OwnPanel) FXHostPanel = -10101010;
    }
};

std::unique_ptr<EditorInstrument> Make(bool OwnPanel, bool Wanted = true)
{
    auto c = std::make_unique<EditorInstrument>(OwnPanel, Wanted);
    c->Initialize();
    return c;
}

} // namespace

TEST(FXPanels, PagesAndInnerNotebookOnBodyOrOwnPanel)
{
    for (bool own : {false, true}) {
        auto c = Make(own);
        const int32_t pages[] = {c->ReverbPanel, c->ChorusPanel, c->DistPanel, c->XFilterPanel,
                                 c->DelayPanel,  c->PhaserPanel, c->EQPanel,   c->FXPagePanel};
        TSPThemeGUIControl* parent =
            own ? static_cast<TSPThemeGUIControl*>(c->Panels[size_t(c->FXHostPanel)]) : c->Body.get();
        EXPECT_EQ(own, c->FXHostPanel >= 0);
        for (int32_t k = 0; k < 8; ++k) {
            TSPThemeGUIPanel* p = c->Panels[size_t(pages[k])];
            EXPECT_EQ(p->Parent, parent);
            EXPECT_EQ(p->GroupKey, 10);
            EXPECT_EQ(p->PageIndex, 5 + k);
            EXPECT_EQ(c->FXNoteBookButtons[size_t(k)]->PageIndex, 5 + k);
        }
        EXPECT_EQ(c->Panels[size_t(c->FXOutPanel)]->Parent, c->Panels[size_t(c->FXPagePanel)]);
        EXPECT_EQ(c->Panels[size_t(c->FXModPanel)]->PageIndex, 1);
        EXPECT_EQ(c->FXNoteBookButtons[9]->Caption, "FXMod");
        EXPECT_EQ(c->Panels[size_t(c->LimiterPanel)]->Parent, c->Panels[size_t(c->FXOutPanel)]);
    }
    auto none = Make(false, false);
    EXPECT_EQ(none->ReverbPanel, -1);
    EXPECT_EQ(none->FXNoteBookButtons[0], nullptr);
    EXPECT_EQ(none->FindSubPresetGroup(10), nullptr);
}

TEST(FXPanels, BeatMenuSetsTheDelayInTicks)
{
    auto c = Make(false);
    TMenuItemModel menu;
    c->ShowDelayBeatMenu(menu);
    auto it = std::find_if(menu.Items.begin(), menu.Items.end(), [](const auto& i) { return i->Caption == "4"; });
    ASSERT_NE(it, menu.Items.end());
    (*it)->OnClick(**it);
    EXPECT_EQ(c->GetParameter(c->Param(100)), 1.0f);
    EXPECT_FLOAT_EQ(c->GetParameter(c->Param(103)), 120.0f);
    EXPECT_FLOAT_EQ(c->GetParameter(c->Param(104)), 120.0f);
}

TEST(FXPanels, SubPresetGroupsHoldOnlyPlacedRoles)
{
    auto c = Make(false);
    const auto* dist = c->FindSubPresetGroup(11);
    ASSERT_NE(dist, nullptr);
    std::vector<int16_t> want;
    for (int32_t r = 35; r <= 73; ++r)
        want.push_back(int16_t(c->Param(r)));
    EXPECT_EQ(dist->ParameterIndexes, want); // 315 and 316 are not placed here
    const auto* reverb = c->FindSubPresetGroup(10);
    ASSERT_NE(reverb, nullptr);
    for (int32_t r : {311, 312})
        EXPECT_NE(std::find(reverb->ParameterIndexes.begin(), reverb->ParameterIndexes.end(), c->Param(r)),
                  reverb->ParameterIndexes.end());
}
