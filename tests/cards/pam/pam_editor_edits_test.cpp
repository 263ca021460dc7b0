// Edits made in the Universal card's editor, driven through its drawn body: a drag on a
// control changes the parameter, runs its applier and tells the host; the popups act on their
// own oscillator; a drawing in an empty envelope slot creates the current program's object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cards/pam/pam_editor.h"
#include "cards/pam/pam_param_table.h"
#include "pam_editor_card.h"
#include "plugins/menu_items.h"
#include "sampler/sampler.h"
#include "themes/button_controls.h"
#include "themes/envelope_editor.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

// User actions are replayed on a card with an editor but no window, and their effect is read from
// parameters, engine settings, the card's state and the recorded host calls. The recording host
// keeps the opcode and first value of every callback, so a test can ask whether a certain change
// was reported. Mouse input goes through the body by position, so the page that holds a control
// has to be opened by a button click before the drag. Popup menus are filled and clicked directly,
// without their page being shown.
struct RecordingHost : cards::CardHost {
    std::vector<std::pair<int32_t, float>> Calls;
    void HostCallback(TDSPPLuginX*, int32_t Opcode, float V1, float, float, void*) override
    {
        Calls.emplace_back(Opcode, V1);
    }
    bool Told(int32_t Opcode, float V1) const
    {
        // V1 carries the parameter index; a float holds whole numbers of this size exactly, so
        // comparing with == is sound.
        for (auto [o, v] : Calls)
            if (o == Opcode && v == V1) return true;
        return false;
    }
};

class UniversalEditorEdits : public testing::Test {
protected:
    void SetUp() override
    {
        card = std::make_unique<pam_test::EditorCard<true>>();
        card->Initialize();
        // The host is attached after Initialize, so the record starts without calls from the
        // card's setup.
        card->Host = &host;
        card->Body->Active = true;
    }
    TSPThemeGUIPanel* Panel(int32_t Slot, int32_t Osc = 1)
    {
        return card->Panels[size_t(card->EditorUi.Panels.Of(Slot, Osc))];
    }
    void Click(const std::string& Caption, int32_t Group)
    {
        // A caption alone is not unique, as several pages have a button of the same name; the
        // group key tells them apart.
        for (TSPThemeGUINoteBookButton* b : card->EditorUi.Buttons)
            if (b->Caption == Caption && b->GroupKey == Group) {
                b->Click(1, 0);
                return;
            }
        ADD_FAILURE() << "no button " << Caption;
    }
    // Press, four moves upwards and release on the control of parameter Index.
    void Drag(int32_t Index)
    {
        auto* c = static_cast<TSPThemeGUIControl*>(card->ParamStates[size_t(Index)].Control);
        ASSERT_NE(c, nullptr);
        // The events below find the control by its place, so a control on a hidden page would
        // never get them.
        ASSERT_TRUE(c->IsShowing()) << Index;
        // The drag starts at the control's centre. Smaller y is further up, so the four moves end
        // 40 pixels above the start.
        const int32_t x = c->AbsLeft + c->Width / 2, y = c->AbsTop + c->Height / 2;
        bool handled = false;
        card->Body->MouseDown(1, 0, x, y, handled);
        for (int32_t k = 1; k <= 4; ++k) {
            handled = false;
            card->Body->MouseMove(0, x, y - 10 * k, handled);
        }
        handled = false;
        card->Body->MouseUp(1, 0, x, y - 40, handled);
    }

    GlobalSamplerScope global;
    RecordingHost host;
    // Declared last, so the card is destroyed first, while the host and the sampler it uses still
    // exist.
    std::unique_ptr<pam_test::EditorCard<true>> card;
};

TEST_F(UniversalEditorEdits, DragsChangeTheParameterRunTheApplierAndTellTheHost)
{
    // Oscillator 3's volume on "Main"/"Mix", then an FM cell on "XSyn"/"FM".
    const int32_t volume = OscParamIndex(2, 0);
    // Starting from 0 leaves the upward drag room to raise the value.
    card->SetParameter(volume, 0.0f);
    const float before = card->GetParameterNormalized(volume);
    Drag(volume);
    EXPECT_GT(card->GetParameterNormalized(volume), before);
    // The parameter alone could change without the sound following; this reads the setting that
    // the applier writes.
    EXPECT_GT(card->OscSettings[2].Volume.Get(), 0.0f);
    EXPECT_TRUE(host.Told(cards::kHostParameter, float(volume)));

    Click("XSyn", kTopGroup);
    const int32_t cell = 6286; // FM 2->1
    const float cellBefore = card->GetParameterNormalized(cell);
    Drag(cell);
    EXPECT_GT(card->GetParameterNormalized(cell), cellBefore);
    // The matrix is indexed by target first and source second, both from 0, so 2->1 is [0][1].
    EXPECT_NE(card->FMMatrix[0][1], 0.0f);
    EXPECT_TRUE(host.Told(cards::kHostParameter, float(cell)));
}

