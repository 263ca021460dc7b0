// The Universal card's editor built headless: the panel tree with its captions, parents and
// rectangles, the page groups, every declared control on its named panel, and the editors
// and popups bound to their own oscillator.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>

#include "../../themes/support/recording_canvas.h"
#include "cards/pam/pam_editor.h"
#include "cards/pam/pam_panels.h"
#include "cards/pam/pam_param_table.h"
#include "pam_editor_card.h"
#include "sampler/sampler.h"
#include "themes/builtin_themes.h"
#include "themes/button_controls.h"
#include "themes/envelope_editor.h"
#include "themes/value_array_editor.h"
#include "support/universal_card.h"

using namespace pam;
using pam_test::EditorCard;

namespace {

using pam_test::GlobalSamplerScope;

// A complete editor is built without a window and its finished tree is inspected: panels are found
// through the slot table, controls through the parameter states, buttons by parent, caption and
// group. Most tests share one card made for the suite, so they read it rather than rebuild it.
// Expected places come partly from literal numbers and partly from the same declarations the
// builder uses. Two further tests build cards of their own, one with an engine button removed and
// one without an editor.
template <bool E> std::unique_ptr<EditorCard<E>> MakeCard()
{
    auto c = std::make_unique<EditorCard<E>>();
    c->Initialize();
    return c;
}

class UniversalEditor : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The themes are set up before the card, whose panels are built during its initialization.
        themes::InitializeThemes();
        global_ = new GlobalSamplerScope;
        card_ = MakeCard<true>().release();
    }
    static void TearDownTestSuite()
    {
        // The card goes first, while the global sampler it was built under still exists.
        delete card_;
        delete global_;
    }
    static TSPThemeGUIPanel* Panel(int32_t Slot, int32_t Osc = 1)
    {
        const int32_t i = card_->EditorUi.Panels.Of(Slot, Osc);
        // An empty slot holds -1, so this gives null for it as well as for an index past the end,
        // and the caller's assertion reports it.
        return i >= 0 && size_t(i) < card_->Panels.size() ? card_->Panels[size_t(i)] : nullptr;
    }
    static TSPThemeGUINoteBookButton* Button(TSPThemeGUIControl* Parent, const std::string& Caption, int32_t Group)
    {
        // The card's own buttons are searched first, then those of the engine. Both lists may hold
        // null entries, and a null result is also what the tests expect for a button that was
        // removed.
        for (TSPThemeGUINoteBookButton* b : card_->EditorUi.Buttons)
            if (b && b->Parent == Parent && b->Caption == Caption && b->GroupKey == Group) return b;
        for (TSPThemeGUINoteBookButton* b : card_->UiButtons)
            if (b && b->Parent == Parent && b->Caption == Caption && b->GroupKey == Group) return b;
        return nullptr;
    }
    static inline GlobalSamplerScope* global_ = nullptr;
    static inline EditorCard<true>* card_ = nullptr;
};

// Stands for the engine's container as parent, which is found through the card's Ui and not
// through the slot table.
constexpr int16_t kContainer = -1;

