// The sequencer colour-theme dialog driven offscreen as a user drives it: every change reaches
// the theme and what follows it (kit look, colour set, piano roll), presets go to and come
// back from their files, and the controls show what the theme holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>

#include "foundation/streams.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "support/roll_song.h"
#include "test_files.h"
#include "views/bar_view.h"
#include "views/ui/seq_colours_dialog.h"
#include "widgets/colour_set.h"
#include "widgets/drawing.h"
#include "widgets/kit_look.h"
#include "widgets/ui/colour_combos.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/xp_speed_button.h"

namespace {

// The saved form of the whole theme, so that two states, or a state and a file, can be compared in
// one step.
std::vector<uint8_t> ThemeBytes(const song::TSeqTheme& theme)
{
    TMemoryStream s;
    theme.WriteToStream(s);
    return {s.Memory(), s.Memory() + s.Size()};
}

// Holds a theme in its own folder, the dialog on it and the scripted answers for its questions.
// The dialog is declared after the theme and the script because it uses them.
struct SeqColours : testing::Test {
    SeqColours()
    {
        // The colour set is global and may exist already. It is created only when missing, and
        // ownColours remembers whether the destructor has to free it.
        if (!GlobalColors) {
            CreateGlobalColors();
            ownColours = true;
        }
        // Connected before the dialog loads, so that each change it applies also reaches the kit
        // look and the views.
        views::ui::FollowTheme(theme);
        dialog = std::make_unique<TfrmSeqColors>(theme);
        dialog->Load();
        dialog->show();
        // EXPECT, since a constructor cannot use ASSERT. Mouse events are sent only once the
        // window is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    ~SeqColours() override
    {
        // The dialog goes first, because it works on the theme. The theme's callback is cleared
        // before the global colours are freed, so no apply can reach them afterwards, and the
        // shared looks are then reset for the next test.
        dialog.reset();
        theme.OnApply = nullptr;
        if (ownColours) FreeGlobalColors();
        KitLook() = TKitLook();
        InitCardPanelColors();
    }
    template <typename T = QWidget> T* Control(const char* name)
    {
        // A control that is missing or of another type gives null, and the failure names it.
        auto* w = dynamic_cast<T*>(dialog->Control(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* button) { QTest::mouseClick(dialog->findChild<TQuickButton*>(button), Qt::LeftButton); }
    TColor Shown(const char* combo) { return Control<TQVColorCombo>(combo)->GetColor(); }
    // Turns a theme entry's field number into its place in the array of app values.
    int32_t App(int32_t field) const { return theme.Fields().AppValues[size_t(song::AppSlot(field))]; }
    std::string Folder() const { return dir.Path() + "/SeqTheme/"; }

    tlv_test::TempDir dir;
    // Must be the same path as Folder() returns, because the tests look there for the theme's
    // files.
    song::TSeqTheme theme{dir.Path() + "/SeqTheme/"};
    tlv_test::ScriptedUserInterface ui;
    std::unique_ptr<TfrmSeqColors> dialog;
    bool ownColours = false;
};

TEST_F(SeqColours, AGradientBarAppliesOnceWhenTheMouseIsReleased)
{
    auto* bar = Control<QSlider>("cmQCButtonGrad");
    const int32_t changes = theme.ChangeCount;
    const int32_t before = App(127);
    // The thumb's rectangle comes from the kit's own trackbar, so the press lands on the thumb
    // wherever the current value puts it.
    const KRect r = static_cast<TXPTrackbar*>(bar)->ThumbRect();
    const QRect thumb(r.Left, r.Top, r.Width(), r.Height());
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb.center());
    QTest::mouseMove(bar, thumb.center() + QPoint(40, 0));
    // If the drag had not moved the bar, the two checks that follow would pass without showing
    // anything.
    ASSERT_NE(bar->value(), before) << "the drag moves the bar";
    EXPECT_EQ(theme.ChangeCount, changes) << "nothing is applied while dragging";
    EXPECT_EQ(App(127), before);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb.center() + QPoint(40, 0));
    // The whole drag counts as one change, made on release.
    EXPECT_EQ(theme.ChangeCount, changes + 1);
    EXPECT_EQ(App(127), bar->value());
    EXPECT_EQ(KitLook().Button.Shade, bar->value()) << "the kit's buttons take the gradient";
    // The label beside the bar shows the new value as well.
    EXPECT_EQ(dialog->findChild<TQuickLabel*>("lblcmQCButtonGrad")->Caption(), std::to_string(bar->value()));
}

TEST_F(SeqColours, NoteBorderOptionShadesThePianoRollsNoteEdgesFromTheNoteColour)
{
    constexpr TColor kNote = RGB(80, 120, 160);
    // The answer must be ready before the click, because the Custom button asks for a colour at
    // once.
    ui.ExpectColour(true, kNote);
    QTest::mouseClick(Control("cmqcLNote")->findChild<TXPSpeedButton*>("Custom"), Qt::LeftButton);
    auto* option = Control<QComboBox>("cmQCLNoteBorderOpt");
    // Chosen by its text, so the test does not depend on the item's position. The theme stores
    // hundredths, so -0.25 becomes -25.
    option->setCurrentIndex(option->findText("-0.25"));
    EXPECT_EQ(App(199), -25);
    EXPECT_EQ(App(187), int32_t(kNote));
    EXPECT_EQ(GlobalColors->Note, kNote);

    views_test::RollSong s({{100, 60, 200}});
    s.roll.SetBounds(400, 200);
    s.view.VertScrollTo(127 - 70);
    s.seq.LoopStart = s.seq.LoopEnd = 100000000;
    views::DrawNotesBorder = true;
    TBitmap shot(s.roll.Width(), s.roll.Height());
    s.roll.Paint(shot.Canvas());
    // Key 60 is ten rows below key 70, and x = 150 lies inside the note, which runs from 100 to
    // 300.
    const int32_t top = (70 - 60) * 10, x = 150;
    // An option of -0.25 scales the top edge by 0.75 and the bottom edge by 1.25. The note colour
    // 80, 120, 160 gives 60, 90, 120 above and 100, 150, 200 below.
    EXPECT_EQ(shot.Pixel(x, top + 1), ScaleColor(kNote, 0.75f)) << "top inner edge";
    EXPECT_EQ(shot.Pixel(x, top + 8), ScaleColor(kNote, 1.25f)) << "bottom inner edge";
}

TEST_F(SeqColours, ClipEditorColoursReachTheViews)
{
    using Get = TColor (*)(const views::ViewColours&);
    // Pairs each colour box with a function that reads the view colour it must change. The lambdas
    // capture nothing, so they convert to plain function pointers.
    const struct {
        const char* combo;
        Get shown;
    } cases[] = {
        {"cmQCLbackground", [](const views::ViewColours& c) { return c.Background; }},
        {"cmqclNoteMouseDown", [](const views::ViewColours& c) { return c.NotePress; }},
        {"cmQCLMajorLines", [](const views::ViewColours& c) { return c.MajorLines; }},
        {"cmqclMinorLines", [](const views::ViewColours& c) { return c.MinorLines; }},
        {"cmqcLEbony", [](const views::ViewColours& c) { return c.EbonyKeys; }},
        {"cmQCLIvory", [](const views::ViewColours& c) { return c.LegendBackground; }},
        {"cmQCLTempoLine", [](const views::ViewColours& c) { return c.TempoLine; }},
        {"cmQCLCCLine", [](const views::ViewColours& c) { return c.ControllerBars; }},
        {"cmQCLNoteEdge", [](const views::ViewColours& c) { return c.NoteEdge; }},
        {"cmQCLNoteTopLeft", [](const views::ViewColours& c) { return c.NoteTopLeft; }},
        {"cmQCLNoteBottomRight", [](const views::ViewColours& c) { return c.NoteBottomRight; }},
        {"cmQCLEbonyPen", [](const views::ViewColours& c) { return c.LegendText; }},
    };
    TColor colour = RGB(10, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        // Each box gets a colour of its own, so one wired to the wrong view colour is found. Green
        // grows by 10 for each of the twelve cases up to 120, so it cannot carry into blue.
        colour += RGB(0, 10, 0);
        // SetColor applies the change by itself; no call to Apply is needed here.
        Control<TQVColorCombo>(c.combo)->SetColor(colour);
        EXPECT_EQ(c.shown(views::CurrentColours()), colour);
    }
    const struct {
        const char* bar;
        int32_t views::ViewColours::*shown;
    } amounts[] = {{"cmQCLGrad", &views::ViewColours::ViewShade},
                   {"cmQCLNoteGrad", &views::ViewColours::NoteShade},
                   {"cmQCLTimeGrad", &views::ViewColours::TimelineShade}};
    int32_t amount = -30;
    for (const auto& a : amounts) {
        SCOPED_TRACE(a.bar);
        // The bars get -10, 10 and 30, three different values with both signs.
        amount += 20;
        Control<QSlider>(a.bar)->setValue(amount);
        // Setting the value in code involves no mouse release, which is what applies a drag, so
        // the change is applied by hand.
        dialog->Apply();
        EXPECT_EQ(views::CurrentColours().*a.shown, amount);
    }
}

TEST_F(SeqColours, AFontButtonTakesTheChosenFontAndKeepsItsColour)
{
    Control<TQVColorCombo>("cmqcButtonFontColor")->SetColor(RGB(200, 10, 10));
    tlv_test::ModalAnswerer answer;
    // Set up before the click, because the font dialog is modal and the click does not return
    // until it is closed. The ASSERT inside leaves only this function, not the test.
    answer.Then([](QWidget* modal) {
        auto* fonts = qobject_cast<QFontDialog*>(modal);
        ASSERT_NE(fonts, nullptr);
        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPointSize(14);
        chosen.setBold(true);
        fonts->setCurrentFont(chosen);
        fonts->accept();
    });
    QTest::mouseClick(Control("QuickButtonX4"), Qt::LeftButton);
    // Shows that the click opened one dialog and that it was answered.
    EXPECT_EQ(answer.Answered(), 1);
    const FontSpec& stored = theme.Fields().AppFonts[size_t(song::AppSlot(90))];
    EXPECT_EQ(stored.Name, "DejaVu Serif");
    EXPECT_EQ(stored.Size, 14);
    EXPECT_EQ(stored.Style, fsBold);
    EXPECT_EQ(stored.Color, RGB(200, 10, 10)) << "the colour box keeps the font's colour";
    EXPECT_EQ(KitLook().Button.Font.Name, "DejaVu Serif");
    // The box beside the button must show the new font's name too.
    EXPECT_EQ(dialog->findChild<QLineEdit*>("QCbuttonFont")->text(), "DejaVu Serif");
}

TEST_F(SeqColours, AThemeSavedUnderAnUnsafeNameComesBackFromItsFile)
{
    // Both characters that a file name cannot take become underscores, so "My:Theme?" is saved as
    // My_Theme_.
    const std::string file = Folder() + "My_Theme_.sqt";
    ui.ExpectAskText("Enter theme name...", true, "My:Theme?");
    Click("btnSaveAs");
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::vector<uint8_t> saved = tlv_test::ReadFileBytes(file);
    // Makes sure that there are four bytes to read for the tag checked next.
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "SqTm");
    // The file holds exactly what the theme writes to a stream, so the two can be compared byte
    // for byte.
    EXPECT_EQ(saved, ThemeBytes(theme));
    ASSERT_EQ(dialog->cmbxPreset->count(), 1);
    EXPECT_EQ(dialog->cmbxPreset->itemText(0), "My_Theme_");

