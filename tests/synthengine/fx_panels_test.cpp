// The FX pages of a headless instrument editor: pages, notebook, sub-preset groups, beat menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/application.h"
#include "support/fx_test_instrument.h"
#include "plugins/param_info.h"
#include "dsp/mp_envelope_data.h"
#include "themes/button_controls.h"
#include "themes/envelope_editor.h"
#include "themes/value_array_editor.h"

using synth_test::FXTestInstrument;

namespace {

class EditorInstrument : public FXTestInstrument {
public:
    // These fields have to be set before Initialize, which builds the editor from them.
    explicit EditorInstrument(bool OwnPanel, bool Wanted = true)
    {
        HasEditorFlag = true;
        EditorWidth = 800;
        EditorHeight = 420;
        FXPanelsWanted = Wanted;
        // A negative marker that asks for a separate host panel. Initialize replaces it with a
        // real panel index, while without it FXHostPanel stays negative and the pages sit on the
        // body.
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

// Builds the editor once with the pages on the body and once on a panel of their own, and expects
// the same page numbers and nesting in both.
TEST(FXPanels, PagesAndInnerNotebookOnBodyOrOwnPanel)
{
    for (bool own : {false, true}) {
        auto c = Make(own);
        // The order matters: entry k must be page 5 + k and belong to notebook button k, so the
        // reverb is page 5 and the last panel page 12.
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
        // The output panel lies inside the last FX page and the limiter inside the output panel,
        // so both show and hide with that page. The modulation panel is page 1, outside the run
        // from 5 to 12.
        EXPECT_EQ(c->Panels[size_t(c->FXOutPanel)]->Parent, c->Panels[size_t(c->FXPagePanel)]);
        EXPECT_EQ(c->Panels[size_t(c->FXModPanel)]->PageIndex, 1);
        EXPECT_EQ(c->FXNoteBookButtons[9]->Caption, "FXMod");
        EXPECT_EQ(c->Panels[size_t(c->LimiterPanel)]->Parent, c->Panels[size_t(c->FXOutPanel)]);
    }
    // When the FX panels are not wanted, the panel index stays -1, the buttons stay null and no
    // sub-preset group is made, so code using them has to allow for that.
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
    // The entry is looked up by its caption, so the test does not depend on the order of the menu.
    auto it = std::find_if(menu.Items.begin(), menu.Items.end(), [](const auto& i) { return i->Caption == "4"; });
    ASSERT_NE(it, menu.Items.end());
    (*it)->OnClick(**it);
    // One click changes three parameters: the unit in role 100 becomes 1, and roles 103 and 104
    // both become 120.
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
    // Groups store parameter indexes and not roles, so each role goes through Param first. The
    // comparison below is on whole vectors, which pins the order as well as the contents.
    for (int32_t r = 35; r <= 73; ++r)
        want.push_back(int16_t(c->Param(r)));
    EXPECT_EQ(dist->ParameterIndexes, want); // 315 and 316 are not placed here
    const auto* reverb = c->FindSubPresetGroup(10);
    ASSERT_NE(reverb, nullptr);
    // These two roles lie far from the low-numbered reverb roles, so only their presence is
    // checked and not their position.
    for (int32_t r : {311, 312})
        EXPECT_NE(std::find(reverb->ParameterIndexes.begin(), reverb->ParameterIndexes.end(), c->Param(r)),
                  reverb->ParameterIndexes.end());
}

namespace {

// Gives null for a parameter without a control, which the tests below rely on to tell placed roles
// from unplaced ones.
TSPThemeGUIControl* ControlOf(const TDSPPLuginX& Card, int32_t Index)
{
    return static_cast<TSPThemeGUIControl*>(Card.ParamStates[size_t(Index)].Control);
}

} // namespace

// Pins panel, kind, style, flags, position and label for selected roles from each FX panel. A
// layout change that is meant has to be made here too.
TEST(FXPanels, PlacementTableIsPinned)
{
    using synth::FXPanel;
    auto c = Make(false);
    const struct {
        int32_t Role;
        FXPanel Panel;
        int32_t Kind, Style, Flags, Top, Left;
        const char* Label;
    } pins[] = {
        {12, FXPanel::Reverb, 22, 0, 0, 2, 76, ""},
        {17, FXPanel::Reverb, 25, 1, 34, 2, 132, "Type"},
        {22, FXPanel::Reverb, 25, 1, 34, 2, 672, "InvL"},
        {3, FXPanel::Reverb, 25, 1, 0, 110, 2, "Order"},
        {303, FXPanel::Reverb, 23, 1, 36, 126, 120, "Input Vol"},
        {312, FXPanel::Reverb, 25, 1, 36, 126, 380, "Depth 2"},
        {16, FXPanel::Reverb, 1, 2, 0, 48, 314, "FBK"},
        {29, FXPanel::Reverb, 25, 1, 0, 36, 476, "FLT2"},
        {33, FXPanel::Reverb, 23, 1, 36, 108, 476, "B"},
        {4, FXPanel::Distortion, 25, 1, 0, 110, 2, "Order"},
        {304, FXPanel::Distortion, 23, 0, 34, 126, 146, "Input Vol"},
        {68, FXPanel::Distortion, 25, 1, 36, 24, 160, "Clip Mode"},
        {51, FXPanel::Distortion, 23, 1, 36, 90, 494, "Q"}, // "DstLF2B" under the Q label
        {52, FXPanel::Distortion, 23, 1, 36, 108, 494, "B"},
        {62, FXPanel::Distortion, 23, 1, 36, 108, 654, "B"},
        {305, FXPanel::Phaser, 23, 1, 36, 110, 220, "Input Vol"},
        {95, FXPanel::Phaser, 1, 1, 0, 54, 666, "StrR"},
        {100, FXPanel::Delay, 25, 1, 34, 2, 132, "Unit"},
        {121, FXPanel::Delay, 23, 1, 34, 25, 312, "Pan"},
        {120, FXPanel::Delay, 25, 1, 36, 80, 2, "Type"},
        {108, FXPanel::Delay, 1, 1, 0, 66, 511, "RL"},
        {307, FXPanel::Chorus, 23, 1, 36, 119, 420, "Input Vol"},
        {150, FXPanel::Chorus, 1, 1, 0, 96, 239, "SizeR"},
        {144, FXPanel::Chorus, 1, 2, 0, 49, 682, "M2RAmp"},
        {154, FXPanel::XFilter, 25, 1, 34, 2, 132, "Count"},
        {157, FXPanel::XFilter, 25, 1, 0, 36, 100, "Flt1L"},
        {156, FXPanel::XFilter, 23, 1, 36, 54, 100, "L"},
        {195, FXPanel::XFilter, 23, 1, 36, 108, 668, "B"},
        {199, FXPanel::XFilter, 23, 1, 34, 126, 124, "Shift"},
        {9, FXPanel::EQ, 25, 1, 0, 110, 2, "Order"},
        {218, FXPanel::EQ, 1, 2, 0, 46, 654, "Hi-R"},
        {0, FXPanel::FXOut, 22, 0, 36, 2, 8, "FX Out Enabled"},
        {297, FXPanel::FXOut, 1, 2, 0, 44, 292, "Final Gain"},
        {314, FXPanel::FXOut, 23, 0, 34, 124, 196, "ModCC Amt"},
        {296, FXPanel::Limiter, 25, 0, 36, 4, 50, ""},
        {295, FXPanel::Limiter, 1, 1, 0, 95, 48, "Rls"},
        {302, FXPanel::OutFilter, 23, 1, 36, 92, 4, "B"},
        {223, FXPanel::FXMod, 22, 0, 36, 2, 2, "FX Mod On"},
        {241, FXPanel::FXMod, 25, 1, 0, 98, 128, "FXLFO6"},
        {235, FXPanel::FXMod, 23, 1, 36, 130, 128, ""},
        {242, FXPanel::FXMod, 25, 1, 0, 16, 207, "M1"},
        {289, FXPanel::FXMod, 23, 1, 0, 108, 634, ""}, // slot 16: second row, eighth column
    };
    for (const auto& p : pins) {
        // The table names roles and panel kinds, while the card stores indexes. Both are
        // translated through the card, so the pins hold wherever the FX parameters start.
        const TParamInfo& d = c->ParamInfo(c->Param(p.Role));
        EXPECT_EQ(d.ControlPanel, c->FXPanelIndex(p.Panel)) << p.Role;
        EXPECT_EQ(d.ControlKind, p.Kind) << p.Role;
        EXPECT_EQ(d.ControlStyle, p.Style) << p.Role;
        EXPECT_EQ(d.ControlFlags, uint32_t(p.Flags)) << p.Role;
        EXPECT_EQ(d.ControlTop, p.Top) << p.Role;
        EXPECT_EQ(d.ControlLeft, p.Left) << p.Role;
        EXPECT_EQ(d.ControlLabel, p.Label) << p.Role;
    }
}

// Counts how often each role occurs in the placement list, with and without the volume track. A
// forgotten role shows as 0 and a repeated one as 2.
TEST(FXPanels, EveryRoleButTheResetIsPlacedOnce)
{
    for (bool volumeTrack : {true, false}) {
        std::vector<int32_t> seen(synth::kRoleCount, 0);
        // Stays -1 if role 316 never turns up, which then fails the position check below.
        int32_t typeLeft = -1;
        for (const auto& p : synth::FXControlPlacements(volumeTrack)) {
            ++seen[size_t(p.Role)];
            if (p.Role == 316) typeLeft = p.Left;
        }
        for (int32_t r = 0; r < synth::kRoleCount; ++r) {
            // The reset role has no place in either layout, and role 315 has one only with the
            // volume track.
            const bool placed = r != synth::kRoleFXReset && (volumeTrack || r != 315);
            EXPECT_EQ(seen[size_t(r)], placed ? 1 : 0) << r;
        }
        // Without role 315, role 316 moves 96 units to the left, from 338 to 242.
        EXPECT_EQ(typeLeft, volumeTrack ? 338 : 242);
    }
}

// Checks the controls that were really built against the placement list: each on the right panel,
// tied to the right parameter and shared with no other role.
TEST(FXPanels, HeadlessEditorHasOneControlPerPlacedRole)
{
    auto c = Make(false);
    std::vector<const TSPThemeGUIControl*> controls;
    for (const auto& p : synth::FXControlPlacements(false)) {
        if (p.Role >= synth::kFirstOptionalRole) continue; // the test instrument leaves these out
        TSPThemeGUIControl* control = ControlOf(*c, c->Param(p.Role));
        ASSERT_NE(control, nullptr) << p.Role;
        EXPECT_EQ(control->Parent, c->Panels[size_t(c->FXPanelIndex(p.Panel))]) << p.Role;
        EXPECT_EQ(control->ParamIndex, c->Param(p.Role));
        controls.push_back(control);
    }
    // Sorting brings equal pointers next to each other, so adjacent_find reports a control that
    // was collected for two roles.
    std::sort(controls.begin(), controls.end());
    EXPECT_EQ(std::adjacent_find(controls.begin(), controls.end()), controls.end());
    EXPECT_EQ(ControlOf(*c, c->Param(synth::kRoleFXReset)), nullptr);
    // rfind with position 0 can match only at the very start of the label, so this fails only for
    // labels that begin with "ATrk".
    for (int32_t i = 0; i < c->ParameterCount; ++i)
        EXPECT_NE(c->ParamInfo(i).ControlLabel.rfind("ATrk", 0), 0u) << i;
}

TEST(FXPanels, EditorControlFactoriesPlaceOnTheCardsPanel)
{
    auto c = Make(false);
    // Set before the controls are made, because the factories give a new control the card's theme
    // index.
    c->ThemeIndex = 3;
    const int32_t panel = c->DelayPanel;
    int32_t clicks = 0, changes = 0;
    std::string text = "abc";
    auto change = [&changes](TSPThemeGUIControl*) { ++changes; };
    auto data = [&text](TSPThemeGUIControl*, void*& d, int32_t) { d = &text; };

    // Style, top and left rise by one from call to call, starting at 4, 10 and 20, so the loop
    // below can work out the expected values from k. The envelope editor, sixth in line, has 9, 15
    // and 25.
    TSPThemeGUIButton* b = c->AddButton(panel, "Go", 4, 10, 20, [&clicks](TSPThemeGUIControl*) { ++clicks; });
    TSPThemeGUITextEditor* t = c->AddTextEditor(panel, 5, "Name", 11, 21, 100, 16, change, data);
    TSPThemeGUIOscImageEditor* o = c->AddOscImageEditor(panel, 6, "Img", 12, 22, 60, 40, change, data);
    TSPThemeGUIMultiController* m = c->AddMultiController(panel, 7, "XY", 13, 23, 80, 80, change, data, 1);
    TSPThemeGUIValueArrayEditor* v = c->AddValueArrayEditor(panel, 8, "Map", 14, 24, 120, 60, change, data);
    TSPThemeGUIEnvelopeEditor* e = c->AddEnvelopeEditor(panel, 9, "Env", 15, 25, 300, 90, change, data, 0);
    // Stops the test here if a factory returned null, since the pointers are dereferenced from now
    // on.
    ASSERT_TRUE(b && t && o && m && v && e);
    const TSPThemeGUIControl* made[] = {b, t, o, m, v, e};
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(made[k]->Parent, c->Panels[size_t(panel)]);
        EXPECT_EQ(made[k]->StyleIndex, 4 + k);
        EXPECT_EQ(made[k]->Top, 10 + k);
        EXPECT_EQ(made[k]->Left, 20 + k);
        EXPECT_EQ(made[k]->ThemeIndex, 3);
    }
    EXPECT_EQ(t->Width, 100);
    EXPECT_EQ(m->Height, 80);
    EXPECT_EQ(m->Mode, 1);
    EXPECT_EQ(v->Caption, "Map");
    EXPECT_EQ(v->Width, 120);
    EXPECT_EQ(e->Height, 90);
    // Calling the handlers directly shows that each factory stored the callback it was given,
    // without needing any mouse input.
    b->OnClick(b);
    m->OnChange(m);
    void* d = nullptr;
    // The data callback hands out an address through its reference argument, so the editor works
    // on the caller's own string and that string has to outlive it.
    t->OnGetData(t, d, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(d, &text);

    // A panel the card does not have, or no editor at all, makes nothing.
    EXPECT_EQ(c->AddButton(int32_t(c->Panels.size()), "x", 0, 0, 0, {}), nullptr);
    EXPECT_EQ(c->AddTextEditor(-1, 0, "x", 0, 0, 1, 1, {}, {}), nullptr);
    // A plain test instrument without the editor settings above, so the factories have no panels
    // to place anything on.
    auto none = std::make_unique<FXTestInstrument>();
    none->Initialize();
    EXPECT_EQ(none->AddMultiController(0, 0, "x", 0, 0, 1, 1, {}, {}, 0), nullptr);
    EXPECT_EQ(c->AddValueArrayEditor(-1, 0, "x", 0, 0, 1, 1, {}, {}), nullptr);
    EXPECT_EQ(none->AddEnvelopeEditor(0, 0, "x", 0, 0, 1, 1, {}, {}, 24), nullptr);
}

namespace {

// Counts the plug-in lock so an edit can tell whether it ran inside it.
class LockCountingInstrument : public EditorInstrument {
public:
    LockCountingInstrument() : EditorInstrument(false) {}
    void Lock() override
    {
        // The count goes up after the lock is taken and down before it is released, so Depth
        // changes only while the lock is held.
        EditorInstrument::Lock();
        ++Depth;
    }
    void Unlock() override
    {
        --Depth;
        EditorInstrument::Unlock();
    }
    int32_t Depth = 0;
};

} // namespace

// Adds a point through an envelope editor and checks that the change callback runs inside the
// card's lock. Three grid arguments are tried: zero and a negative one keep the editor's own grid,
// while 24 is taken as it is.
TEST(FXPanels, EnvelopeEditorEditsUnderTheCardsLockOnItsGrid)
{
    LockCountingInstrument c;
    c.Initialize();
    struct Case {
        int32_t grid;
        int16_t expected;
    };
    // Read from a free-standing editor, so the test follows the default grid if that changes.
    const int16_t ownGrid = TSPThemeGUIEnvelopeEditor(nullptr).GridWidth;
    for (const Case& k : {Case{0, ownGrid}, Case{-5, ownGrid}, Case{24, 24}}) {
        TMPEnvelopeData envelope;
        // -1 means that the callback has not run, which neither a locked nor an unlocked call
        // would leave behind.
        int32_t depthAtChange = -1;
        TSPThemeGUIEnvelopeEditor* e = c.AddEnvelopeEditor(
            c.EQPanel, 0, "Env", 4, 4, 400, 100, [&](TSPThemeGUIControl*) { depthAtChange = c.Depth; },
            [&envelope](TSPThemeGUIControl*, void*& d, int32_t) { d = &envelope; }, k.grid);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GridWidth, k.expected) << k.grid;
        // The graph is laid out on the grid it was given.
        EXPECT_EQ(e->GraphRect.Width(), k.expected * 16) << k.grid;

        const int32_t before = envelope.Count();
        e->AddPointAt(e->GraphRect.Left + 10, e->GraphRect.Top + 10);
        // Exactly 1 means that the callback ran with the lock taken once and not nested. The 0
        // after it shows that each Lock was matched by an Unlock.
        EXPECT_EQ(depthAtChange, 1) << k.grid;
        EXPECT_EQ(c.Depth, 0) << k.grid;
        EXPECT_EQ(envelope.Count(), before + 1) << k.grid;
    }
}
