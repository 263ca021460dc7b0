/*
 * Tests labels, check boxes, panels, edits, combo boxes and track bars mostly by grabbing them
 * into an image and looking at pixels. Colours come from the control itself, its parent or the
 * global KitLook, and the tests fix which one wins. Where shading would blur the result, the look
 * is flattened first so that a panel is one plain colour, and the old look is restored at the end.
 * The later tests check what a transparent control shows of the things behind it.
 */
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include "platform/qt/qt_canvas.h"
#include "widgets/kit_look.h"
#include "widgets/ui/control_registry.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"
#include "widgets/ui/scroll_box.h"

namespace {

// The match is exact and one pixel is enough, so blended edge pixels of text do not count.
bool HasColour(const QImage& img, QColor c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c) return true;
    return false;
}

TEST(QuickLabel, DisabledTextShowsTwiceGreyOnGrey)
{
    TQuickPanel panel;
    panel.resize(120, 30);
    auto* label = new TQuickLabel(&panel);
    label->setGeometry(5, 5, 100, 20);
    label->SetCaption("Cutoff");
    // Checked before disabling, so that the light grey found later must come from the disabled
    // text and not from the panel.
    EXPECT_FALSE(HasColour(label->grab().toImage(), QColor(187, 187, 187)));
    label->setEnabled(false);
    const QImage shot = label->grab().toImage();
    EXPECT_TRUE(HasColour(shot, QColor(187, 187, 187)));
    EXPECT_TRUE(HasColour(shot, QColor(51, 51, 51)));
}

// The sources are tried in turn with different colours, so the result tells which one was used. An
// override beats the parent's font, and without a parent the text is black.
TEST(QuickLabel, TextColourRules)
{
    TQuickPanel panel;
    FontSpec panelFont = panel.Font();
    panelFont.Color = RGB(0, 0, 200);
    panel.SetFont(panelFont);
    auto* label = new TQuickLabel(&panel);
    FontSpec own = panelFont;
    own.Color = RGB(200, 0, 0);
    label->SetFont(own);
    EXPECT_EQ(label->TextColor(), RGB(200, 0, 0)); // following the look: its font
    label->SetForceDefaults(false);
    EXPECT_EQ(label->TextColor(), RGB(0, 0, 200)); // otherwise the parent's
    label->SetUseOverrideFontColor(true);
    label->SetOverrideFontColor(RGB(0, 150, 0));
    EXPECT_EQ(label->TextColor(), RGB(0, 150, 0));
    TQuickLabel orphan;
    orphan.SetForceDefaults(false);
    EXPECT_EQ(orphan.TextColor(), clBlack);
}

// Disabled outranks checked: such a box takes the disabled colour and shows no tick. Indeterminate
// changes the box colour but leaves the tick of a checked box.
TEST(QuickCheckBox, BoxColourAndTick)
{
    const TKitLook& look = KitLook();
    TQuickPanel panel;
    panel.resize(120, 20);
    auto* box = new TQuickCheckBox(&panel);
    box->setGeometry(0, 0, 100, 17);
    struct Case {
        bool checked, enabled, indeterminate;
        TColor box;
        bool tick;
    };
    const Case cases[] = {
        {false, true, false, look.CheckBoxUncheckedColor, false},
        {true, true, false, look.CheckBoxCheckedColor, true},
        {true, false, false, look.CheckBoxDisabledColor, false},
        {false, true, true, look.CheckBoxIndeterminateColor, false},
        {true, true, true, look.CheckBoxIndeterminateColor, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.checked << c.enabled << c.indeterminate);
        box->setChecked(c.checked);
        box->setEnabled(c.enabled);
        box->SetIndeterminate(c.indeterminate);
        EXPECT_EQ(box->BoxColor(), c.box);
        const QImage shot = box->grab().toImage();
        // (3, 3) lies in the box but outside the 9 by 9 area from (4, 4) searched for the tick, so
        // the mark cannot disturb the colour reading.
        EXPECT_EQ(shot.pixelColor(3, 3), plat::qt::ToQColor(c.box));
        EXPECT_EQ(HasColour(shot.copy(4, 4, 9, 9), plat::qt::ToQColor(look.CheckMarkColor)), c.tick);
    }
}

