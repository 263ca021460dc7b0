// A card with both sequencer layers and the Rozu in its editor window, used as a user does:
// the page buttons switch the pages, the "Compose" popups run their commands.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

#include <random>

#include "plugins/card_hooks.h"
#include "plugins/ui/dsp_editor_window.h"
#include "modal_answerer.h"
#include "restore_hooks.h"
#include "support/layer_test_card.h"
#include "synthengine/compose_hooks.h"
#include "synthengine/ui/compose_dialogs.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "themes/button_controls.h"

namespace {
using namespace synth;
using synth_test::LayerTestCard;

// A card with two 64-step sequencers and the arpeggiator block, built and ready to be shown in an
// editor.
struct WindowCard : LayerTestCard {
    WindowCard() : LayerTestCard(true, 2, true)
    {
        // The editor flag and size are set ahead of Initialize, so they are in place when it runs.
        HasEditorFlag = true;
        EditorWidth = 800;
        EditorHeight = 720;
        Initialize();
        Build(2);
        // A fixed seed makes "Compose" repeatable. The shared generator lets copies of the
        // function go on with one sequence instead of each starting again.
        auto g = std::make_shared<std::mt19937>(11);
        RandomSource = [g] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(*g); };
    }
    // As a concrete card does: the step pages and their notebook below the title and above the
    // gate sequencers' pages.
    static constexpr int32_t kDown = 40;
    void LayoutPanels() override
    {
        // The base class sets the positions first; the shifts below are added to them.
        LayerTestCard::LayoutPanels();
        for (int32_t p : {RozuPanel, ArpPanel, StrumPanel, SeqPanels[0], SeqPanels[1]})
            Panels[size_t(p)]->AbsTop += kDown;
        // These panels move 480 down in all, 400 for the page above and 80 for two shifts.
        for (int32_t p : {Seq1Panel, Seq2Panel})
            Panels[size_t(p)]->AbsTop += 400 + 2 * kDown; // below the Rozu page's last step row
    }
    void UpdatePanels() override
    {
        // The buttons are placed again after each base update, so their row stays at 36 whatever
        // position the base gives them. Group, left edge and page index are kept.
        LayerTestCard::UpdatePanels();
        for (TSPThemeGUINoteBookButton* b : {RozuPageButton, SeqPageButtons[0], SeqPageButtons[1]})
            PlaceNoteBookButton(b, b->GroupKey, b->Left, kDown - 4, b->PageIndex);
    }
};

