/*
 * Tests the colour form, which writes each pick straight into GlobalColors, so Cancel has to put
 * back what was in use when the form opened. The first test works on the form directly; the second
 * opens it through TMirelColors::Edit and answers the modal window from queued callbacks. Both
 * create and free GlobalColors inside a scope that points ConfigFolder at a temporary folder.
 */
#include "widgets/ui/colour_editor.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <QtWidgets/QTableWidget>

#include "foundation/folders.h"
#include "modal_answerer.h"
#include "test_files.h"
#include "widgets/kit_hooks.h"
#include "widgets/ui/quick_buttons.h"

namespace {

// Kit buttons are no QAbstractButton: find them by name and click them.
void ClickKitButton(QWidget* root, const char* name)
{
    // The lookup goes by Qt object name, so renaming a button in the form makes this fail.
    auto* button = root->findChild<TQuickButtonX*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->Click();
}

// Gives the row in sg1, which therefore has to list the colours in the order of ColorNames(). An
// unknown name gives -1.
int RowOf(const char* name)
{
    int row = 0;
    for (const TColorName& n : ColorNames()) {
        if (std::string(n.Name) == name) return row;
        ++row;
    }
    return -1;
}

struct GlobalColoursScope {
    std::string savedConfig = ConfigFolder;
    tlv_test::TempDir dir;
    GlobalColoursScope()
    {
        // The folder is switched before GlobalColors is created, and the destructor undoes the two
        // steps in reverse order. dir is still alive while the destructor body runs.
        ConfigFolder = dir.Path() + "/";
        CreateGlobalColors();
    }
    ~GlobalColoursScope()
    {
        FreeGlobalColors();
        ConfigFolder = savedConfig;
    }
};

TEST(ColourEditor, PicksGoLiveAndCancelRestores)
{
    GlobalColoursScope scope;
    int notices = 0;
    GlobalColors->OnColorsChanged = [&](TMirelColors&) { ++notices; };
    // A value set by the test, so that Cancel is also checked on a colour that neither grid
    // touches.
    GlobalColors->ViewColors[2] = RGB(5, 6, 7);
    TAForm_Colors form;
    form.FillColorList();
    form.show();

    // Background's default has no name: the marker stays where it is.
    form.facetgrid->setCurrentCell(0, 0);
    EXPECT_EQ(form.CurrentName(), "");
    form.sg1->setCurrentCell(RowOf("clRed"), 2);
    EXPECT_EQ(GlobalColors->Background, clRed);
    EXPECT_EQ(form.CurrentName(), "clRed");
    form.facetgrid->setCurrentCell(16, 0); // Generator Plugin: button face
    EXPECT_EQ(form.CurrentName(), "clBtnFace");
    form.sg1->setCurrentCell(RowOf("clTeal"), 2);
    EXPECT_EQ(GlobalColors->GeneratorPlugin, clTeal);
    // One notice each for the red and the teal pick. Moving to another row in facetgrid also moves
    // the colour marker, but that must not count as a pick.
    EXPECT_EQ(notices, 2);

    form.btnCancel->Click();
    EXPECT_EQ(form.result(), mrCancel);
    EXPECT_EQ(GlobalColors->Background, RGB(247, 247, 252));
    EXPECT_EQ(GlobalColors->GeneratorPlugin, clBtnFace);
    EXPECT_EQ(GlobalColors->ViewColors[2], RGB(5, 6, 7));
}

TEST(ColourEditor, CancelRestoresTheColoursInUseNotTheColourFile)
{
    GlobalColoursScope scope;
    // The file is written after GlobalColors was created and its colours differ from those set
    // below. A Cancel that read the file again would therefore show up in the checks.
    std::vector<uint8_t> bytes{'Z', 'Q', 'R', 'V', 'C', 'L', 'O', 'R', 0, 0, 0, 0};
    for (int i = 0; i < 25; ++i)
        bytes.insert(bytes.end(), {uint8_t(i), 1, 2, 0});
    std::filesystem::create_directories(scope.dir.File("Config"));
    tlv_test::WriteFileBytes(scope.dir.File("Config/envColor.ecl"), bytes);
    // In use now, differing from the file: what a theme or an earlier OK left.
    GlobalColors->Note = clMaroon;
    GlobalColors->Background = clNavy;

    kit::InstallColourEditor();
    tlv_test::ModalAnswerer answers;
    const auto pickYellowNote = [](QWidget* modal) {
        // The cast is unchecked: the modal window has to be the colour form.
        auto* form = static_cast<TAForm_Colors*>(modal);
        form->facetgrid->setCurrentCell(1, 0);
        form->sg1->setCurrentCell(RowOf("clYellow"), 2);
        EXPECT_EQ(GlobalColors->Note, clYellow);
    };
    // Queued before the call to Edit, which does not return until its window has been closed.
    answers.Then([&](QWidget* modal) {
        pickYellowNote(modal);
        ClickKitButton(modal, "btnCancel");
    });
    EXPECT_FALSE(TMirelColors::Edit());
    EXPECT_EQ(GlobalColors->Note, clMaroon);
    EXPECT_EQ(GlobalColors->Background, clNavy);

    answers.Then([&](QWidget* modal) {
        pickYellowNote(modal);
        ClickKitButton(modal, "btnOk");
    });
    EXPECT_TRUE(TMirelColors::Edit());
    EXPECT_EQ(GlobalColors->Note, clYellow);

    // A second opening backs up what the first one's OK left, and Set Defaults is undone too.
    answers.Then([](QWidget* modal) {
        ClickKitButton(modal, "Button2");
        EXPECT_NE(GlobalColors->Note, clYellow);
        ClickKitButton(modal, "btnCancel");
    });
    EXPECT_FALSE(TMirelColors::Edit());
    EXPECT_EQ(GlobalColors->Note, clYellow);
    EXPECT_EQ(GlobalColors->Background, clNavy);
    // The hook is global and outlives this test, so it is taken out again for the tests that
    // follow.
    kit::Hooks().EditColours = nullptr;
}

} // namespace