    // Another look, then the preset chosen from the box.
    Control<TQVColorCombo>("cmbxTimelineBG")->SetColor(RGB(1, 2, 3));
    // Without a real difference here, the reload below could do nothing and still pass.
    ASSERT_NE(ThemeBytes(theme), saved);
    dialog->cmbxPreset->setFocus();
    QTest::keyClick(dialog->cmbxPreset, Qt::Key_Down);
    // Choosing the preset by key loads it at once, without a button. The whole theme is compared,
    // and the control after it, since the dialog must show what was loaded.
    EXPECT_EQ(ThemeBytes(theme), saved);
    EXPECT_EQ(Shown("cmbxTimelineBG"), theme.Fields().TimelineBackground);
}

TEST_F(SeqColours, DeletingTheShownPresetRemovesItsFileAndEmptiesTheBox)
{
    ASSERT_TRUE(theme.SaveToFile(Folder() + "Dusk.sqt"));
    ASSERT_TRUE(theme.SaveToFile(Folder() + "Noon.sqt"));
    // The files were saved through the theme, not the dialog, so its list has to be read again.
    dialog->RefreshPresets();
    dialog->cmbxPreset->setFocus();
    QTest::keyClick(dialog->cmbxPreset, Qt::Key_Down);
    // Delete acts on the preset that is shown, so the test stops here if the key chose another
    // one.
    ASSERT_EQ(dialog->cmbxPreset->currentText(), "Dusk");
    Click("btnDelete");
    EXPECT_FALSE(std::filesystem::exists(Folder() + "Dusk.sqt"));
    EXPECT_TRUE(std::filesystem::exists(Folder() + "Noon.sqt"));
    // The box is left empty rather than moving on to the next preset, although Noon is still in
    // the list.
    EXPECT_EQ(dialog->cmbxPreset->currentText(), "");
    ASSERT_EQ(dialog->cmbxPreset->count(), 1);
    EXPECT_EQ(dialog->cmbxPreset->itemText(0), "Noon");
}

TEST_F(SeqColours, BrightnessPlusShowsTheBrighterColours)
{
    // The button asks two things in turn, the amount and then how dark colours are treated; both
    // answers are queued before the click.
    ui.ExpectAskText("Enter amount", true, "20").ExpectMessage("Affect darker colors more?", mrNo);
    Click("btnBrightnessAdd");
    // The timeline background shows the sum: its default of 192 plus 20 gives 212.
    const struct {
        const char* combo;
        TColor shown;
    } cases[] = {
        {"cmbxTimelineBG", RGB(212, 212, 212)},
        {"cmbxMute", RGB(255, 115, 92)},
        {"cmbxFolderCmdBG", RGB(84, 84, 84)},
        {"cmbxSelColor", RGB(119, 119, 119)}, // the selection colour keeps its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        EXPECT_EQ(Shown(c.combo), c.shown);
    }
    // The next change in the dialog keeps the brighter colours.
    QTest::mouseClick(Control("cbxGradientTimeline"), Qt::LeftButton);
    // A change writes the values of the controls into the theme. The brighter colour survives only
    // if the controls were loaded again after the button; otherwise the old 192 would be written
    // back.
    EXPECT_EQ(theme.Fields().TimelineBackground, RGB(212, 212, 212));
}

TEST_F(SeqColours, ControlsShowTheirEntriesAndWriteThemBackInTheirForm)
{
    // System colours in the arrangement's groups become plain values; the card panels keep them.
    Control<TQVColorCombo>("cmbxTrackBg")->SetColor(clBtnFace);
    EXPECT_EQ(theme.Fields().TrackBackground, ColorToRGB(clBtnFace));
    Control<TQVColorCombo>("cmQCSynthBK")->SetColor(clBtnFace);
    // The entry is a plain integer, so it is cast to a colour to compare it with the system
    // colour, which must still be unresolved.
    EXPECT_EQ(TColor(App(147)), clBtnFace);
    EXPECT_EQ(CardPanelColors.Kinds[1].Face, clBtnFace);

    QTest::mouseClick(Control("cbxNoGradients"), Qt::LeftButton);
    EXPECT_EQ(theme.Fields().GradientsOn, 0) << "the theme keeps gradients on, the box shows them off";

    auto* width = Control<QComboBox>("cmQCButtonBorderWidth");
    // The item's index is the width itself: item 4 gives a border 4 wide.
    width->setCurrentIndex(4);
    EXPECT_EQ(KitLook().Button.BorderWidth, 4);
    Control<QComboBox>("cmbxSelMode")->setCurrentIndex(0);
    EXPECT_EQ(theme.Fields().SelectionType, 0) << "INVERT";

    // A stored width beyond the list shows as its widest item.
    song::ThemeFields f = theme.Fields();
    f.AppValues[size_t(song::AppSlot(85))] = 9;
    theme.Assign(f);
    // Assign changes only the theme, so the controls have to be loaded again to show it.
    dialog->LoadControls();
    // The list ends at item 5, so a stored 9 shows as 5.
    EXPECT_EQ(width->currentIndex(), 5);
}

TEST_F(SeqColours, DefaultsBringBackTheClipEditorsOwnColours)
{
    ui.ExpectColour(true, RGB(9, 9, 9));
    QTest::mouseClick(Control("cmQCLbackground")->findChild<TXPSpeedButton*>("Custom"), Qt::LeftButton);
    // The colour must really have changed first, or the return to the default would prove nothing.
    ASSERT_EQ(GlobalColors->Background, RGB(9, 9, 9));
    Click("btnDefaults");
    // A newly built colour set holds the default colours, so the test does not repeat their
    // numbers.
    const TMirelColors defaults;
    EXPECT_EQ(GlobalColors->Background, defaults.Background);
    EXPECT_EQ(Shown("cmQCLbackground"), defaults.Background);
    // The arrangement's colours go back as well, not only the clip editor's.
    EXPECT_EQ(Shown("cmbxTimelineBG"), RGB(192, 192, 192));
}

} // namespace
