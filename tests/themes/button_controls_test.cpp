/*
 * Sends presses, moves and releases through the fixture's body and checks what the button-like
 * controls leave behind: active pages, click counts, menus handed to the fake host, edited text
 * and picture state. Buttons adds a small notebook to the fixture. TextEditor adds a text control
 * whose data pointer leads straight to a string in the fixture, so an edit shows up there without
 * a copy step. The fake host keeps the last menu, and tests inspect it or click an entry by
 * caption.
 */
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "support/gui_fixture.h"
#include "themes/button_controls.h"

namespace {

using tlv_test::GuiFixture;

class Buttons : public GuiFixture {
protected:
    // A panel holding three page buttons and three pages of group 5.
    TSPThemeGUIPanel* Notebook(TSPThemeGUIControl* parent, std::vector<TSPThemeGUINoteBookButton*>& buttons)
    {
        auto* panel = new TSPThemeGUIPanel(parent, "");
        panel->Width = 200, panel->Height = 150;
        for (int i = 0; i < 3; ++i) {
            // The buttons cover x 0 to 28, 30 to 58 and 60 to 88, so a press at x 35 lands on
            // index 1 and one at x 65 on index 2.
            auto* b = Place<TSPThemeGUINoteBookButton>(panel, i * 30, 0, 28, 16);
            b->GroupKey = 5;
            b->PageIndex = i;
            buttons.push_back(b);
            auto* page = new TSPThemeGUIPanel(panel, "");
            page->GroupKey = 5;
            page->PageIndex = i;
        }
        return panel;
    }
    static void ExpectPage(TSPThemeGUIPanel& panel, int page)
    {
        // Children are picked by group key, and the notebook gives key 5 to buttons and pages
        // alike, so the switch has to reach both.
        for (int i = 0; i < panel.Children.Count(); ++i)
            if (panel.Children[i]->GroupKey == 5) {
                EXPECT_EQ(panel.Children[i]->ActivePage, page) << i;
            }
    }
};

TEST_F(Buttons, ThirdPageButtonShowsPageTwo)
{
    std::vector<TSPThemeGUINoteBookButton*> buttons;
    auto* panel = Notebook(body.get(), buttons);
    Down(65, 5);
    Up(65, 5);
    ExpectPage(*panel, 2);
    EXPECT_FALSE(body->Dirty); // shown at once
}

TEST_F(Buttons, LevelsReachTheGrandparent)
{
    auto* outerPage = new TSPThemeGUIPanel(body.get(), "");
    outerPage->GroupKey = 5;
    std::vector<TSPThemeGUINoteBookButton*> buttons;
    auto* panel = Notebook(body.get(), buttons);
    // With one extra level the switch also goes to the parent of the notebook panel, where
    // outerPage sits as a sibling carrying the same group key.
    buttons[1]->Levels = 1;
    Down(35, 5);
    Up(35, 5);
    ExpectPage(*panel, 1);
    EXPECT_EQ(outerPage->ActivePage, 1);
}

TEST_F(Buttons, PushButtonClicksOnRelease)
{
    auto* b = Place<TSPThemeGUIButton>(body.get(), 10, 10, 40, 20);
    int clicks = 0;
    b->SetOnClick([&](TSPThemeGUIControl*) { ++clicks; });
    Down(20, 20);
    EXPECT_EQ(clicks, 0);
    // The release lies far outside the button, which ends at (50, 30), and still counts because
    // the press began on it.
    Up(150, 150);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Buttons, MenuButtonsFillAndShowTheBodyMenu)
{
    auto* b = Place<TSPThemeGUIPopupButton>(body.get(), 30, 40, 40, 20);
    bool left = false;
    b->OnFillMenu = [&](TSPThemeGUIControl*, TMenuItemModel& items, bool leftButton) {
        left = leftButton;
        items.Add(std::make_unique<TMenuItemModel>())->Caption = "Copy";
    };
    Down(35, 45, mbRight);
    Up(35, 45, mbRight);
    EXPECT_FALSE(left);
    ASSERT_EQ(host.menus, 1);
    // The menu opens at the button's own top left corner, not at the mouse point (35, 45).
    EXPECT_EQ(host.menuAt, (TPoint{30, 40}));
    // An exception from the fill handler has to be absorbed inside the release; it must not travel
    // out through MouseUp.
    b->OnFillMenu = [](TSPThemeGUIControl*, TMenuItemModel&, bool) { throw std::runtime_error("no presets"); };
    Down(35, 45);
    EXPECT_NO_THROW(Up(35, 45));
}

TEST_F(Buttons, XYPadMovesOnlyWhenDraggedAndClamps)
{
    // The expectations below imply a 2-pixel border: values run over x and y from 22 to 122. So x
    // 72 gives (72 - 22) / 100 = 0.5, and y 22 gives 1 because the vertical axis points up.
    auto* pad = Place<TSPThemeGUIMultiController>(body.get(), 20, 20, 104, 104);
    int changes = 0;
    pad->OnChange = [&](TSPThemeGUIControl*) { ++changes; };
    pad->Values = {0.25f, 0.75f, 0, 0};
    // Taken as a position, x 70 would give 0.48; the value staying at 0.25 shows that a press
    // alone does not set it.
    Down(70, 70);
    EXPECT_EQ(changes, 0);
    EXPECT_FLOAT_EQ(pad->Values[0], 0.25f);
    Move(0, 70);
    EXPECT_FLOAT_EQ(pad->Values[0], 0.0f);
    Move(72, 22); // the inner top edge
    EXPECT_FLOAT_EQ(pad->Values[1], 1.0f);
    EXPECT_FLOAT_EQ(pad->Values[0], 0.5f);
    Move(200, 149);
    EXPECT_FLOAT_EQ(pad->Values[0], 1.0f);
    EXPECT_FLOAT_EQ(pad->Values[1], 0.0f);
    Up(200, 149);
    // One report for each of the three moves; neither the press nor the release adds one.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(CapturedControl, nullptr);
}

class TextEditor : public Buttons {
protected:
    TSPThemeGUITextEditor* Editor()
    {
        auto* e = Place<TSPThemeGUITextEditor>(body.get(), 10, 10, 100, 40);
        // The control gets the address of the fixture's string, or null when hasText is off, and
        // writes through that pointer.
        e->OnGetData = [this](TSPThemeGUIControl*, void*& data, int32_t flag) {
            EXPECT_EQ(flag, 1);
            data = hasText ? &text : nullptr;
        };
        e->OnChange = [this](TSPThemeGUIControl*) { ++changes; };
        return e;
    }
    std::string text;
    bool hasText = true;
    int changes = 0;
};

TEST_F(TextEditor, RightPressOpensTheMenuAndClearFiresEvenWhenEmpty)
{
    Editor();
    EXPECT_TRUE(Down(20, 20, mbRight));
    // The menu opens on the press itself, so no capture is kept waiting for a release.
    EXPECT_EQ(CapturedControl, nullptr);
    ASSERT_EQ(host.menus, 1);
    EXPECT_EQ(host.menuAt, (TPoint{20, 20}));
    ASSERT_EQ(host.menu->Items.size(), 2u);
    host.Click("Clear");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(text, "");
}

TEST_F(TextEditor, LeftPressEditsInTheDialog)
{
    Editor();
    text = "old";
    tlv_test::ScriptedUserInterface ui;
    // The accepted answer replaces the text and reports one change. The declined round further
    // down leaves both text and count as they were.
    ui.ExpectAskText("Enter text", true, "new words");
    Down(20, 20);
    EXPECT_EQ(text, "new words");
    EXPECT_EQ(changes, 1);
    ui.ExpectAskText("Enter text", false);
    Down(20, 20);
    EXPECT_EQ(text, "new words");
    EXPECT_EQ(changes, 1);
}

TEST_F(TextEditor, WithoutDataOffersNothing)
{
    hasText = false;
    Editor();
    Down(20, 20, mbRight);
    EXPECT_EQ(host.menus, 0);
    tlv_test::ScriptedUserInterface ui; // any dialog would fail the test
    Down(20, 20);
    EXPECT_EQ(changes, 0);
}

// An image whose dialogs answer as set.
class StubImage : public themes::EditorImage {
public:
    bool HasPicture() const override { return has; }
    const TBitmap* Picture() const override { return has ? &bitmap : nullptr; }
    bool StoreInFile() const override { return store; }
    void SetStoreInFile(bool v) override { store = v; }
    bool LoadWithDialog() override { return has = loads; }
    bool SaveWithDialog() override { return false; }
    void Clear() override { has = false; }
    TBitmap bitmap{4, 4};
    bool has = true, store = true, loads = false;
};

TEST_F(Buttons, ImageEditorMenuActsOnTheImage)
{
    auto* e = Place<TSPThemeGUIOscImageEditor>(body.get(), 10, 10, 60, 40);
    StubImage image;
    // The cast to the base type comes before the conversion to void*, because a void* may only be
    // turned back into the type it was made from.
    e->OnGetData = [&](TSPThemeGUIControl*, void*& data, int32_t) { data = static_cast<themes::EditorImage*>(&image); };
    int changes = 0;
    e->OnChange = [&](TSPThemeGUIControl*) { ++changes; };
    Down(20, 20);
    EXPECT_EQ(CapturedControl, nullptr);
    ASSERT_EQ(host.menus, 1);
    ASSERT_EQ(host.menu->Items.size(), 5u);
    EXPECT_TRUE(host.menu->Items[0]->Checked);
    host.Click("Store in file");
    EXPECT_FALSE(image.store);
    host.Click("Load"); // cancelled: no change reported
    // This one change comes from the "Store in file" toggle; the failed load adds nothing, and
    // Clear then makes it two.
    EXPECT_EQ(changes, 1);
    host.Click("Clear");
    EXPECT_FALSE(image.has);
    EXPECT_EQ(changes, 2);
}

} // namespace
