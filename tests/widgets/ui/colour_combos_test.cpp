/*
 * Tests a colour combo in its two list modes and a combo for gradient styles. A colour can come
 * from code, from web text, from a list entry or from the dialog behind the dots button, and the
 * selected entry must follow it. Colours without an entry of their own fall back to the custom
 * entry at the top of the list. Dialog answers are scripted in advance, so nothing waits for a
 * user.
 */
#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>

#include "scripted_user_interface.h"
#include "widgets/ui/colour_combos.h"
#include "widgets/ui/xp_speed_button.h"

namespace {

struct Chooser {
    TQVColorCombo combo;
    int changes = 0;
    explicit Chooser(TColorComboMode mode)
    {
        combo.SetMode(mode);
        combo.OnChange = [this](TSelectColorComboBox&) { ++changes; };
    }
    void UserPicks(const char* entry)
    {
        const int i = combo.List().findText(entry);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_GE(i, 0) << entry;
        combo.List().setCurrentIndex(i);
        // Qt sends activated for user choices only, not for setCurrentIndex, so the signal is
        // emitted by hand once the index is in place.
        emit combo.List().activated(i);
    }
    std::string Selected() const { return combo.List().currentText().toStdString(); }
};

TEST(ColourCombo, SimpleModeNamesAndWebTexts)
{
    Chooser c(cmSimple);
    ASSERT_EQ(c.combo.List().count(), 20);
    EXPECT_EQ(c.combo.List().itemText(0), "Default");
    EXPECT_EQ(c.combo.List().itemText(1), "Custom");
    struct Case {
        TColor colour;
        const char* entry;
        const char* web;
    };
    // Web text puts red first, though a TColor holds red in its lowest byte: 86, 52, 18 are hex
    // 56, 34, 12. clDefault has no web form and gives an empty text.
    const Case cases[] = {
        {RGB(86, 52, 18), "Custom", "#563412"},
        {RGB(255, 0, 0), "Red", "#FF0000"},
        {RGB(192, 192, 192), "Silver", "#C0C0C0"},
        {clDefault, "Default", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        c.combo.SetColor(k.colour);
        EXPECT_EQ(c.Selected(), k.entry);
        EXPECT_EQ(c.combo.WebColor(), k.web);
    }
    // Colours set by code raise OnChange too, once for each of the four cases.
    EXPECT_EQ(c.changes, 4);
    c.combo.SetWebColor("#000080");
    EXPECT_EQ(c.Selected(), "Navy");
}

TEST(ColourCombo, UserChoicesSetTheColour)
{
    Chooser c(cmSimple);
    c.combo.SetColor(RGB(1, 2, 3));
    c.changes = 0;
    c.UserPicks("Teal");
    EXPECT_EQ(c.combo.GetColor(), RGB(0, 128, 128));
    // Picking Custom keeps the colour already chosen but still raises OnChange, so the three picks
    // count as three changes.
    c.UserPicks("Custom");
    EXPECT_EQ(c.combo.GetColor(), RGB(0, 128, 128));
    c.UserPicks("Default");
    EXPECT_EQ(c.combo.GetColor(), clDefault);
    EXPECT_EQ(c.changes, 3);

    Chooser d(cmDefault);
    d.UserPicks("clBtnFace");
    EXPECT_EQ(d.combo.GetColor(), clBtnFace);
}

TEST(ColourCombo, DefaultModeShowsAnUnnamedColourAsCustom)
{
    Chooser c(cmDefault);
    EXPECT_EQ(c.combo.List().itemText(0), "Custom Color");
    c.combo.SetColor(clMaroon);
    EXPECT_EQ(c.Selected(), "clMaroon");
    c.combo.SetColor(RGB(1, 2, 3));
    EXPECT_EQ(c.Selected(), "Custom Color");
    // Entry 0 takes on the unnamed colour as its swatch, and goes back to clDefault once a named
    // colour is selected.
    EXPECT_EQ(c.combo.SwatchColor(0), RGB(1, 2, 3));
    EXPECT_EQ(c.combo.WebColor(), "#010203");
    c.combo.SetColor(clMaroon);
    EXPECT_EQ(c.combo.SwatchColor(0), clDefault);
}

TEST(ColourCombo, TheDotsButtonAsksForAnyColour)
{
    Chooser c(cmSimple);
    c.combo.SetColor(clRed);
    {
        tlv_test::ScriptedUserInterface ui;
        // The answers are used in this order: the first click accepts a colour, the second cancels
        // and must leave that colour in place.
        ui.ExpectColour(true, RGB(10, 20, 30)).ExpectColour(false);
        QTest::mouseClick(&c.combo.Button(), Qt::LeftButton);
        EXPECT_EQ(c.combo.GetColor(), RGB(10, 20, 30));
        EXPECT_EQ(c.Selected(), "Custom");
        QTest::mouseClick(&c.combo.Button(), Qt::LeftButton);
        EXPECT_EQ(c.combo.GetColor(), RGB(10, 20, 30));
    }
}

TEST(GradientCombo, ListsTheStylesAndPreviewsTheChoice)
{
    TGradientStyleCombo g;
    g.resize(150, 24);
    g.show();
    ASSERT_EQ(g.List().count(), 27);
    EXPECT_EQ(g.List().itemText(0), "Up");
    EXPECT_EQ(g.List().itemText(26), "None");
    g.SetFillDirection(fdNone);
    EXPECT_EQ(g.List().currentIndex(), 26);
    const QImage shot = g.grab().toImage();
    const int h = g.height();
    // One point lies half a height in from the right edge, the other close to the top right
    // corner. The same blue at both shows a plain fill without a gradient.
    EXPECT_EQ(shot.pixelColor(g.width() - h / 2, h / 2), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(g.width() - 2, 1), QColor(0, 0, 255));

    int changes = 0;
    g.OnChange = [&](TComboSelect&) { ++changes; };
    g.List().setCurrentIndex(5);
    emit g.List().activated(5);
    // The position in the list decides the style, so reordering the entries would change what a
    // choice means.
    EXPECT_EQ(g.GradientStyle(), fdRectIn);
    EXPECT_EQ(changes, 1);
}

} // namespace
