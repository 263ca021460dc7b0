// The colour-theme dialog's table and commands without widgets: every theme entry has exactly
// one control, values go both ways in the control's form, and damaged preset files are
// refused without harm.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "foundation/streams.h"
#include "fuzz_files.h"
#include "platform/user_interface.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "views/theme_edit_model.h"
#include "widgets/colour_set.h"
#include "widgets/kit_look.h"

namespace {

using views::ThemeControlKind;
using views::ThemeEditModel;
using F = song::ThemeFields;

// Members are built in the order declared: first the folder, then the theme that keeps its presets
// in it, then the model that edits the theme. They go in reverse order, so the theme outlives the
// model.
struct ThemeEdit : testing::Test {
    ~ThemeEdit() override
    {
        // Applying a theme reaches process-wide state, as the font test below sees in KitLook().
        // Without this reset the next test in the process would start with this one's fonts and
        // colours.
        KitLook() = TKitLook();
        InitCardPanelColors();
    }
    tlv_test::TempDir dir;
    song::TSeqTheme theme{dir.Path() + "/SeqTheme/"};
    ThemeEditModel model{theme};
    int32_t Index(const char* name) const
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        const int32_t i = ThemeEditModel::IndexOf(name);
        EXPECT_GE(i, 0) << name;
        return i;
    }
};

// A table slip (two controls on one entry, one entry without a control) would leave a colour
// the user cannot edit and another edited twice.
TEST(ThemeEditTable, EveryEntryOfTheThemeHasOneControl)
{
    std::set<std::string> names;
    std::map<int32_t, int> appValues, appFonts, appFontColours;
    int members = 0, borderOptions = 0;
    for (const views::ThemeControl& c : ThemeEditModel::Controls()) {
        EXPECT_TRUE(names.insert(c.Name).second) << c.Name;
        if (c.Kind == ThemeControlKind::BorderOption) ++borderOptions;
        // The lambda runs with the entry's actual alternative, and its last branch takes whatever
        // is not one of the three app kinds. Border options are counted by Kind above and once
        // more here by their entry, so the tallies overlap.
        std::visit(
            [&](auto e) {
                using E = decltype(e);
                if constexpr (std::is_same_v<E, views::AppValue>)
                    ++appValues[e.field];
                else if constexpr (std::is_same_v<E, views::AppFont>)
                    ++appFonts[e.field];
                else if constexpr (std::is_same_v<E, views::AppFontColour>)
                    ++appFontColours[e.field];
                else
                    ++members;
            },
            c.Entry);
    }
    EXPECT_EQ(borderOptions, 14);
    // Entries 1-74 and 227-229 are fields of their own.
    EXPECT_EQ(members, 77);
    // Looking up a missing field adds it with a count of 0, so an entry without a control fails as
    // 0 and one with two controls fails as 2.
    for (int32_t field = song::kFirstAppField; field <= 226; ++field) {
        SCOPED_TRACE(field);
        if (song::IsAppFontField(field)) {
            EXPECT_EQ(appFonts[field], 1);
            EXPECT_EQ(appFontColours[field], 1);
        } else {
            EXPECT_EQ(appValues[field], 1);
        }
    }
    // After the loop each field of the range has a key in one of the two maps. The sum is larger
    // only if a control names a field outside the range, or sets a plain value on a font field.
    EXPECT_EQ(appValues.size() + appFonts.size(), size_t(226 - song::kFirstAppField + 1));
}

TEST_F(ThemeEdit, ValuesGoBothWaysInTheirControlsForm)
{
    // Here shown is the value in the control's form and stored is what the theme must hold. The
    // no-gradients box is inverted (1 gives 0), border item 3 stores 15 and item 20 stores -25,
    // while the link border stores its item number. System colours are resolved for the track and
    // the button font but kept for the check mark.
    const struct {
        const char* name;
        int32_t shown;
        int32_t stored;
        std::function<int32_t(const F&)> entry;
    } cases[] = {
        {"cbxNoGradients", 1, 0, [](const F& f) { return f.GradientsOn; }},
        {"cmQCLNoteBorderOpt", 20, -25, [](const F& f) { return f.AppValues[size_t(song::AppSlot(199))]; }},
        {"cmQCLNoteBorderOpt", 3, 15, [](const F& f) { return f.AppValues[size_t(song::AppSlot(199))]; }},
        {"cmbxClipsLinkBorder", 13, 13, [](const F& f) { return f.LinkedBorder; }},
        {"tbAlternateAmt", -40, -40, [](const F& f) { return f.AlternateBy; }},
        {"cmbxTrackBg", int32_t(clBtnFace), int32_t(ColorToRGB(clBtnFace)),
         [](const F& f) { return int32_t(f.TrackBackground); }},
        {"cmQCCheckYes", int32_t(clBtnFace), int32_t(clBtnFace),
         [](const F& f) { return f.AppValues[size_t(song::AppSlot(214))]; }},
        {"cmqcButtonFontColor", int32_t(clHighlight), int32_t(ColorToRGB(clHighlight)),
         [](const F& f) { return int32_t(f.AppFonts[size_t(song::AppSlot(90))].Color); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.shown));
        const int32_t i = Index(c.name);
        model.SetValue(i, c.shown);
        // Read after SetValue, so the difference below belongs to Apply alone.
        const int32_t changes = theme.ChangeCount;
        model.Apply();
        EXPECT_EQ(theme.ChangeCount, changes + 1) << "one apply";
        EXPECT_EQ(c.entry(theme.Fields()), c.stored);
        model.LoadControls();
        // A system colour that was stored resolved cannot come back as the system colour, so such
        // a case is left out. The other kinds must return to the same form even where the stored
        // number differs: -25 has to show as item 20 again.
        if (c.stored == c.shown || ThemeEditModel::Controls()[size_t(i)].Kind != ThemeControlKind::Colour) {
            EXPECT_EQ(model.Value(i), c.shown);
        }
    }
}