TEST(QuickTrackBar, ForceDefaultsOnWaitsForTheNextRefresh)
{
    const TKitLook saved = KitLook();
    TQuickTrackBar bar;
    EXPECT_EQ(bar.size(), QSize(100, 16));
    EXPECT_EQ(bar.Color(), KitLook().TrackColor);
    EXPECT_EQ(bar.BorderDark(), KitLook().TrackBorderDark);
    bar.SetIndeterminate(true);
    EXPECT_EQ(bar.Color(), clWhite);
    bar.SetIndeterminate(false);
    // The bar copied its colours when it was made. Switching the defaults off and on does not read
    // the look again, so the old colour stays until RefreshQuickControls.
    KitLook().TrackColor = RGB(1, 2, 3);
    bar.SetForceDefaults(false);
    bar.SetForceDefaults(true);
    EXPECT_EQ(bar.Color(), saved.TrackColor);
    RefreshQuickControls();
    EXPECT_EQ(bar.Color(), RGB(1, 2, 3));
    KitLook() = saved;
}

TEST(QuickEdit, HeightIgnoresItsFontAndUnfocusedItPaintsItsOwnSurface)
{
    TQuickEdit edit;
    // Taken with the initial font; the larger font set below must not change it.
    const int height = edit.height();
    EXPECT_GT(height, 2);
    FontSpec big = edit.Font();
    big.Size = 14;
    edit.SetFont(big);
    EXPECT_EQ(edit.height(), height);
    int defaults = 0;
    edit.OnSetDefaults = [&](QWidget&) { ++defaults; };
    edit.RefreshLook();
    // One refresh may call the handler more than once, so the test does not fix the number.
    EXPECT_GT(defaults, 0);

    edit.resize(80, edit.height());
    edit.SetColor(RGB(250, 240, 200));
    edit.setText("440");
    // The edit was never shown and so has no focus. The sample is near the right end, clear of the
    // short text.
    EXPECT_EQ(edit.grab().toImage().pixelColor(70, height / 2), QColor(250, 240, 200));
}

TEST(QuickComboBox, IndeterminateGreysTheFace)
{
    TQuickComboBox combo;
    EXPECT_EQ(combo.Color(), KitLook().InputColor);
    combo.SetIndeterminate(true);
    EXPECT_EQ(combo.Color(), TQuickComboBox::kIndeterminateColor);
    combo.SetIndeterminate(false);
    EXPECT_EQ(combo.Color(), KitLook().InputColor);
}

} // namespace

namespace {

// A flat, borderless panel in one colour; the look is restored afterwards.
struct FlatPanel {
    static TKitLook Flatten()
    {
        const TKitLook saved = KitLook();
        KitLook().PanelShade = 0;
        return saved;
    }
    // Declared before panel, so its initialiser flattens the look before the panel is built;
    // swapping the two would build the panel with the old shade.
    TKitLook saved = Flatten();
    TQuickPanel panel;