TEST_F(UniversalEditor, PanelTreeNamesParentsCaptionsAndRectangles)
{
    // Left and Top are measured from the editor's corner, not from the parent. The main page
    // starts at 1 and is 783 wide, the mix panel on it starts at 63 and is 721 wide, so both end
    // at 784.
    struct Case {
        int16_t Slot;
        int32_t Osc;
        int16_t Parent;
        const char* Caption;
        int32_t Left, Top, Width, Height;
    };
    // The pages are as wide as the body from the master panel's left, less the pixel that would
    // run past the editor.
    const Case cases[] = {
        {kOscPage, 1, kContainer, "", 1, 128, 783, 240},
        {kOscPage, 8, kContainer, "", 1, 128, 783, 240},
        {kOscMiscPanel, 1, kOscPage, "Misc", 63, 129, 721, 236},
        {kOscMiscPanel, 8, kOscPage, "Misc", 63, 129, 721, 236},
        {kOscAModPanel, 1, kOscMiscPanel, "AMod", 247, 130, 154, 76},
        {kOscPModPanel, 8, kOscMiscPanel, "PMod", 402, 130, 154, 76},
        {kOscPitchAttackPanel, 8, kOscMiscPanel, "Pitch Attack", 557, 130, 90, 76},
        {kOscPitchReleasePanel, 1, kOscMiscPanel, "Pitch Release", 648, 130, 90, 76},
        {kOscWavePage, 8, kOscPage, "", 63, 129, 721, 236},
        {kOscPAMPanel, 8, kOscWavePage, "PAM", 250, 130, 525, 231},
        {kOscShapePanel, 1, kOscWavePage, "Shape Envelope / User wave", 250, 130, 525, 231},
        {kOscHarmonicsModsPanel, 1, kOscHarmonicsSettingsPanel, "Harmonics Modulators", 252, 169, 521, 191},
        {kOscVWSPanel, 8, kOscSamplerPanel, "Variable Wavetable(VWS)", 252, 190, 521, 167},
        {kOscAmpEnvPanel, 8, kOscEnvPage, "", 65, 151, 712, 211},
        {kOscStringPanel, 1, kOscStringPage, "String", 65, 151, 710, 204},
        {kOscStringFlt2Panel, 1, kOscStringPanel, "Flt2", 493, 255, 275, 94},
        {kOscPipeFlt2Panel, 8, kOscPipePanel, "Flt2", 523, 262, 247, 90},
        {kOscPipeTrackPanel, 1, kOscPipePanel, "TrackX", 582, 171, 187, 90},
        {kOscFlt4Panel, 8, kOscFiltersPanel, "Flt4", 419, 253, 350, 98},
        {kOscSourceFilterPanel, 8, kOscSrcFltPage, "Source Filter", 67, 153, 350, 98},
        {kOscDistGainEnvPanel, 1, kOscDistortionPage, "", 65, 151, 710, 212},
        {kOscVocodePanel, 1, kOscRMPanel, "Vocode", 65, 209, 719, 156},
        {kOscConvolvePanel, 8, kOscRMPanel, "Convolve", 403, 131, 350, 78},
        {kMainPage, 1, kContainer, "", 1, 128, 783, 240},
        {kOscMixPanel, 1, kMainPage, "Osc Mix", 63, 129, 721, 236},
        {kXSynPage, 1, kContainer, "XSyn", 1, 128, 783, 240},
        {kFMMatrixPanel, 1, kXSynPage, "Frequency Modulation", 63, 129, 721, 236},
        {kSynchMatrixPanel, 1, kXSynPage, "Synch", 63, 129, 721, 236},
        {kImagesPage, 1, kMainPage, "", 63, 129, 721, 236},
        {int16_t(kImagePanel + 2), 1, kImagesPage, "", 65, 151, 719, 212},
        {kTrackingPanel, 1, kGlobalMiscPanel, "Tracking", 65, 149, 200, 145},
        {kMIDIPanel, 1, kGlobalMiscPanel, "MIDI", 267, 149, 250, 145},
        {kVoiceFFTRightPanel, 1, kVoiceFFTPage, "FFT Right", 417, 151, 350, 211},
        {kVoicePitchShiftLeftPanel, 1, kVoicePitchShiftPage, "PitchShift Left", 65, 151, 350, 211},
        {kVoiceFlt4RPanel, 1, kVoiceFltRightPanel, "Flt4R", 427, 267, 322, 92},
        {kVoiceDistortionPanel, 1, kMainPage, "Voice Distortion(All Osc)", 63, 129, 721, 236},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FindPanelDef(c.Slot)->Name) + " " + std::to_string(c.Osc));
        TSPThemeGUIPanel* p = Panel(c.Slot, c.Osc);
        ASSERT_NE(p, nullptr);
        // The parent is looked up for the same oscillator, so a panel of oscillator 8 that hangs
        // on a page of oscillator 1 fails.
        const TSPThemeGUIControl* parent =
            c.Parent == kContainer ? card_->Panels[size_t(card_->Ui.Container)] : Panel(c.Parent, c.Osc);
        EXPECT_EQ(p->Parent, parent);
        EXPECT_EQ(p->Caption, c.Caption);
        // A caption is shown exactly when there is one; pages with an empty text must not reserve
        // a caption.
        EXPECT_EQ(p->ShowCaption, *c.Caption != 0);
        EXPECT_EQ(p->AbsLeft, c.Left);
        EXPECT_EQ(p->AbsTop, c.Top);
        EXPECT_EQ(p->Width, c.Width);
        EXPECT_EQ(p->Height, c.Height);
    }
    // Oscillator 1 adopts the engine's oscillator panels; the others have their own.
    EXPECT_EQ(card_->EditorUi.Panels.Of(kOscMiscPanel, 1), card_->Ui.Osc1);
    EXPECT_EQ(card_->EditorUi.Panels.Of(kOscAModPanel, 1), card_->Ui.AMod);
    EXPECT_EQ(card_->EditorUi.Panels.Of(kOscPitchReleasePanel, 1), card_->Ui.PitchRelease);
    EXPECT_NE(card_->EditorUi.Panels.Of(kOscMiscPanel, 2), card_->Ui.Osc1);
    for (int32_t l : card_->Ui.Lfo)
        EXPECT_EQ(card_->Panels[size_t(l)]->Parent, Panel(kGlobalLFOPanel));
    // Every slot has a panel of its own.
    std::set<int32_t> seen;
    // The insert fails for an index already seen, so two slots that share a panel are reported.
    for (int32_t i : card_->EditorUi.Panels.Index) {
        EXPECT_GE(i, 0);
        EXPECT_TRUE(seen.insert(i).second) << i;
    }
}