TEST_F(ThemeEdit, AConfirmedFontKeepsTheThemeFontsColour)
{
    // Both controls edit app font field 90, one its face and the other its colour.
    const int32_t button = Index("QuickButtonX4"), colour = Index("cmqcButtonFontColor");
    model.SetValue(colour, int32_t(RGB(200, 10, 10)));
    model.Apply();
    const int32_t changes = theme.ChangeCount;
    // The callback stands for the font dialog and returns whether it was confirmed. Its RGB(1, 1,
    // 1) must be dropped in favour of the theme's colour, and the new font is applied without a
    // call to Apply.
    EXPECT_TRUE(model.ChooseFont(button, [](FontSpec& f) {
        f = FontSpec{"Courier", 14, fsBold, RGB(1, 1, 1)};
        return true;
    }));
    const FontSpec& stored = theme.Fields().AppFonts[size_t(song::AppSlot(90))];
    EXPECT_EQ(stored.Name, "Courier");
    EXPECT_EQ(stored.Size, 14);
    EXPECT_EQ(stored.Color, RGB(200, 10, 10));
    EXPECT_EQ(KitLook().Button.Font.Name, "Courier");
    EXPECT_EQ(theme.ChangeCount, changes + 1);

    // The callback changes the name before it returns false, so this proves that the edit of a
    // cancelled dialog is thrown away.
    EXPECT_FALSE(model.ChooseFont(button, [](FontSpec& f) { return f.Name = "Ignored", false; }));
    EXPECT_EQ(theme.Fields().AppFonts[size_t(song::AppSlot(90))].Name, "Courier");
}

TEST_F(ThemeEdit, PresetsAreTheFoldersThemeFilesAndUnsafeNamesAreMadeSafe)
{
    tlv_test::ScriptedUserInterface ui;
    // The answer is trimmed and the characters a file name cannot take become underscores: "
    // a/b*c  " is saved as a_b_c.
    ui.ExpectAskText("Enter theme name...", true, "  a/b*c  ");
    EXPECT_EQ(model.SaveAs(" Old "), "a_b_c");
    tlv_test::WriteFileText(dir.Path() + "/SeqTheme/other.txt", "x");
    EXPECT_EQ(model.PresetNames(), std::vector<std::string>{"a_b_c"});
    // A cancelled question gives an empty name and saves nothing, as the empty list at the end
    // confirms.
    ui.ExpectAskText("Enter theme name...", false);
    EXPECT_EQ(model.SaveAs("x"), "");
    EXPECT_FALSE(model.LoadPreset("missing"));
    // The name is trimmed here as well. The second call returns false because the file is already
    // gone.
    EXPECT_TRUE(model.DeletePreset(" a_b_c "));
    EXPECT_FALSE(model.DeletePreset("a_b_c"));
    EXPECT_TRUE(model.PresetNames().empty());
}

TEST_F(ThemeEdit, DamagedPresetFilesAreRefusedCleanly)
{
    TMemoryStream s;
    theme.WriteToStream(s);
    // A complete, valid preset is the starting point for the damaged versions.
    const std::vector<uint8_t> good(s.Memory(), s.Memory() + s.Size());
    const std::string file = dir.Path() + "/SeqTheme/Damaged.sqt";
    tlv_test::FuzzInChild(good, 1124, tlv_test::FuzzRounds(100), [&](const std::vector<uint8_t>& bytes) {
        // In the reading process only: the error box is the headless one.
        plat::InstallUserInterface(nullptr);
        tlv_test::WriteFileBytes(file, bytes);
        // The name has to match the file written above, without its folder and extension.
        return model.LoadPreset("Damaged");
    });
}

} // namespace