TEST_F(UniversalEditorEdits, PopupsActOnTheirOwnOscillator)
{
    // The page of oscillator 2 is open while the popups of oscillator 5 are used, so an action
    // that followed the visible page would change wave2.
    Click("Osc2", kTopGroup);
    const int32_t wave2 = OscParamIndex(1, 469), wave5 = OscParamIndex(4, 469);
    card->SetParameter(wave2, 7.0f);
    card->SetParameter(wave5, 7.0f);
    TMenuItemModel menu;
    TSPThemeGUIPopupButton* reset = card->EditorUi.ResetPopups[4];
    ASSERT_NE(reset, nullptr);
    // Filling the menu also records which oscillator it belongs to, so it has to come before an
    // item is clicked.
    reset->OnFillMenu(reset, menu, true);
    EXPECT_EQ(card->EditorUi.MenuOscillator, 4);
    TMenuItemModel* all = nullptr;
    for (auto& item : menu.Items)
        if (item->Caption == "All") all = item.get();
    ASSERT_NE(all, nullptr);
    all->OnClick(*all);
    EXPECT_NE(card->GetParameterInt(wave5), 7);
    EXPECT_EQ(card->GetParameterInt(wave2), 7);

    TMenuItemModel cmd;
    TSPThemeGUIPopupButton* popup = card->EditorUi.CmdPopups[4];
    popup->OnFillMenu(popup, cmd, true);
    EXPECT_EQ(card->EditorUi.MenuOscillator, 4);
    ASSERT_FALSE(cmd.Items.empty());
    EXPECT_EQ(cmd.Items.front()->Caption, "Presets");

    // The "Wave" popup sets the eight peak waves of its own oscillator.
    TMenuItemModel waves;
    TSPThemeGUIPopupButton* wave = card->EditorUi.WavePopups[4];
    wave->OnFillMenu(wave, waves, true);
    ASSERT_EQ(waves.Items.size(), 93u);
    // An entry's position is the wave number it sets, so item 3 must put 3 into all eight offsets,
    // 469 to 476.
    waves.Items[3]->OnClick(*waves.Items[3]);
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(card->GetParameterInt(OscParamIndex(4, 469 + k)), 3) << k;
    EXPECT_EQ(card->GetParameterInt(wave2), 7);
}

TEST_F(UniversalEditorEdits, DrawingInAnEmptySlotCreatesTheCurrentProgramsObjectOnly)
{
    Click("Osc3", kTopGroup);
    TSPThemeGUIEnvelopeEditor* amp = card->EditorUi.Envelopes[2][0];
    ASSERT_NE(amp, nullptr);
    ASSERT_EQ(card->State.Envelope(0, 2, 0), nullptr);
    ASSERT_EQ(card->State.Envelope(1, 2, 0), nullptr);
    // The object is made, and the point set, under the card lock.
    int32_t depthAtCreate = -1;
    auto getter = amp->OnGetData;
    // A nonzero flag asks for the object to be created if the slot is empty. The wrapper notes the
    // lock depth at that moment and passes the call on.
    amp->OnGetData = [&](TSPThemeGUIControl* Sender, void*& Data, int32_t Flag) {
        if (Flag) depthAtCreate = card->LockDepth;
        getter(Sender, Data, Flag);
    };
    amp->AddPointAt(amp->AbsLeft + 40, amp->AbsTop + 40);
    // The wrapper refers to local variables, so the original getter goes back before they end.
    amp->OnGetData = getter;
    EXPECT_GT(depthAtCreate, 0);
    // The lock must also be given back in full: a depth other than 0 means an unpaired Lock or
    // Unlock.
    EXPECT_EQ(card->LockDepth, 0);
    TMPEnvelopeData* made = card->State.Envelope(0, 2, 0);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(card->State.Envelope(1, 2, 0), nullptr);
    EXPECT_EQ(card->State.Envelope(0, 3, 0), nullptr);

    // A program switch shows that program's own, empty, slot; switching back shows the object.
    auto shown = [&] {
        void* data = nullptr;
        // Flag 0 only looks, so asking about an empty slot does not fill it.
        amp->OnGetData(amp, data, 0);
        return static_cast<TMPEnvelopeData*>(data);
    };
    card->SetProgram(1);
    // The editors are bound again after each program change, so that they refer to the new
    // program's objects.
    RebindUniversalEditors(card->EditorUi);
    EXPECT_EQ(shown(), nullptr);
    card->SetProgram(0);
    RebindUniversalEditors(card->EditorUi);
    EXPECT_EQ(shown(), made);
}

TEST_F(UniversalEditorEdits, APictureEditorOutsideTheImagesGetsNothing)
{
    for (int32_t i = 0; i < kImagePanels; ++i) {
        // A dummy pointer that is never followed: the getter has to write null itself where there
        // is no picture.
        void* data = reinterpret_cast<void*>(1);
        card->EditorUi.Pictures[size_t(i)]->OnGetData(card->EditorUi.Pictures[size_t(i)], data, 1);
        EXPECT_EQ(data != nullptr, size_t(i) < card->Images.size() && card->Images[size_t(i)] != nullptr) << i;
    }
    for (int32_t i : {-1, kImagePanels, 100})
        EXPECT_EQ(UniversalPicture(*card, card->EditorUi, i), nullptr) << i;
}

} // namespace
