// The theme editor's model on a small theme: selection, showing and storing styles, the
// groups by type and page, and the entry commands.
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "themes/theme_editor_model.h"

using themes::ThemeEditorModel;

namespace {

// Hands back the list's own entry rather than a copy, so a style changed through the result is the
// one the model later shows.
TSPThemeControl* AddEntry(TSPThemeControlList& List, const std::string& Name)
{
    TSPThemeControl* e = List.AddNew();
    e->SetName(Name);
    return e;
}

// Built anew for each case, so edits, deletions and queued answers of one case can't reach the
// next. The entries go in before InitSelection, so the model has two knobs that differ in
// Transparent and one switch to choose from.
struct EditorModel {
    EditorModel()
    {
        AddEntry(theme.Knobs, "Default Knob")->Background.Transparent = true;
        AddEntry(theme.Knobs, "Big Knob")->Background.Transparent = false;
        AddEntry(theme.Switches, "Only Switch");
        model.InitSelection();
    }
    // Sets the type and syncs first, so that the entry index set next is taken against that type's
    // list, then syncs again for entry and page. In these cases type 2 is the knobs and 6 the
    // switches; page 0 is the background style and 1 the foreground. A sync also stores pending
    // edits, so calling this is how a case leaves an entry.
    void Choose(int32_t Type, int32_t Entry, int32_t Page = 0)
    {
        model.TypeIndex = Type;
        model.SyncSelection();
        model.EntryIndex = Entry;
        model.PageIndex = Page;
        model.SyncSelection();
    }
    // Must stay declared ahead of the model, which is built on it: members are made in this order
    // and destroyed in reverse, so the theme outlives the model.
    TSPTheme theme;
    ThemeEditorModel model{theme};
    tlv_test::ScriptedUserInterface ui;
};

} // namespace