// The engine's extra envelopes fill the "Env" page of "Main", one notebook page per envelope.
TEST_F(UniversalEditor, ExtraEnvelopesFillTheMainEnvPage)
{
    // Checked before the index is used, since a missing area would be negative.
    ASSERT_GE(card_->Ui.VoiceEnvArea, 0);
    const TSPThemeGUIPanel* area = card_->Panels[size_t(card_->Ui.VoiceEnvArea)];
    const TSPThemeGUIPanel* mix = Panel(kOscMixPanel);
    EXPECT_EQ(area->Parent, Panel(kMainPage));
    // The area covers the same rectangle as the mix panel, because both are pages of "Main" and
    // take each other's place. Comparing arrays checks all four numbers at once.
    EXPECT_EQ((std::array{area->AbsLeft, area->AbsTop, area->Width, area->Height}),
              (std::array{mix->AbsLeft, mix->AbsTop, mix->Width, mix->Height}));
    ASSERT_EQ(card_->Ui.VoiceEnvs.size(), size_t(card_->Roles.VoiceEnvShown()));
    // Envelopes and their buttons are paired by position, so the loop below needs lists of equal
    // length.
    ASSERT_EQ(card_->VoiceEnvButtons.size(), card_->Ui.VoiceEnvs.size());
    for (size_t i = 0; i < card_->Ui.VoiceEnvs.size(); ++i) {
        const TSPThemeGUIPanel* env = card_->Panels[size_t(card_->Ui.VoiceEnvs[i])];
        EXPECT_EQ(env->Parent, area);
        // Envelope panels share one group and differ by page index, which makes them pages of one
        // notebook.
        EXPECT_EQ(env->GroupKey, 11000);
        EXPECT_EQ(env->PageIndex, int32_t(i));
        EXPECT_GE(env->AbsLeft, area->AbsLeft);
        EXPECT_LE(env->AbsLeft + env->Width, area->AbsLeft + area->Width);
        EXPECT_LE(env->AbsTop + env->Height, area->AbsTop + area->Height);
        EXPECT_EQ(card_->VoiceEnvButtons[i]->Parent, area);
    }
}