// Opens the card's editor for each test and drives it with mouse events on the window's panel.
class SeqPagesWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The hooks have to be installed before ShowEditor, which relies on them to make the
        // window.
        cards::InstallEditorWindows();
        card_.ShowEditor();
        window_ = dynamic_cast<TDSPEditorWindow*>(card_.Editor.get());
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override
    {
        // The windows close while the card they show still exists, as the members are destroyed
        // after TearDown.
        cards::CloseEditorWindows();
        ComposeDialogHooks() = {};
    }

    // The controls are drawn on one panel and are not widgets of their own, so the click goes to
    // the panel at the control's centre. A control at 100 with width 20 is hit at 110.
    void ClickOn(const TSPThemeGUIControl& Control)
    {
        const QPoint at(Control.AbsLeft + Control.Width / 2, Control.AbsTop + Control.Height / 2);
        QTest::mouseClick(window_->Panel(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Opens a popup button's menu and triggers the entry Caption.
    void Choose(const TSPThemeGUIControl& Button, const QString& Caption, bool* Enabled = nullptr)
    {
        ClickOn(Button);
        // The click returns with the menu open, and it is found by its object name. Should an
        // earlier menu still exist, the last one is taken as the new one.
        const auto menus = window_->Panel()->findChildren<QMenu*>("PopupMenu");
        ASSERT_FALSE(menus.isEmpty()) << Button.Caption;
        QMenu* menu = menus.back();
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == Caption) found = a;
        // This leaves Choose alone; the calling test goes on and fails at its own checks.
        ASSERT_NE(found, nullptr) << Caption.toStdString();
        // A caller that passes Enabled just asks for the entry's state, and the entry is not run.
        if (Enabled)
            *Enabled = found->isEnabled();
        else
            found->trigger();
        menu->close();
        // Lets events left by the closed menu run before the next click.
        QApplication::processEvents();
    }
    // Reads the levels of the 64 steps of one sequencer, as a snapshot to compare before and after
    // a command.
    std::vector<int32_t> Steps(int32_t Seq)
    {
        std::vector<int32_t> v;
        for (int32_t k = 0; k < 64; ++k)
            v.push_back(card_.GetParameterInt(LayerTestCard::P64(Seq64StepRole(Seq, k, kS64StepLevel))));
        return v;
    }
    // Drags from the control's centre to 40 pixels above it. Screen y grows downwards, so the
    // offset is subtracted.
    void DragUp(const TSPThemeGUIControl& Control)
    {
        QWidget* w = window_->Panel();
        const QPoint from(Control.AbsLeft + Control.Width / 2, Control.AbsTop + Control.Height / 2);
        auto send = [&](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
            QMouseEvent e(Type, QPointF(At), w->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        // A press names the button that changed. Moves name none and report the left button as
        // held, and the release reports none held, as Qt does for a real drag.
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from - QPoint(0, 10 * step), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from - QPoint(0, 40), Qt::LeftButton, Qt::NoButton);
    }
    bool Showing(int32_t Panel) { return card_.Panels[size_t(Panel)]->IsShowing(); }

    // Declared first, so it takes the hooks before SetUp replaces them and puts them back after
    // the card is gone.
    tlv_test::RestoreHooks<cards::EditorWindowHooks> restoreEditors_{cards::EditorHooks()};
    WindowCard card_;
    TDSPEditorWindow* window_ = nullptr;
};

TEST_F(SeqPagesWindow, PageButtonsShowTheirPages)
{
    // Each click goes to a page other than the one before. The last is the first sequencer's page,
    // which the check at the end expects to be still open.
    const struct {
        TSPThemeGUINoteBookButton* Button;
        int32_t Panel;
    } pages[] = {{card_.SeqPageButtons[1], card_.SeqPanels[1]},
                 {card_.RozuPageButton, card_.RozuPanel},
                 {card_.SeqPageButtons[0], card_.SeqPanels[0]}};
    for (const auto& p : pages) {
        ASSERT_NE(p.Button, nullptr);
        SCOPED_TRACE(p.Button->Caption);
        ClickOn(*p.Button);
        // Exactly the clicked page shows; the other two must be hidden.
        for (const auto& other : pages)
            EXPECT_EQ(Showing(other.Panel), other.Panel == p.Panel);
        // The Rozu page's inner panels show with it.
        EXPECT_EQ(Showing(card_.StrumPanel), p.Panel == card_.RozuPanel);
    }
    // The gate sequencers' pages sit in their own group.
    ClickOn(*card_.GateSeqNoteBookButtons[1]);
    EXPECT_TRUE(Showing(card_.Seq2Panel));
    EXPECT_FALSE(Showing(card_.Seq1Panel));
    EXPECT_TRUE(Showing(card_.SeqPanels[0]));
}

TEST_F(SeqPagesWindow, ComposePopupIsOneUndoStep)
{
    ClickOn(*card_.SeqPageButtons[1]);
    const std::vector<int32_t> before = Steps(1), other = Steps(0);
    // Composing the second sequencer must change its steps and leave the first one's alone.
    Choose(*card_.SeqMenuButtons[1][0], "Compose");
    const std::vector<int32_t> composed = Steps(1);
    EXPECT_NE(composed, before);
    EXPECT_EQ(Steps(0), other);
    // One "Undo" brings all 64 steps back, and the next finds nothing to undo, so the whole
    // composition was a single step.
    Choose(*card_.SeqMenuButtons[1][0], "Undo");
    EXPECT_EQ(Steps(1), before);
    // Starts true, so the check below also fails if Choose gives up before it sets the value.
    bool canUndo = true;
    Choose(*card_.SeqMenuButtons[1][0], "Undo", &canUndo);
    EXPECT_FALSE(canUndo);
    Choose(*card_.SeqMenuButtons[1][0], "Redo");
    EXPECT_EQ(Steps(1), composed);
}

TEST_F(SeqPagesWindow, GateSequencerComposePopupRunsOnItsPage)
{
    ClickOn(*card_.GateSeqNoteBookButtons[1]);
    ASSERT_TRUE(Showing(card_.Seq2Panel));
    // The second page's button must set the 32 steps of the second gate sequencer to -64 and leave
    // those of the first at 0.
    Choose(*card_.GateSeqComposeButtons[1], "All Off");
    for (int32_t k = 0; k < 32; ++k) {
        EXPECT_EQ(card_.GetParameterInt(LayerTestCard::P(kSeq2FirstRole + kSeqFirstStep + k)), -64) << k;
        EXPECT_EQ(card_.GetParameterInt(LayerTestCard::P(kSeqFirstStep + k)), 0) << k;
    }
    // The step controls sit on that page.
    const TSPThemeGUIControl* step = card_.Body->FindControl(LayerTestCard::P(kSeq2FirstRole + kSeqFirstStep));
    ASSERT_NE(step, nullptr);
    // Being found in the body is not enough; the step must be a child of the second page's panel.
    EXPECT_EQ(step->Parent, card_.Panels[size_t(card_.Seq2Panel)]);
}

// "Settings" opens the compose settings on the eight compose values: "Ok" sets them, "Cancel"
// leaves them; neither composes.
TEST_F(SeqPagesWindow, ComposeSettingsFromThePopup)
{
    // Installed in this test alone; TearDown clears the hooks again.
    InstallComposeDialogs();
    const int32_t min = LayerTestCard::P(kRoleComposeMin), max = LayerTestCard::P(kRoleComposeMax);
    const int32_t alter = LayerTestCard::P(kRoleComposeAlter), step = LayerTestCard::P(kSeqFirstStep);
    // The cancelled case comes first and expects the starting values 0, 12 and 5. The "Ok" case
    // then begins from those and ends with what the dialog was given.
    const struct {
        bool Ok;
        int32_t Min, Max, Alter;
    } cases[] = {{false, 0, 12, 5}, {true, -12, 30, 9}};
    ClickOn(*card_.GateSeqNoteBookButtons[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ok);
        // A new answerer for each case, so its count covers one dialog.
        tlv_test::ModalAnswerer answers;
        // Runs inside Choose below while the dialog is open, so the captured locals are still
        // alive.
        answers.Then([&](QWidget* modal) {
            auto* form = static_cast<TfrmSeqCompose*>(modal);
            EXPECT_EQ(form->tbMax->value(), card_.GetParameterInt(max));
            form->tbMin->setValue(-12);
            form->tbMax->setValue(30);
            form->tbAlter->setValue(9);
            (c.Ok ? form->QuickButton1 : form->QuickButton2)->Click();
        });
        Choose(*card_.GateSeqComposeButtons[0], "Settings");
        EXPECT_EQ(answers.Answered(), 1);
        EXPECT_EQ(card_.GetParameterInt(min), c.Min);
        EXPECT_EQ(card_.GetParameterInt(max), c.Max);
        EXPECT_EQ(card_.GetParameterInt(alter), c.Alter);
        // The first step is still 0, which shows that closing the settings did not compose.
        EXPECT_EQ(card_.GetParameterInt(step), 0);
    }
}

// The Rozu page's first and last step rows, its strips and knobs take the mouse: a drag moves
// the control's parameter.
TEST_F(SeqPagesWindow, RozuPageControlsTakeTheMouse)
{
    // The page has to be showing before its controls can be dragged.
    ClickOn(*card_.RozuPageButton);
    const int32_t roles[] = {RozuStepRole(0, kRozuLvl),   RozuStepRole(63, kRozuSM2),
                             RozuStepRole(55, kRozuBend), kRozuArpOffset,
                             kRozuStrumSpacing,           kRozuEnvRelease};
    for (int32_t role : roles) {
        SCOPED_TRACE(role);
        const int32_t p = LayerTestCard::P64(role);
        const TSPThemeGUIControl* c = card_.Body->FindControl(p);
        ASSERT_NE(c, nullptr);
        // The normalized value gives controls with different ranges the same comparison.
        const float before = card_.GetParameterNormalized(p);
        DragUp(*c);
        EXPECT_NE(card_.GetParameterNormalized(p), before);
    }
}

} // namespace
