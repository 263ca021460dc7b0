// The step cards' editors as a musician opens them: their panels hold their controls, the title
// names the card, and the buttons and menus set what they say.
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

#include <memory>

#include "cards/midi/midi_arp_card.h"
#include "cards/midi/midi_family.h"
#include "cards/midi/midi_mod_card.h"
#include "cards/midi/midi_riff_card.h"
#include "plugins/ui/dsp_editor_window.h"
#include "themes/button_controls.h"
#include "themes/value_controls.h"

namespace {

// The same point is given in widget and global coordinates, since QMouseEvent carries both.
void Click(QWidget& Widget, QPoint At)
{
    for (auto [type, held] :
         {std::pair{QEvent::MouseButtonPress, Qt::LeftButton}, {QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent e(type, QPointF(At), Widget.mapToGlobal(QPointF(At)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&Widget, &e);
    }
}

QAction* ActionOf(QMenu& Menu, const QString& Text)
{
    for (QAction* a : Menu.actions())
        if (a->text() == Text) return a;
    return nullptr;
}

// Clicks just inside the button and returns the popup the panel then holds, or null if none
// appeared. The click must return while the menu is still open, because the caller goes on to
// trigger its entries.
QMenu* PopupAt(QWidget& Panel, const TSPThemeGUIControl& Button)
{
    Click(Panel, QPoint(Button.AbsLeft + 4, Button.AbsTop + 4));
    return Panel.findChild<QMenu*>(QStringLiteral("PopupMenu"));
}

// Finds a control by its caption, for buttons that the tests don't reach through a parameter
// index. The first match wins; null if the panel has none.
TSPThemeGUIControl* ChildNamed(const TSPThemeGUIPanel& Panel, const std::string& Caption)
{
    for (int32_t i = 0; i < Panel.Children.Count(); ++i)
        if (Panel.Children[i]->Caption == Caption) return Panel.Children[i];
    return nullptr;
}

// Installs the editor windows before each test and closes them afterwards. TearDown runs before
// the fixture's members are destroyed, so the windows close while the card in made_ still exists.
class StepCardEditor : public testing::Test {
protected:
    void SetUp() override { cards::InstallEditorWindows(); }
    void TearDown() override { cards::CloseEditorWindows(); }

    // The card made by its factory with its editor open; null with a failure otherwise.
    template <class Card> Card* Open(TDSPPLuginX** (*Make)(), QWidget*& Panel)
    {
        // The fixture takes ownership; the pointer returned to the test is only borrowed and ends
        // with the fixture.
        made_.reset(*Make());
        auto* card = dynamic_cast<Card*>(made_.get());
        // ASSERT macros work only in functions returning void. Here the comma operator records the
        // failure first and then yields the null that is returned.
        if (!card) return ADD_FAILURE() << "not the card's class", nullptr;
        card->Initialize();
        card->ShowEditor();
        auto* window = dynamic_cast<TDSPEditorWindow*>(card->Editor.get());
        if (!window) return ADD_FAILURE() << "no editor window", nullptr;
        // Panel is filled in only on success, so callers start it at null and check both results.
        Panel = window->Panel();
        return card;
    }
    std::unique_ptr<TDSPPLuginX> made_;
};

TEST_F(StepCardEditor, ItsPanelsHoldItsControlsAndTheBeatMenuSetsTheStepLength)
{
    QWidget* view = nullptr;
    auto* card = Open<TMIDIArpGen>(mcard::MIDIArpRizudUdivMain, view);
    ASSERT_TRUE(card && view);
    QWidget& panel = *view;
    EXPECT_EQ(card->EditorWidth, 444);
    EXPECT_EQ(card->EditorHeight, 258);

    // 29 controls, each on the panel its row names.
    struct Where {
        int32_t Panel;
        int32_t Count;
    };
    int32_t controls = 0;
    // The per-panel counts catch a control that landed on the wrong panel, which the total of 29
    // alone would miss.
    for (const Where& w : {Where{card->MainPanel, 20}, Where{card->ArpPanel, 4}, Where{card->EnvPanel, 5}}) {
        ASSERT_GE(w.Panel, 0);
        int32_t n = 0;
        const TSPThemeGUIPanel& p = *card->Panels[size_t(w.Panel)];
        for (int32_t i = 0; i < p.Children.Count(); ++i)
            n += p.Children[i]->ParamIndex >= 0 ? 1 : 0;
        EXPECT_EQ(n, w.Count) << p.Caption;
        controls += n;
    }
    EXPECT_EQ(controls, 29);
    const TSPThemeGUIControl* steps = card->Body->FindControl(TMIDIArpGen::kSteps);
    ASSERT_NE(steps, nullptr);
    // Positions are compared relative to the main panel, so moving the whole panel doesn't break
    // the check.
    EXPECT_EQ(steps->AbsLeft, card->Panels[size_t(card->MainPanel)]->AbsLeft + 278);
    EXPECT_EQ(steps->AbsTop, card->Panels[size_t(card->MainPanel)]->AbsTop + 4);
    EXPECT_EQ(card->Body->FindControl(TMIDIArpGen::kCtrlPrecision), nullptr);
    ASSERT_NE(card->NameLabel, nullptr);
    EXPECT_EQ(card->NameLabel->Caption, "Arp");
    // The caption is aligned to the right, ending two pixels before the edge of the title panel.
    EXPECT_EQ(card->NameLabel->GetRight(), card->Panels[size_t(card->TitlePanelIndex)]->GetRight() - 2);

    // Unit 0 and length 500 differ from the expected result, so a menu entry that did nothing
    // would fail the test.
    card->SetParameter(TMIDIArpGen::kUnit, 0);
    card->SetParameter(TMIDIArpGen::kLength, 500);
    ASSERT_NE(card->FuncButton, nullptr);
    QMenu* menu = PopupAt(panel, *card->FuncButton);
    ASSERT_NE(menu, nullptr);
    QAction* beat = ActionOf(*menu, "Beat");
    ASSERT_TRUE(beat && beat->menu());
    QAction* triplet = ActionOf(*beat->menu(), "Eighth Triplet");
    ASSERT_NE(triplet, nullptr);
    triplet->trigger();
    EXPECT_EQ(card->GetParameter(TMIDIArpGen::kUnit), 1);
    EXPECT_EQ(card->GetParameter(TMIDIArpGen::kLength), 40);
    menu->close();
}

// MIDIRiff: the step grid on its main panel, the composer's buttons and its Func... menu.
TEST_F(StepCardEditor, TheRiffsComposerButtonsAndMenuWorkFromItsComposePanel)
{
    QWidget* view = nullptr;
    auto* card = Open<TMIDIRiff>(mcard::MIDIRiffRizudUdivMain, view);
    ASSERT_TRUE(card && view);
    QWidget& panel = *view;
    ASSERT_GE(card->ComposePanel, 0);
    const TSPThemeGUIPanel& main = *card->Panels[size_t(card->MainPanel)];
    const TSPThemeGUIPanel& compose = *card->Panels[size_t(card->ComposePanel)];
    // The grid makes this panel tall; it must still end within the editor's height.
    EXPECT_LE(main.GetBottom(), card->EditorHeight);
    EXPECT_EQ(card->NameLabel->Caption, "MIDI Riff");

    // Step 17 of the pitch row starts the second bank of the grid.
    const TSPThemeGUIControl* step17 = card->Body->FindControl(TMIDIRiff::kPitchRow + 16);
    ASSERT_NE(step17, nullptr);
    EXPECT_EQ(step17->Parent, &main);
    EXPECT_EQ(step17->AbsLeft, main.AbsLeft + 33);
    // Indexes count from zero, so step 17 is offset 16. Its row lies 247 + 121 = 368 pixels below
    // the top of the main panel.
    EXPECT_EQ(step17->AbsTop, main.AbsTop + 247 + 121);

    // While the composer is disabled, its actions only show a message and change nothing.
    card->SetParameter(TMIDIRiff::kComposeEnabled, 1);
    TSPThemeGUIControl* none = ChildNamed(compose, "None");
    TSPThemeGUIControl* all = ChildNamed(compose, "All");
    ASSERT_TRUE(none && all);
    // None comes before All so that the second check can't pass on values that were already 1.
    Click(panel, QPoint(none->AbsLeft + 4, none->AbsTop + 4));
    // The six row switches have consecutive indexes starting at kComposeFirst.
    for (int32_t p = TMIDIRiff::kComposeFirst; p <= TMIDIRiff::kComposeFirst + 5; ++p)
        EXPECT_EQ(card->GetParameter(p), 0) << p;
    Click(panel, QPoint(all->AbsLeft + 4, all->AbsTop + 4));
    for (int32_t p = TMIDIRiff::kComposeFirst; p <= TMIDIRiff::kComposeFirst + 5; ++p)
        EXPECT_EQ(card->GetParameter(p), 1) << p;

    TSPThemeGUIControl* func = ChildNamed(compose, "Func...");
    ASSERT_NE(func, nullptr);
    // This is the composer's own button, found on the compose panel by caption, so the popup has
    // compose entries next to the beat submenu.
    QMenu* menu = PopupAt(panel, *func);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(ActionOf(*menu, "Compose Pan"), nullptr);
    QAction* beat = ActionOf(*menu, "Beat");
    ASSERT_TRUE(beat && beat->menu());
    QAction* quarter = ActionOf(*beat->menu(), "Quarter");
    ASSERT_NE(quarter, nullptr);
    quarter->trigger();
    EXPECT_EQ(card->GetParameter(TMIDIRiff::kUnit), 1);
    // A quarter is 120 ticks, three times the 40 of an eighth triplet.
    EXPECT_EQ(card->GetParameter(TMIDIRiff::kLength), 120);
    menu->close();
}

// MIDIMod: its eight-row grid, Strum and Arp panels, and the composer's Reset menu.
TEST_F(StepCardEditor, TheModsResetMenuPutsARowBackFromItsComposePanel)
{
    QWidget* view = nullptr;
    auto* card = Open<TMidiMod>(mcard::MIDIModRizudUdivMain, view);
    ASSERT_TRUE(card && view);
    QWidget& panel = *view;
    EXPECT_EQ(card->NameLabel->Caption, "MIDI Mod");
    const TSPThemeGUIControl* strum = card->Body->FindControl(TMidiMod::kStrumMode);
    ASSERT_NE(strum, nullptr);
    EXPECT_EQ(strum->Parent, card->Panels[size_t(card->StrumPanel)]);
    // Offset 31 is the last of the 32 steps in the Mod 3 row. If its lower edge fits within the
    // editor, that row is not cut off.
    const TSPThemeGUIControl* lastStep = card->Body->FindControl(TMidiMod::kMod3Row + 31);
    ASSERT_NE(lastStep, nullptr);
    EXPECT_LE(lastStep->GetBottom(), card->EditorHeight);

    card->SetParameter(TMidiMod::kComposeEnabled, 1);
    // Both rows get values other than 0 at the same step. A reset that did nothing would leave the
    // 12, and one that reached too far would clear the 20.
    card->SetParameter(TMidiMod::kPitchRow + 3, 12);
    card->SetParameter(TMidiMod::kLevelRow + 3, 20);
    TSPThemeGUIControl* reset = ChildNamed(*card->Panels[size_t(card->ComposePanel)], "Reset");
    ASSERT_NE(reset, nullptr);
    QMenu* menu = PopupAt(panel, *reset);
    ASSERT_NE(menu, nullptr);
    QAction* pitch = ActionOf(*menu, "Pitch");
    ASSERT_NE(pitch, nullptr);
    // Checks only that the entry for the third modulation row is offered; it is not triggered.
    EXPECT_NE(ActionOf(*menu, "Step Mod 3"), nullptr);
    pitch->trigger();
    EXPECT_EQ(card->GetParameter(TMidiMod::kPitchRow + 3), 0);
    EXPECT_EQ(card->GetParameter(TMidiMod::kLevelRow + 3), 20) << "only the pitch row";
    menu->close();
}

} // namespace