TEST_F(UniversalEditor, PagesButtonsAndFrames)
{
    struct Page {
        int32_t Index;
        int32_t Group, Page;
    };
    const auto& t = card_->EditorUi.Panels;
    // Panels with the same group key are alternatives, told apart by the page index. The
    // oscillator groups follow 4000 + 1000 * n + k for oscillator n and its notebook k: 5000 is
    // the first notebook of oscillator 1, 11007 is k = 7 of oscillator 7.
    const Page pages[] = {
        {t.Of(kMainPage), 11, 0},
        {t.Of(kOscPage, 3), 11, 3},
        {t.Of(kXSynPage), 11, 10},
        {t.Of(kOscWavePage, 1), 5000, 0},
        {t.Of(kOscMiscPanel, 1), 5000, 9},
        {t.Of(kOscPitchShiftPanel, 8), 12000, 8},
        {t.Of(kOscPAMPanel, 8), 12001, 0},
        {t.Of(kOscAudioInPanel, 2), 6001, 7},
        {t.Of(kOscDrySendEnvPanel, 4), 8002, 6},
        {t.Of(kOscFormantWave2Panel, 1), 5003, 5},
        {t.Of(kOscPipeInEnvPanel, 5), 9004, 1},
        {t.Of(kOscPluckEnvPanel, 6), 10005, 2},
        {t.Of(kOscSrcFltEnvPanel, 8), 12006, 8},
        {t.Of(kOscDistGainEnvPanel, 7), 11007, 1},
        {t.Of(kImagePanel + 5), 25500, 5},
        {card_->Ui.VoiceEnvArea, 201, 1},
        {t.Of(kGlobalMiscPanel), 201, 8},
        {t.Of(kSynchMatrixPanel), 200, 2},
    };
    for (const Page& p : pages) {
        const TSPThemeGUIPanel* panel = card_->Panels[size_t(p.Index)];
        EXPECT_EQ(panel->GroupKey, p.Group) << p.Index;
        EXPECT_EQ(panel->PageIndex, p.Page) << p.Index;
    }
    TSPThemeGUIPanel* container = card_->Panels[size_t(card_->Ui.Container)];
    struct Btn {
        TSPThemeGUIControl* Parent;
        const char* Caption;
        int32_t Group, Page, Left, Top;
    };
    // A button opens the page that has its group and page index: "Misc" with 201 and 8 belongs to
    // the global misc panel above. Left and Top count from the parent here. The top row steps by
    // 58, so "Osc8" is at 8 * 58 = 464 and "XSyn" at 10 * 58 = 580; the left column of "Main"
    // steps by 20 from 2, so page 8 is at 162.
    const Btn buttons[] = {
        {container, "Main", 11, 0, 0, 0},
        {container, "Osc1", 11, 1, 58, 0},
        {container, "Osc8", 11, 8, 464, 0},
        {container, "VModX", 11, 9, 522, 0},
        {container, "XSyn", 11, 10, 580, 0},
        {Panel(kMainPage), "Misc", 201, 8, 2, 162},
        {Panel(kImagesPage), "Img3", 25500, 2, 131, 1},
        {Panel(kOscPage, 5), "Misc", 9000, 9, 2, 182},
        {Panel(kOscWavePage, 5), "AudioIn", 9001, 7, 122, 142},
        {Panel(kOscEnvPage, 2), "DrySend", 6002, 6, 374, 2},
        {Panel(kOscFiltersPage, 8), "SrcFlt-E", 12006, 8, 498, 2},
        {Panel(kXSynPage), "Synch", 200, 2, 2, 62},
    };
    for (const Btn& b : buttons) {
        SCOPED_TRACE(b.Caption);
        // The parent is part of the search because a caption such as "Misc" occurs on more than
        // one page.
        const TSPThemeGUINoteBookButton* n = Button(b.Parent, b.Caption, b.Group);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->PageIndex, b.Page);
        EXPECT_EQ(n->Left, b.Left);
        EXPECT_EQ(n->Top, b.Top);
    }
    // The engine's own "Osc" and "OE" buttons gave way.
    EXPECT_EQ(Button(container, "Osc", 11), nullptr);
    EXPECT_EQ(Button(container, "OE", 11), nullptr);
    // Only the existence of a frame for the group is checked; the rectangle itself is not looked
    // at.
    KRect frame;
    for (int32_t key : {11, 200, 201, 25500, 5000, 12007, 10, 20063})
        EXPECT_TRUE(card_->Body->GetGroupFrame(key, frame)) << key;
}

