// MIDIArp's editor as a musician opens it: its panels hold its controls, the title names it
// "Arp", and the "Func..." button's beat menu sets the step length in ticks.
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

#include <memory>

#include "cards/midi/midi_arp_card.h"
#include "cards/midi/midi_family.h"
#include "plugins/ui/dsp_editor_window.h"
#include "themes/button_controls.h"
#include "themes/value_controls.h"

namespace {

// Sends press and release straight to the widget, so no real pointer is needed. The release
// reports no button held, as Qt does once the last one is up.
void Click(QWidget& Widget, QPoint At)
{
    for (auto [type, held] :
         {std::pair{QEvent::MouseButtonPress, Qt::LeftButton}, {QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent e(type, QPointF(At), Widget.mapToGlobal(QPointF(At)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&Widget, &e);
    }
}

// Needs the exact text and looks at this menu level only; entries of a submenu need a second call
// on that submenu.
QAction* ActionOf(QMenu& Menu, const QString& Text)
{
    for (QAction* a : Menu.actions())
        if (a->text() == Text) return a;
    return nullptr;
}

class MidiArpEditor : public testing::Test {
protected:
    void SetUp() override { cards::InstallEditorWindows(); }
    void TearDown() override { cards::CloseEditorWindows(); }
};

TEST_F(MidiArpEditor, ItsPanelsHoldItsControlsAndTheBeatMenuSetsTheStepLength)
{
    // The factory returns a pointer to the card pointer. After one dereference the unique_ptr owns
    // the card.
    std::unique_ptr<TDSPPLuginX> made(*mcard::MIDIArpRizudUdivMain());
    auto* card = dynamic_cast<TMIDIArpGen*>(made.get());
    ASSERT_NE(card, nullptr);
    card->Initialize();
    card->ShowEditor();
    auto* window = dynamic_cast<TDSPEditorWindow*>(card->Editor.get());
    ASSERT_NE(window, nullptr);
    QWidget& panel = *window->Panel();
    EXPECT_EQ(card->EditorWidth, 444);
    EXPECT_EQ(card->EditorHeight, 258);

    // 29 controls, each on the panel its row names.
    struct Where {
        int32_t Panel;
        int32_t Count;
    };
    int32_t controls = 0;
    for (const Where& w : {Where{card->MainPanel, 20}, Where{card->ArpPanel, 4}, Where{card->EnvPanel, 5}}) {
        ASSERT_GE(w.Panel, 0);
        int32_t n = 0;
        const TSPThemeGUIPanel& p = *card->Panels[size_t(w.Panel)];
        // Children with a negative ParamIndex are tied to no parameter and are left out of the
        // count.
        for (int32_t i = 0; i < p.Children.Count(); ++i)
            n += p.Children[i]->ParamIndex >= 0 ? 1 : 0;
        EXPECT_EQ(n, w.Count) << p.Caption;
        controls += n;
    }
    EXPECT_EQ(controls, 29);
    const TSPThemeGUIControl* steps = card->Body->FindControl(TMIDIArpGen::kSteps);
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->AbsLeft, card->Panels[size_t(card->MainPanel)]->AbsLeft + 278);
    EXPECT_EQ(steps->AbsTop, card->Panels[size_t(card->MainPanel)]->AbsTop + 4);
    // This parameter exists on the card but gets no control in the editor.
    EXPECT_EQ(card->Body->FindControl(TMIDIArpGen::kCtrlPrecision), nullptr);
    ASSERT_NE(card->NameLabel, nullptr);
    EXPECT_EQ(card->NameLabel->Caption, "Arp");
    EXPECT_EQ(card->NameLabel->GetRight(), card->Panels[size_t(card->TitlePanelIndex)]->GetRight() - 2);

    // Starts from another unit and length, so the final values can only come from the menu action.
    card->SetParameter(TMIDIArpGen::kUnit, 0);
    card->SetParameter(TMIDIArpGen::kLength, 500);
    ASSERT_NE(card->FuncButton, nullptr);
    // AbsLeft and AbsTop are used as panel coordinates; four pixels inward lands on the button
    // rather than its edge.
    Click(panel, QPoint(card->FuncButton->AbsLeft + 4, card->FuncButton->AbsTop + 4));
    // The menu is found by its object name among the panel's children, which works only after the
    // click has created it.
    QMenu* menu = panel.findChild<QMenu*>(QStringLiteral("PopupMenu"));
    ASSERT_NE(menu, nullptr);
    QAction* beat = ActionOf(*menu, "Beat");
    ASSERT_TRUE(beat && beat->menu());
    QAction* triplet = ActionOf(*beat->menu(), "Eighth Triplet");
    ASSERT_NE(triplet, nullptr);
    // Triggering the action replaces a click on the entry. Three eighth triplets fill a quarter of
    // 120 ticks, hence 40.
    triplet->trigger();
    EXPECT_EQ(card->GetParameter(TMIDIArpGen::kUnit), 1);
    EXPECT_EQ(card->GetParameter(TMIDIArpGen::kLength), 40);
    menu->close();
}

} // namespace
