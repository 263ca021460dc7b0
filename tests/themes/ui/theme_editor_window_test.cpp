// The theme editor window driven offscreen over an opener's copy.
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QTabBar>
#include <gtest/gtest.h>

#include "foundation/streams.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "themes/ui/theme_editor_window.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

// The saved bytes serve as a theme's full value: two themes count as equal when these match.
std::vector<uint8_t> Saved(const TSPTheme& Theme)
{
    TMemoryStream s;
    Theme.SaveToStream(s);
    return s.Bytes();
}

// Both knobs start opaque, so ticking the transparency box is a real change and the untouched knob
// can be told apart.
void MakeTheme(TSPTheme& Theme)
{
    Theme.Name = "Opener";
    for (const char* name : {"Default Knob", "Big Knob"}) {
        TSPThemeControl* knob = Theme.Knobs.AddNew();
        knob->SetName(name);
        knob->Background.Transparent = false;
    }
    Theme.Switches.AddNew()->SetName("Switch");
}

} // namespace

TEST(ThemeEditorWindow, AnEditOnOkLandsInTheCopyAndRoundTrips)
{
    TSPTheme opener;
    MakeTheme(opener);
    TSPTheme copy;
    copy.CopyFrom(opener);
    ModalAnswerer answers;
    // Queued first, because EditTheme does not return until the dialog is closed.
    answers.Then([](QWidget* modal) {
        auto* form = dynamic_cast<TAForm_SPThemeEditor*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Plugin Skin Editor");
        form->cmbxType->setCurrentIndex(2); // Knobs
        form->cmbxControl->setCurrentIndex(1);
        EXPECT_TRUE(form->ePanel->isVisible());
        form->cbxTransparent->setChecked(true);
        form->nbStyle->setCurrentIndex(1);  // stores the Background page first
        // The page stays on Foreground when the type changes, so the alignment chosen below goes
        // to the switch's Foreground, though gbAlign is hidden.
        form->cmbxType->setCurrentIndex(6); // Switches on the Foreground page
        EXPECT_FALSE(form->gbAlign->isVisible());
        EXPECT_EQ(form->gbAlign->title(), "Caption Align");
        form->cmbxHAlign->setCurrentIndex(2);
        // No page or type change follows the last edit, so Ok itself has to store the page still
        // showing.
        ClickChild(modal, "btnOk");
    });
    ASSERT_TRUE(themes::ui::EditTheme(copy));
    EXPECT_TRUE(copy.Knobs.Items(1)->Background.Transparent);
    // The edit must reach the chosen knob alone: not its neighbour in the copy, nor the same knob
    // in the opener's theme.
    EXPECT_FALSE(copy.Knobs.Items(0)->Background.Transparent);
    EXPECT_EQ(copy.Switches.Items(0)->Foreground.Alignment, 2);
    EXPECT_FALSE(opener.Knobs.Items(1)->Background.Transparent);

    const std::vector<uint8_t> bytes = Saved(copy);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "SPTT");
    TSPTheme again;
    TMemoryStream in;
    in.Write(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, so loading must start from 0 again.
    in.SetPosition(0);
    ASSERT_TRUE(again.LoadFromStream(in));
    // Saving the loaded theme must give the same bytes, so a value lost or altered by loading
    // shows up here.
    EXPECT_EQ(Saved(again), bytes);
}

TEST(ThemeEditorWindow, CancelReportsNoEditAndNewEntriesShowInTheChooser)
{
    TSPTheme theme;
    MakeTheme(theme);
    tlv_test::ScriptedUserInterface ui;
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        auto* form = dynamic_cast<TAForm_SPThemeEditor*>(modal);
        ASSERT_NE(form, nullptr);
        form->cmbxType->setCurrentIndex(2);
        ClickChild(modal, "QuickToolButton1"); // New
        // Two knobs from MakeTheme plus the new one. The new entry becomes the current one and is
        // named after the first knob with a "+" added.
        EXPECT_EQ(form->cmbxControl->count(), 3);
        EXPECT_EQ(form->cmbxControl->currentText(), "Default Knob+");
        ClickChild(modal, "btnCancel");
    });
    // False tells the opener that the dialog ended without Ok, even though an entry was added in
    // it.
    EXPECT_FALSE(themes::ui::EditTheme(theme));
}