TEST_F(UniversalEditor, EveryDeclaredControlExistsOnItsNamedPanel)
{
    // Counts the controls met, so that a declaration table without any control cannot pass by
    // skipping everything.
    int32_t built = 0;
    for (int32_t n = 1; n <= kOscCount; ++n)
        for (int32_t o = 0; o < kOscParamStride; ++o) {
            // The declaration takes oscillators from 1, the parameter index from 0, hence n here
            // and n - 1 below.
            const TControlCols c = OscControl(n, o);
            const int32_t i = OscParamIndex(n - 1, o);
            auto* control = static_cast<TSPThemeGUIControl*>(card_->ParamStates[size_t(i)].Control);
            if (c.Kind == cards::ControlKind::None) {
                // A parameter declared without a control must not have one, so the check works in
                // both directions.
                EXPECT_EQ(control, nullptr) << i;
                continue;
            }
            ASSERT_NE(control, nullptr) << i;
            EXPECT_EQ(control->Parent, Panel(c.Panel, n)) << i;
            // Declared places are relative to the panel, so they are compared with Left and Top
            // and not with the absolute ones. They are the same for an offset on oscillators 1 and
            // 8 unless the declaration itself differs.
            EXPECT_EQ(control->Left, c.Left) << i;
            EXPECT_EQ(control->Top, c.Top) << i;
            ++built;
        }
    // Parameters of the card as a whole come from a list of rows, and their panels need no
    // oscillator number.
    for (const TCardParamRow& r : CardParamRows()) {
        auto* control = static_cast<TSPThemeGUIControl*>(card_->ParamStates[size_t(r.Index)].Control);
        if (r.Control.Kind == cards::ControlKind::None) continue;
        ASSERT_NE(control, nullptr) << r.Index;
        EXPECT_EQ(control->Parent, Panel(r.Control.Panel)) << r.Index;
    }
    EXPECT_GT(built, 0);
}

TEST_F(UniversalEditor, EditorsAndPopupsBelongToTheirOscillator)
{
    const TPAMEditorUi& ui = card_->EditorUi;
    for (int32_t n = 1; n <= kOscCount; ++n) {
        // The editor's arrays count oscillators from 0, while Panel counts them from 1.
        const int32_t o = n - 1;
        ASSERT_NE(ui.CmdPopups[size_t(o)], nullptr);
        EXPECT_EQ(ui.CmdPopups[size_t(o)]->Parent, Panel(kOscPage, n));
        EXPECT_EQ(ui.CmdPopups[size_t(o)]->Top, 212);
        EXPECT_EQ(ui.WavePopups[size_t(o)]->Parent, Panel(kOscPAMPanel, n));
        EXPECT_EQ(ui.UserWave[size_t(o)]->Parent, Panel(kOscShapePanel, n));
        EXPECT_EQ(ui.UserWave[size_t(o)]->GridWidth, 27);
        // Row e of the list names the panel of editor e, so the list and the inner array have to
        // keep the same order.
        for (size_t e = 0; e < kEnvelopeEditors.size(); ++e) {
            EXPECT_EQ(ui.Envelopes[size_t(o)][e]->Parent, Panel(kEnvelopeEditors[e].Panel, n)) << n << " " << e;
            EXPECT_EQ(ui.Envelopes[size_t(o)][e]->GridWidth, 36);
        }
        EXPECT_EQ(ui.ValueArrays[size_t(o)][3]->Parent, Panel(kOscHarmonicsPanel, n));
        EXPECT_EQ(ui.PeakButtons[size_t(o)][4]->Caption, "Len");
    }
    for (int32_t i = 0; i < kImagePanels; ++i)
        EXPECT_EQ(ui.Pictures[size_t(i)]->Parent, Panel(kImagePanel + i));
    ASSERT_NE(ui.ProgramText, nullptr);
    EXPECT_EQ(ui.ProgramText->Parent, Panel(kOscMixPanel));
}