TEST(ThemeEditorModel, EdgeCases)
{
    struct Case {
        const char* name;
        std::function<void(EditorModel&)> run;
    };
    const std::vector<Case> cases{
        {"Transparent per entry",
         [](EditorModel& f) {
             f.Choose(2, 0);
             EXPECT_TRUE(f.model.Edit.Transparent);
             f.Choose(2, 1);
             EXPECT_FALSE(f.model.Edit.Transparent);
             f.Choose(2, 0);
             EXPECT_TRUE(f.model.Edit.Transparent);
             EXPECT_TRUE(f.theme.Knobs.Items(0)->Background.Transparent);
             EXPECT_FALSE(f.theme.Knobs.Items(1)->Background.Transparent);
         }},
        {"Foreground stored first",
         [](EditorModel& f) {
             f.theme.Knobs.Items(0)->Background.Color = 0x111111;
             f.Choose(2, 0, 1);
             f.model.Edit.Color = 0x00AA00;
             // Only the page changes here. The edited colour belongs to the foreground and has to
             // be stored there before Edit is refilled from the background, or it would be lost or
             // replace 0x111111.
             f.model.PageIndex = 0;
             f.model.SyncSelection();
             EXPECT_EQ(f.theme.Knobs.Items(0)->Foreground.Color, TColor(0x00AA00));
             EXPECT_EQ(f.model.Edit.Color, TColor(0x111111));
         }},
        {"Default Knob+ appended and selected",
         [](EditorModel& f) {
             f.Choose(2, 0);
             // The new entry starts from the selected one, so Transparent comes along and the name
             // gains a plus sign. With two knobs present it lands at index 2, and the name list
             // and the selection have to follow.
             f.model.NewControl();
             ASSERT_EQ(f.theme.Knobs.Count(), 3);
             EXPECT_EQ(f.theme.Knobs.Items(2)->Name, "Default Knob+");
             EXPECT_TRUE(f.theme.Knobs.Items(2)->Background.Transparent);
             EXPECT_EQ(f.model.EntryIndex, 2);
             EXPECT_EQ(f.model.EntryNames.back(), "Default Knob+");
             EXPECT_EQ(f.model.CurrentControl, f.theme.Knobs.Items(2));
         }},
        {"deleting the first entry",
         [](EditorModel& f) {
             f.Choose(2, 0);
             f.ui.ExpectMessage("Delete control?", mrYes);
             f.model.DeleteControl();
             ASSERT_EQ(f.theme.Knobs.Count(), 1);
             // The index stays 0 while the list moves up, so it now means the former second knob.
             EXPECT_EQ(f.model.EntryIndex, 0);
             EXPECT_EQ(f.model.CurrentControl->Name, "Big Knob");
             EXPECT_TRUE(f.model.Groups.EditPanel);
         }},
        {"deleting the only entry",
         [](EditorModel& f) {
             f.Choose(6, 0);
             f.ui.ExpectMessage("Delete control?", mrYes);
             f.model.DeleteControl();
             EXPECT_EQ(f.theme.Switches.Count(), 0);
             EXPECT_EQ(f.model.CurrentControl, nullptr);
             EXPECT_FALSE(f.model.Groups.EditPanel);
             // With no entry left, both commands are expected to answer with a message and do
             // nothing through the null CurrentControl. Each answer is queued before the command
             // that asks for it.
             f.ui.ExpectMessage("No control to delete", mrOk);
             f.model.DeleteControl();
             f.ui.ExpectMessage("No control", mrOk);
             f.model.RenameControl();
         }},
        {"Caption Align",
         [](EditorModel& f) {
             f.Choose(6, 0, 1);
             EXPECT_FALSE(f.model.Groups.Align);
             EXPECT_EQ(f.model.Groups.AlignCaption, "Caption Align");
             f.Choose(7, 0, 1); // labels keep their own align group
             EXPECT_TRUE(f.model.Groups.Align);
             EXPECT_EQ(f.model.Groups.AlignCaption, "Align");
         }},
        {"a border shade the list cannot show is kept",
         [](EditorModel& f) {
             f.theme.Knobs.Items(1)->Background.BorderShade = 12;
             f.Choose(2, 1);
             // The shade 12 has no place in the list, so the option is -1, and leaving the entry
             // must not write that back. Option 3, chosen later, is stored as 15: the option is an
             // index, not the shade itself.
             EXPECT_EQ(f.model.Edit.BorderOption, -1);
             f.Choose(2, 0);
             EXPECT_EQ(f.theme.Knobs.Items(1)->Background.BorderShade, 12);
             f.Choose(2, 1);
             f.model.Edit.BorderOption = 3;
             f.Choose(2, 0);
             EXPECT_EQ(f.theme.Knobs.Items(1)->Background.BorderShade, 15);
         }},
        {"rename",
         [](EditorModel& f) {
             f.Choose(2, 1);
             f.ui.ExpectAskText("Enter name", true, "Chrome");
             f.model.RenameControl();
             EXPECT_EQ(f.theme.Knobs.Items(1)->Name, "Chrome");
             EXPECT_EQ(f.model.EntryNames[1], "Chrome");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorModel f;
        c.run(f);
        // Catches a queued question that the model did not ask, which the checks inside the case
        // would miss.
        EXPECT_TRUE(f.ui.AllAnswered());
    }
}

TEST(ThemeEditorModel, GroupsByTypeAndPage)
{
    EditorModel f;
    ThemeEditorModel& model = f.model;
    // Tiling, Surface, Picture, Font, Align and the font caption, on the Background / Foreground page.
    struct Row {
        int32_t type;
        const char* background;
        const char* foreground;
    };
    // Turns the five flags into digits in the order listed above, followed by the font caption.
    // For type 2 on page 1, "01011 Value Font" means Surface, Font and Align are on while Tiling
    // and Picture are off. Just knobs and switches have entries here, so the other rows hold for
    // empty lists too.
    const auto groups = [&](int32_t Type, int32_t Page) {
        model.TypeIndex = Type;
        model.PageIndex = Page;
        model.SyncSelection();
        const auto& g = model.Groups;
        std::string s;
        for (bool b : {g.Tiling, g.Surface, g.Picture, g.Font, g.Align})
            s += b ? '1' : '0';
        return s + " " + g.FontCaption;
    };
    for (const Row r :
         {Row{0, "00111 Caption Font", "00111 Value Font"}, Row{1, "00111 Caption Font", "00111 Value Font"},
          Row{2, "01111 Caption Font", "01011 Value Font"}, Row{3, "00111 Caption Font", "00001 Value Font"},
          Row{4, "00111 Caption Font", "00001 Value Font"}, Row{5, "00111 Caption Font", "00001 Value Font"},
          Row{6, "00111 Caption Font", "00110 Value Font"}, Row{7, "11111 Font", "11011 Font"},
          Row{8, "11111 Font", "11111 Font"}}) {
        EXPECT_EQ(groups(r.type, 0), r.background) << r.type;
        EXPECT_EQ(groups(r.type, 1), r.foreground) << r.type;
    }
}