    FlatPanel(TColor colour, int w, int h)
    {
        panel.SetBorderWidth(0);
        panel.SetColor(colour);
        panel.resize(w, h);
    }
    ~FlatPanel() { KitLook() = saved; }
};

// The pixels that differ from the background.
QRect Ink(const QImage& img, QColor background)
{
    // Starts as a null rectangle, which adds nothing to a union. An image with no ink gives it
    // back, with right() and bottom() at -1.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != background) r |= QRect(x, y, 1, 1);
    return r;
}

TEST(QuickPanel, CaptionSitsByAlignmentFourPixelsIn)
{
    FlatPanel flat(RGB(200, 200, 200), 200, 30);
    flat.panel.SetCaption("Mix");
    // The limits are ranges because glyph widths depend on the font. Centred text must straddle
    // the middle, x = 100.
    struct Case {
        TAlignment alignment;
        int minLeft, maxLeft, minRight, maxRight;
    };
    // The text rectangle runs from 4 to 201 - 4: the surface is one pixel wider than the panel.
    const Case cases[] = {
        {taLeftJustify, 4, 8, 0, 60}, {taRightJustify, 140, 196, 190, 196}, {taCenter, 70, 100, 100, 130}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        flat.panel.SetAlignment(c.alignment);
        const QRect ink = Ink(flat.panel.grab().toImage(), QColor(200, 200, 200));
        EXPECT_GE(ink.left(), c.minLeft);
        EXPECT_LE(ink.left(), c.maxLeft);
        EXPECT_GE(ink.right(), c.minRight);
        EXPECT_LE(ink.right(), c.maxRight);
    }
}

TEST(QuickLabel, LayoutMovesTheTextDown)
{
    FlatPanel flat(RGB(200, 200, 200), 120, 60);
    auto* label = new TQuickLabel(&flat.panel);
    label->setGeometry(0, 0, 120, 60);
    label->SetCaption("Gain");
    const QColor background(200, 200, 200);
    const QRect top = Ink(flat.panel.grab().toImage(), background);
    // Without this check a blank image would pass the next one, since the bottom of a null
    // rectangle is -1.
    ASSERT_GT(top.height(), 2);
    EXPECT_LT(top.bottom(), 30);
    label->SetLayout(tlBottom);
    const QRect bottom = Ink(flat.panel.grab().toImage(), background);
    EXPECT_GT(bottom.top(), 30);
    EXPECT_LT(bottom.bottom(), 60);
    label->SetLayout(tlCenter);
    const QRect centre = Ink(flat.panel.grab().toImage(), background);
    // Centring moves the text half as far as bottom alignment does; one pixel is allowed for
    // halving an odd distance.
    EXPECT_NEAR(centre.top() - top.top(), (bottom.top() - top.top()) / 2, 1);
}

TEST(QuickCheckBox, ShowsThePanelAndEarlierLabelsBehindIt)
{
    FlatPanel flat(RGB(0, 0, 200), 200, 40);
    // Made before the check box, so the label lies behind it in the stacking order.
    auto* label = new TQuickLabel(&flat.panel);
    label->setGeometry(50, 0, 100, 20);
    label->SetTransparent(false);
    label->SetColor(RGB(0, 200, 0));
    auto* box = new TQuickCheckBox(&flat.panel);
    box->setGeometry(40, 0, 150, 17);
    const QImage shot = box->grab().toImage();
    // The grab uses the check box's own coordinates: x = 60 is 100 on the panel, inside the
    // label's 50 to 149, while x = 5 is 45, left of it.
    EXPECT_EQ(shot.pixelColor(60, 10), QColor(0, 200, 0)) << "the label behind";
    EXPECT_EQ(shot.pixelColor(60, 16), QColor(0, 200, 0));
    EXPECT_EQ(shot.pixelColor(5, 16), QColor(0, 0, 200)) << "the panel where no label lies";
}

} // namespace

namespace {

// A control on a group box shows the group box's parent, unless that parent is (part of)
// a scroll box: then the group box itself.
TEST(QuickCheckBox, OnAGroupBoxShowsWhatLiesBehindTheBox)
{
    // Flatten is called directly because this test builds its own panels, so the look must be
    // restored by hand at the end.
    const TKitLook saved = FlatPanel::Flatten();
    struct Case {
        const char* where;
        bool inScrollBox;
        QColor expected;
    };
    const QColor panelColour(0, 0, 200), boxColour(0, 200, 0), scrollColour(200, 0, 0);
    const Case cases[] = {{"on a panel on the viewport", false, panelColour},
                          {"on the scrolled widget", true, boxColour}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TXPScrollBox scroll;
        scroll.resize(300, 200);
        scroll.SetColor(RGB(200, 0, 0));
        QWidget* holder;
        if (c.inScrollBox) {
            holder = new QWidget;
            holder->resize(400, 400);
            scroll.setWidget(holder);
        } else {
            auto* panel = new TQuickPanel(scroll.viewport());
            panel->SetBorderWidth(0);
            panel->SetColor(RGB(0, 0, 200));
            panel->setGeometry(0, 0, 250, 150);
            holder = panel;
        }
        auto* box = new TQuickGroupBox(holder);
        // The group box gets a colour of its own; with the parent's colour the two expected
        // results could not be told apart.
        box->SetUseParentColor(false);
        box->SetColor(RGB(0, 200, 0));
        box->setGeometry(10, 10, 200, 100);
        auto* check = new TQuickCheckBox(box);
        check->setGeometry(20, 40, 150, 17);
        const QImage shot = check->grab().toImage();
        // The point lies right of the check mark, at (130, 58) on the holder: within the group
        // box, and within the panel where there is one.
        EXPECT_EQ(shot.pixelColor(100, 8), c.expected);
        // The scroll box's own red must not show through in either case.
        EXPECT_NE(shot.pixelColor(100, 8), scrollColour);
    }
    KitLook() = saved;
}

} // namespace