TEST_F(UniversalEditor, Osc3WavePagePaintsItsControlsAndSourcePanel)
{
    card_->Body->Active = true;
    // Two levels have to be opened: the page of oscillator 3 in the top group, and "Wave" in that
    // oscillator's own first notebook. The loop clicks both, in whatever order the buttons are
    // stored.
    for (TSPThemeGUINoteBookButton* b : card_->EditorUi.Buttons)
        if ((b->Caption == "Osc3" && b->GroupKey == kTopGroup) ||
            (b->Caption == "Wave" && b->GroupKey == OscGroup(3, 0)))
            b->Click(1, 0);
    TSPThemeGUIPanel* wave = Panel(kOscWavePage, 3);
    ASSERT_TRUE(wave->IsShowing());
    // Opening the page of one oscillator must leave the same page of another one hidden.
    EXPECT_FALSE(Panel(kOscWavePage, 2)->IsShowing());
    tlv_test::RecordingCanvas canvas;
    // Both paint steps go to the same canvas, so a text counts wherever it is drawn, in the static
    // part or in the live one.
    wave->PaintStatic(canvas, nullptr);
    wave->Paint(canvas);
    // The page's own controls, the visible source panel ("PAM") with its popups, no hidden page.
    for (const char* text : {"Source", "X-Wave?", "VMod+", "PAM", "Frq", "Mod3", "DC+", "8"})
        EXPECT_TRUE(canvas.HasText(text)) << text;
    // These captions belong to other source panels of the same page; finding one would mean that a
    // hidden panel was painted.
    EXPECT_FALSE(canvas.HasText("Harmonics Modulators"));
    EXPECT_FALSE(canvas.HasText("Samplerbank Source"));
}

// A card whose engine offers no extended modulation page: "XSyn" follows oscillator 8 directly
// and keeps page 10.
class NoExtendedModCard : public EditorCard<true> {
public:
    void UpdatePanels() override
    {
        // The override calls the engine's step directly. The card's own UpdatePanels would lay out
        // its pages while the "VModX" button is still there, and the removal would come too late.
        TPAMSynth::Inherited::UpdatePanels(); // the engine's step; the card's own follows below
        // The loop variable is a reference to the pointer, so setting it to null changes the list
        // itself.
        for (TSPThemeGUINoteBookButton*& b : UiButtons)
            if (b && b->Caption == "VModX") {
                // Detached from its parent before the delete, so that the parent does not keep a
                // pointer to it. The null left in the list is skipped by the test on b above.
                b->SetParent(nullptr);
                delete b;
                b = nullptr;
            }
        // With the button gone, the card's part of the layout runs and has to close the gap.
        UpdateUniversalPanels(*this, State, EditorUi);
    }
};

TEST(UniversalEditorWithout, XSynFollowsOscillator8WithoutTheExtendedModulationPage)
{
    GlobalSamplerScope global;
    auto c = std::make_unique<NoExtendedModCard>();
    c->Initialize();
    TSPThemeGUINoteBookButton* xsyn = nullptr;
    for (TSPThemeGUINoteBookButton* b : c->EditorUi.Buttons)
        if (b->Caption == "XSyn") xsyn = b;
    ASSERT_NE(xsyn, nullptr);
    // 58 * 9 = 522 is the place "VModX" has on a full card, where "XSyn" stands at 580. The page
    // index does not move with it, so button and page still agree.
    EXPECT_EQ(xsyn->Left, 58 * 9);
    EXPECT_EQ(xsyn->PageIndex, kXSynPageIndex);
    EXPECT_EQ(c->Panels[size_t(c->EditorUi.Panels.Of(kXSynPage))]->PageIndex, kXSynPageIndex);
}

TEST(UniversalEditorWithout, ACardWithoutTheEditorFlagBuildsNoPanelsButPlacesItsRoles)
{
    GlobalSamplerScope global;
    auto c = MakeCard<false>();
    EXPECT_TRUE(c->Panels.empty());
    EXPECT_EQ(c->Body, nullptr);
    // Without an editor no slot is filled, so the table keeps its -1 entries.
    for (int32_t i : c->EditorUi.Panels.Index)
        EXPECT_EQ(i, -1);
    // Roles must be assigned even so, because they name parameters and do not depend on panels.
    EXPECT_EQ(c->Roles.ParamOf(zrp::kRoleXnnMode), 8046);
    // The parameter is still declared, but with no panel index to place its control on.
    EXPECT_EQ(c->ParamInfo(OscParamIndex(2, 0)).ControlPanel, -1);
}

} // namespace
