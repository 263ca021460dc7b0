// The designer's "Edit Skin" through the installed theme editor window: Cancel leaves the
// design's theme as it was, OK makes the edited copy the design's own.
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <gtest/gtest.h>

#include "foundation/streams.h"
#include "modal_answerer.h"
#include "restore_hooks.h"
#include "structure/designer_hooks.h"
#include "structure/ui/skin_editor.h"
#include "support/test_host.h"
#include "themes/gui_control.h"
#include "themes/theme.h"
#include "themes/ui/theme_editor_window.h"

namespace {
// Turns a theme into its saved bytes, so that two states can be compared by content.
std::vector<uint8_t> Saved(const TSPTheme& Theme)
{
    TMemoryStream s;
    Theme.SaveToStream(s);
    return s.Bytes();
}
} // namespace

TEST(SkinEditor, CancelKeepsTheDesignsThemeAndOkTakesTheEditedCopy)
{
    themes::InitializeThemes();
    // Must come before InstallSkinEditor, so that the hooks put back at the end are the earlier
    // ones.
    tlv_test::RestoreHooks<sct::DesignerDialogs> restore(sct::DesignerHooks());
    sct::InstallSkinEditor();
    {
        // The inner scope destroys the design before FinalizeThemes runs.
        sct_test::Design d;
        TSPList& root = d.Master.Root();
        const TSPTheme* system = root.GetTheme();
        ASSERT_NE(system, nullptr);
        const std::vector<uint8_t> before = Saved(*system);
        bool transparent = false;
        tlv_test::ModalAnswerer answers;
        const auto edit = [&](const char* button) {
            // The button is captured by value because the lambda runs after edit has returned and
            // its parameter is gone.
            answers.Then([&, button](QWidget* modal) {
                auto* form = dynamic_cast<TAForm_SPThemeEditor*>(modal);
                ASSERT_NE(form, nullptr);
                form->cmbxType->setCurrentIndex(2); // Knobs
                // Flipping whatever the box shows guarantees a real change, and the new value is
                // kept for the check after OK.
                transparent = !form->cbxTransparent->isChecked();
                form->cbxTransparent->setChecked(transparent);
                tlv_test::ClickChild(modal, button);
            });
        };
        edit("btnCancel");
        EXPECT_FALSE(root.EditSkin());
        EXPECT_FALSE(root.UsesOwnTheme());
        EXPECT_EQ(root.GetTheme(), system);
        // The same pointer would not reveal an edit made in place, so the bytes are compared too.
        EXPECT_EQ(Saved(*system), before);

        edit("btnOk");
        EXPECT_TRUE(root.EditSkin());
        EXPECT_TRUE(root.UsesOwnTheme());
        ASSERT_NE(root.GetTheme(), nullptr);
        EXPECT_EQ(root.GetTheme()->Knobs.Items(0)->Background.Transparent, transparent);
        // OK put the edit in the design's own copy; the shared theme is still unchanged.
        EXPECT_EQ(Saved(*system), before);
    }
    themes::FinalizeThemes();
}
