// The sampler cards' editors (Melodrum, Sampler2, WaveSynth, Kestrel2) opened as the rack opens them: the card asks for
// its window, which shows the whole drawn body, and a drag on a control sets that control's parameter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include "../sine_bank.h"
#include "plugins/card_hooks.h"
#include "plugins/ui/dsp_editor_window.h"
#include "restore_hooks.h"
#include "sampler/kestrel2_card.h"
#include "sampler/melodrum.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "sampler/sampler_osc_cards.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"

namespace {

using Factory = TDSPPLuginX** (*)();

// Sends a press, four moves and a release straight to the widget. A drag by (0, -40) passes -10,
// -20, -30 and -40. sendEvent returns after the event is handled, so the parameter can be read
// right after the call. As in real Qt events, a move names no button of its own but reports the
// left one as held, and the release reports none held.
void Drag(QWidget& Widget, QPoint From, QPoint To)
{
    auto send = [&](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
        QMouseEvent e(Type, QPointF(At), Widget.mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(&Widget, &e);
    };
    send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, From + (To - From) * step / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
}

// The restore members are built before SetUp installs the editor windows and destroyed after
// TearDown closes them, so they hold the hooks as they were before the test.
class SamplerCardEditor : public testing::Test {
protected:
    void SetUp() override { cards::InstallEditorWindows(); }
    void TearDown() override { cards::CloseEditorWindows(); }
    tlv_test::RestoreHooks<cards::CardHooks> restoreCards_{cards::Hooks()};
    tlv_test::RestoreHooks<cards::EditorWindowHooks> restoreEditors_{cards::EditorHooks()};
};

TEST_F(SamplerCardEditor, OpensAsTheRackOpensItAndADragSetsTheControlsParameter)
{
    struct Case {
        const char* Name;
        Factory Make;
        int32_t Parameter; // a control on the first page
    };
    const Case cases[] = {
        {"Melodrum", smp::MelodrumRizudUdivMain, smp::ChannelParam(0, 0)}, // the first channel's volume
        {"Sampler2", smp::Sampler2RizudUdivMain, smp::kOcAmount},
        {"WaveSynth", smp::WaveSynthRizudUdivMain, smp::kOcAmount},
        {"Kestrel2", smp::Kestrel2RizudUdivMain, smp::kPlayerParams[1].Amount}, // on the second player's panel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Declared before the card so that it is destroyed after it, since the card keeps a plain
        // pointer to it.
        TSampler sampler;
        tlv_test::AddSineBank(sampler);
        std::unique_ptr<TDSPPLuginX> card(*c.Make());
        if (auto* k = dynamic_cast<TKestrel2*>(card.get())) k->OwnBankMode = 0;
        // Two different base classes hold a Sampler pointer, so both casts are tried and the one
        // that does not fit gives null. The pointer is set before Initialize runs.
        if (auto* s = dynamic_cast<TSCSamplerBase*>(card.get())) s->Sampler = &sampler;
        if (auto* m = dynamic_cast<TMIDIMultiChannelSynth*>(card.get())) m->Sampler = &sampler;
        card->Initialize();
        card->ShowEditor();
        auto* window = dynamic_cast<TDSPEditorWindow*>(card->Editor.get());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        // rfind with position 0 matches at the start alone, so this is a prefix test.
        EXPECT_EQ(window->windowTitle().toStdString().rfind("Native : ", 0), 0u);
        EXPECT_NE(window->windowTitle().toStdString().find(card->EffectName), std::string::npos);
        EXPECT_EQ(window->Panel()->width(), card->EditorWidth);
        EXPECT_EQ(window->Panel()->height(), card->EditorHeight);

        TSPThemeGUIControl* control = card->Body->FindControl(c.Parameter);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->IsShowing());
        const float before = card->GetParameter(c.Parameter);
        // The controls are drawn on the panel, so the mouse events go to the panel at the
        // control's absolute position.
        const QPoint centre(control->AbsLeft + control->Width / 2, control->AbsTop + control->Height / 2);
        Drag(*window->Panel(), centre, centre - QPoint(0, 40));
        // Just a change is asserted, because the step that 40 pixels make depends on the control.
        EXPECT_NE(card->GetParameter(c.Parameter), before);
        // Closes the editor while the card and its sampler still exist.
        card->Editor.reset();
    }
}

// The left button is named in both events, but it is held during the press and no longer during
// the release.
void Click(QWidget& Widget, QPoint At)
{
    for (auto [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton}, {QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent e(type, QPointF(At), Widget.mapToGlobal(QPointF(At)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&Widget, &e);
    }
}

QPoint Centre(const TSPThemeGUIControl& C) { return {C.AbsLeft + C.Width / 2, C.AbsTop + C.Height / 2}; }

// Sampler1 and Mirage: the controls on the "Sampler" panel, an FX page chosen by its button under
// the panel, and the "Cmd" button's one item putting the modulator offsets back.
TEST_F(SamplerCardEditor, TheSamplerPanelsCmdMenuResetsTheModulatorOffsets)
{
    for (Factory make : {smp::Sampler1RizudUdivMain, smp::MirageRizudUdivMain}) {
        TSampler sampler;
        tlv_test::AddSineBank(sampler);
        std::unique_ptr<TDSPPLuginX> made(*make());
        auto* card = dynamic_cast<TMirageBase*>(made.get());
        ASSERT_NE(card, nullptr);
        SCOPED_TRACE(card->EffectName);
        card->Sampler = &sampler;
        card->Initialize();
        card->ShowEditor();
        auto* window = dynamic_cast<TDSPEditorWindow*>(card->Editor.get());
        ASSERT_NE(window, nullptr);
        QWidget& panel = *window->Panel();
        (void)panel.grab();

        // SamplerPanel is an index into Panels, not a pointer.
        const TSPThemeGUIPanel* samplerPanel = card->Panels[size_t(card->SamplerPanel)];
        TSPThemeGUIControl* attack = card->Body->FindControl(TMirageBase::kAttack);
        ASSERT_TRUE(attack && attack->IsShowing());
        EXPECT_EQ(attack->Parent, samplerPanel);
        EXPECT_EQ(attack->AbsTop, samplerPanel->AbsTop + 96);
        EXPECT_EQ(attack->AbsLeft, samplerPanel->AbsLeft + 32);

        // "Delay" under the panel shows the delay page, which holds the "Beat" button.
        ASSERT_NE(card->FXNoteBookButtons[4], nullptr);
        EXPECT_GE(card->FXNoteBookButtons[4]->AbsTop, samplerPanel->GetBottom());
        ASSERT_NE(card->DelayBeatButton, nullptr);
        // The button has to start hidden, or the click on the page button would prove nothing.
        EXPECT_FALSE(card->DelayBeatButton->IsShowing());
        Click(panel, Centre(*card->FXNoteBookButtons[4]));
        EXPECT_TRUE(card->DelayBeatButton->IsShowing());

        // Read before the edits, because the reset must bring attack back to this value, while the
        // cutoff modulation goes to 0. Sample+ is changed as well to show that the reset leaves it
        // alone.
        const float defaultAttack = card->GetParameter(TMirageBase::kAttack);
        card->SetParameter(TMirageBase::kAttack, 1500);
        card->SetParameter(TMirageBase::kModModCutoff, 700);
        card->SetParameter(TMirageBase::kSamplePlus, 300);
        ASSERT_NE(card->CmdButton, nullptr);
        ASSERT_TRUE(card->CmdButton->IsShowing());
        Click(panel, Centre(*card->CmdButton));
        // The click returns while the menu is still open, so the popup can be found as a child of
        // the panel and its entry triggered directly.
        QMenu* menu = panel.findChild<QMenu*>(QStringLiteral("PopupMenu"));
        ASSERT_NE(menu, nullptr);
        QAction* reset = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Reset Modulator Offsets")) reset = a;
        ASSERT_NE(reset, nullptr);
        reset->trigger();
        EXPECT_EQ(card->GetParameter(TMirageBase::kAttack), defaultAttack);
        EXPECT_EQ(card->GetParameter(TMirageBase::kModModCutoff), 0);
        EXPECT_EQ(card->GetParameter(TMirageBase::kSamplePlus), 300) << "Sample+ is no modulator offset";
        // The menu is a child of the panel, so it is closed before the editor that holds them both
        // goes.
        menu->close();
        card->Editor.reset();
    }
}

} // namespace
