/*
 * Checks the theme drawing routines by painting on a small bitmap and reading pixels back. The
 * main test runs a table of DrawCase entries: the helper functions build them, each draw builds
 * its own theme entry, and one loop prepares the canvas, draws, and compares the returned
 * rectangles and the probed pixels. The remaining tests cover how DrawAlignedText shortens text
 * and reports its box, and how DrawPanelCaption keeps a wide title inside its panel.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoding_user_interface.h"
#include "support/theme_test_pictures.h"
#include "themes/theme_drawing.h"

namespace {

// Differs from clBlack, so a probe for it tells untouched canvas from canvas painted black.
constexpr TColor kPaper = RGB(1, 2, 3); // the canvas before drawing
constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0);

// Gives a distinct colour to frames 0 to 51; frame 47 has red 235, while from 52 on the product no
// longer fits a byte and wraps.
TColor FrameColour(int frame) { return RGB(uint8_t(frame * 5), 100, 200); }

// A picture set on a style, drawn opaque.
void SetPicture(TSPThemeControlStyle& style, const TBitmap& picture)
{
    // The transparency goes first because a style's bitmap takes the setting in force at its last
    // change. Set after the picture, it would wait for the next update.
    style.SetPictureTransparent(false);
    style.SetPicture(tlv_test::BmpFile(picture), "picture.bmp");
}

// A 48-frame strip 1440 x 30, each frame one colour.
std::unique_ptr<TSPThemeControl> StripFader(bool slider)
{
    // Created as a Fader, which is what makes the static_cast here and in the callers valid.
    auto entry = TSPThemeControl::Create(TSPThemeItemClass::Fader, nullptr);
    auto& fader = static_cast<TSPThemeFader&>(*entry);
    fader.SetSlider(slider);
    fader.Background.SetFrameCount(48);
    // 1440 / 48 makes frames 30 pixels wide, so x / 30 is the frame a column belongs to.
    SetPicture(fader.Background, tlv_test::PaintedBitmap(1440, 30, [](int x, int) { return FrameColour(x / 30); }));
    return entry;
}

// A plain style of one colour and no border.
void Plain(TSPThemeControlStyle& style, TColor colour)
{
    style.BeginUpdate();
    style.SetTransparent(false);
    style.SetColor(colour);
    style.BorderWidth = 0;
    style.EndUpdate();
}

// A check on the finished canvas: area is half open, so its Right column and Bottom row are not
// looked at.
struct Probe {
    KRect area;
    TColor colour;
    bool any = false; // some pixel of the area has the colour; otherwise every pixel
};

Probe At(int x, int y, TColor colour) { return {Bounds(x, y, 1, 1), colour}; }
// Accepts a hit anywhere in the 3 x 3 square around the point, for lines whose exact pixels depend
// on rounding. Rect takes edges, while Bounds in At takes a width and a height.
Probe Near(int x, int y, TColor colour) { return {Rect(x - 1, y - 1, x + 2, y + 2), colour, true}; }

// What a draw hands back. rect goes in as the case's rectangle and may be changed by the routine;
// thumb is output alone.
struct Outcome {
    KRect rect;
    KRect thumb;
};

// One row of the table. rect_after and thumb are compared just when set, so a case that leaves
// them out makes no claim about them.
struct DrawCase {
    std::string name;
    KRect rect;
    std::function<void(TCanvas&, Outcome&)> draw;
    std::vector<Probe> probes;
    std::optional<KRect> rect_after = {};
    std::optional<KRect> thumb = {};
};

// The lambda outlives this call, so it captures by value. The given rectangle is 190 x 190, but
// the fader shrinks to one 30 x 30 frame at its top left corner, hence the expected Rect(10, 10,
// 40, 40) in the table.
DrawCase FaderCase(std::string name, bool slider, float position, std::vector<Probe> probes,
                   std::optional<KRect> rectAfter, std::optional<KRect> thumb = {})
{
    return {name,
            Rect(10, 10, 200, 200),
            [=](TCanvas& canvas, Outcome& out) {
                const auto entry = StripFader(slider);
                KRect bounds;
                DrawFader(static_cast<const TSPThemeFader&>(*entry), canvas, out.rect, out.thumb, position, "", "",
                          bounds);
            },
            probes,
            rectAfter,
            thumb};
}

// The 200 x 10 rectangle takes the background picture's size, 100 x 20. The 10 pixel thumb then
// has 100 - 10 = 90 pixels of travel, so its left edge is 100 at position 0 and 190 at 1;
// vertically it is centred at 50 + (20 - 10) / 2 = 55. The second probe looks at the opposite end,
// where the background must still show.
DrawCase ThumbCase(float position, int left)
{
    return {"horizontal thumb at " + std::to_string(position),
            Rect(100, 50, 300, 60),
            [=](TCanvas& canvas, Outcome& out) {
                auto entry = TSPThemeControl::Create(TSPThemeItemClass::Fader, nullptr);
                auto& fader = static_cast<TSPThemeFader&>(*entry);
                fader.SetHorizontal(true);
                SetPicture(fader.Background, tlv_test::PaintedBitmap(100, 20, [](int, int) { return kBlue; }));
                SetPicture(fader.Foreground, tlv_test::PaintedBitmap(10, 10, [](int, int) { return kRed; }));
                KRect bounds;
                DrawFader(fader, canvas, out.rect, out.thumb, position, "", "", bounds);
            },
            {At(left + 5, 60, kRed), At(left == 100 ? 195 : 105, 60, kBlue)},
            Rect(100, 50, 200, 70),
            Rect(left, 55, left + 10, 65)};
}

// The centre is 50,50. At 0.5 the pointer stands straight up, through 50,30. At 0 it points down
// and to the left: 40,67 is 10 left and 17 below, about 30 degrees off straight down. The probe at
// 35,75 lies in that same direction and must be bare at 0.5.
DrawCase PointerCase(float position, std::vector<Probe> probes)
{
    return {"knob pointer at " + std::to_string(position), Rect(0, 0, 100, 100),
            [=](TCanvas& canvas, Outcome& out) {
                auto entry = TSPThemeControl::Create(TSPThemeItemClass::Fader, nullptr);
                auto& knob = static_cast<TSPThemeFader&>(*entry);
                knob.SetSlider(false);
                knob.SetLineColor(kRed);
                knob.SetLineWidth(2);
                // The knob's face gets the canvas colour, so a kPaper probe means that no pointer
                // crosses the spot.
                knob.Background.SetColor(kPaper);
                KRect bounds;
                DrawFader(knob, canvas, out.rect, out.thumb, position, "", "", bounds);
            },
            probes};
}

// Paints a Background style alone, without any control routine, after setUp has configured it.
DrawCase StyleCase(std::string name, std::function<void(TSPThemeControlStyle&)> setUp, std::vector<Probe> probes)
{
    return {name, Rect(0, 0, 20, 20),
            [=](TCanvas& canvas, Outcome& out) {
                auto entry = TSPThemeControl::Create(TSPThemeItemClass::Surface, nullptr);
                setUp(entry->Background);
                entry->Background.Paint(canvas, out.rect);
            },
            probes};
}

// Index 0 shows the green Foreground and index 1 the black Background, which is easy to take the
// wrong way round.
DrawCase SwitchCase(int32_t index, TColor expected)
{
    return {"two-state switch index " + std::to_string(index),
            Rect(0, 0, 20, 20),
            [=](TCanvas& canvas, Outcome& out) {
                auto entry = TSPThemeControl::Create(TSPThemeItemClass::Switch, nullptr);
                Plain(entry->Background, clBlack);
                Plain(entry->Foreground, kGreen);
                KRect row, bounds;
                DrawSwitch(*entry, canvas, out.rect, true, row, 2, index, "", {}, bounds);
            },
            {At(10, 10, expected)}};
}

// The level fills from the bottom: at 0.5 rows 20 to 39 of 40 are green and rows 0 to 19 stay
// black. The probes cover the whole area, so a boundary off by one row fails.
DrawCase MeterCase(float level, std::vector<Probe> probes)
{
    return {"meter at " + std::to_string(level), Rect(0, 0, 10, 40),
            [=](TCanvas& canvas, Outcome& out) {
                auto entry = TSPThemeControl::Create(TSPThemeItemClass::VUMeter, nullptr);
                Plain(entry->Background, clBlack);
                Plain(entry->Foreground, kGreen);
                KRect bounds;
                DrawMeter(static_cast<const TSPThemeVUMeter&>(*entry), canvas, out.rect, bounds, "", level);
            },
            probes};
}

TEST(ThemeDrawing, EachRoutinePaintsWhereItShould)
{
    // Stays alive through the loop, because a picture decodes on first use and that happens inside
    // c.draw.
    tlv_test::DecodingUserInterface ui;
    const TColor grey = RGB(0x80, 0x80, 0x80);
    const auto quarters = tlv_test::PaintedBitmap(
        20, 20, [](int x, int y) { return y < 10 ? (x < 10 ? kRed : kGreen) : (x < 10 ? kYellow : kBlue); });
    const std::vector<DrawCase> cases = {
        FaderCase("strip frame 0 at 0", false, 0.0f, {At(25, 25, FrameColour(0)), At(45, 25, kPaper)},
                  Rect(10, 10, 40, 40)),
        FaderCase("strip frame 47 at 1", false, 1.0f, {At(25, 25, FrameColour(47))}, Rect(10, 10, 40, 40)),
        FaderCase("strip frame 24 at 0.5", false, 0.5f, {At(25, 25, FrameColour(24))}, Rect(10, 10, 40, 40)),
        FaderCase("strip slider", true, 0.3f, {}, Rect(10, 10, 40, 40), Rect(-1, -1, -1, -1)),
        ThumbCase(0.0f, 100),
        ThumbCase(1.0f, 190),
        PointerCase(0.5f, {Near(50, 30, kRed), At(50, 70, kPaper), At(35, 75, kPaper)}),
        PointerCase(0.0f, {Near(40, 67, kRed), At(50, 30, kPaper)}),
        StyleCase(
            "border shade 10 on $808080",
            [&](TSPThemeControlStyle& s) {
                Plain(s, grey);
                // Must follow Plain, which sets the width to 0. Shade 10 moves 0x80 by 13 either
                // way: 0x8D on the left and top edges, 0x73 on the right and bottom.
                s.BorderWidth = 1;
                s.SetBorderShade(10);
            },
            {At(0, 10, 0x8D8D8D), At(10, 0, 0x8D8D8D), At(19, 10, 0x737373), At(10, 19, 0x737373), At(10, 10, grey)}),
        StyleCase("border width 0", [&](TSPThemeControlStyle& s) { Plain(s, grey); },
                  {At(0, 10, grey), At(19, 19, grey)}),
        StyleCase("transparent style: border only",
                  [&](TSPThemeControlStyle& s) {
                      Plain(s, grey);
                      s.BorderWidth = 1;
                      s.SetBorderHighlight(kRed);
                      // Undoes the opaque setting made by Plain. The fill disappears, so the
                      // middle keeps the canvas colour, but the border is still painted.
                      s.SetTransparent(true);
                  },
                  {At(0, 10, kRed), At(10, 10, kPaper)}),
        {"split mode 1 corners",
         Rect(0, 0, 60, 60),
         [&](TCanvas& canvas, Outcome& out) {
             auto entry = TSPThemeControl::Create(TSPThemeItemClass::Surface, nullptr);
             Plain(entry->Background, grey);
             // Splits the 20 x 20 picture into quarters that go to the matching corners of the 60
             // x 60 area; the middle and the edge centres show the style's own grey.
             entry->Background.SetSplitMode(1);
             SetPicture(entry->Background, quarters);
             entry->Background.Paint(canvas, out.rect);
         },
         {At(5, 5, kRed), At(55, 5, kGreen), At(55, 55, kBlue), At(5, 55, kYellow), At(30, 30, grey), At(30, 5, grey),
          At(5, 30, grey)}},
        SwitchCase(0, kGreen),
        SwitchCase(1, clBlack),
        MeterCase(0.0f, {{Rect(0, 0, 10, 40), clBlack}}),
        MeterCase(0.5f, {{Rect(0, 0, 10, 20), clBlack}, {Rect(0, 20, 10, 40), kGreen}}),
        MeterCase(1.0f, {{Rect(0, 0, 10, 40), kGreen}}),
        {"no theme entry",
         Rect(0, 0, 120, 30),
         [](TCanvas& canvas, Outcome& out) { DrawNoThemeControl(canvas, out.rect); },
         {At(0, 0, clBlack), At(119, 29, clBlack), At(110, 26, clWhite), {Rect(2, 2, 40, 16), clBlack, true}}},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new canvas per case, so no case sees the paint of an earlier one.
        TBitmap target(320, 220);
        target.Canvas().Brush.Color = kPaper;
        target.Canvas().FillRect({0, 0, 320, 220});
        Outcome out{c.rect, {}};
        c.draw(target.Canvas(), out);
        if (c.rect_after) {
            EXPECT_EQ(out.rect, *c.rect_after);
        }
        if (c.thumb) {
            EXPECT_EQ(out.thumb, *c.thumb);
        }
        for (const Probe& p : c.probes) {
            // A whole-area probe reports each wrong pixel by itself; an any probe fails once,
            // after its area has been searched.
            bool anyMatch = false, allMatch = true;
            for (int y = p.area.Top; y < p.area.Bottom; ++y)
                for (int x = p.area.Left; x < p.area.Right; ++x) {
                    const bool match = target.Pixel(x, y) == p.colour;
                    anyMatch |= match;
                    allMatch &= match;
                    if (!p.any && !match)
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << target.Pixel(x, y)
                                      << ", not " << p.colour;
                }
            if (p.any) {
                EXPECT_TRUE(anyMatch) << "no pixel of " << std::hex << p.colour << " near " << std::dec
                                      << p.area.Left + 1 << "," << p.area.Top + 1;
            }
            // After a failed whole-area probe the rest of the case's probes are skipped and the
            // loop goes on with the next case. A failed any probe does not stop them.
            if (!allMatch && !p.any) break;
        }
    }
}

TEST(ThemeDrawing, InsideTextsLoseCharactersFromTheEndButKeepOne)
{
    TBitmap target(200, 50);
    TCanvas& canvas = target.Canvas();
    const int32_t w = canvas.TextWidth("W"), h = canvas.TextHeight("W");
    // The rectangle below is 4 pixels wide, so this makes sure that not even one W fits in it.
    ASSERT_GT(w, 4);

    KRect rect = Rect(10, 10, 14, 40);
    DrawAlignedText(canvas, rect, true, 0, 0, "WWWW");
    EXPECT_EQ(rect, Rect(10, 10, 10 + w, 40)) << "one W kept, placed at the left edge";
    (void)h;

    // Unlike the four letters above, a single one is not kept, and the rectangle comes back
    // unchanged instead of growing to w.
    KRect single = Rect(10, 10, 11, 40);
    DrawAlignedText(canvas, single, true, 0, 0, "W");
    EXPECT_EQ(single, Rect(10, 10, 11, 40)) << "a lone character that does not fit disappears";

    // The text starts at 62, two pixels right of the edge at 60, and ends above the top at 20. The
    // returned rectangle encloses both the original and the text.
    KRect outside = Rect(50, 20, 60, 30);
    DrawAlignedText(canvas, outside, false, 0, 2, "W");
    EXPECT_EQ(outside, Rect(50, 20 - h, 62 + w, 30)) << "right of the rectangle, above it";
}

} // namespace

// A panel title wider than its panel is set smaller so that it stands whole inside the panel.
TEST(ThemeDrawing, APanelTitleWiderThanItsPanelIsSetSmallerNotCut)
{
    tlv_test::DecodingUserInterface ui;
    auto entry = TSPThemeControl::Create(TSPThemeItemClass::Surface, nullptr);
    Plain(entry->Background, clBlack);
    Plain(entry->Foreground, clBlack);
    entry->Foreground.Font.Size = 12;
    const std::string title = "Pitch Release";
    TBitmap target(320, 60);
    TCanvas& canvas = target.Canvas();
    canvas.Font = entry->Foreground.CreateFontHandle();
    // Measured once at the full size 12, before any drawing; both panel widths derive from it, so
    // the test does not depend on the font's metrics.
    const int32_t full = canvas.TextWidth(title);
    struct Case {
        int32_t Width;
        bool Fits;
    } cases[] = {{full + 40, true}, {full * 2 / 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        const KRect panel = Bounds(10, 10, c.Width, 40);
        KRect drawn = panel;
        DrawPanelCaption(*entry, canvas, drawn, title);
        if (!c.Fits) ASSERT_GT(full, c.Width) << "the title at its size is wider than the panel";
        // DrawAlignedText can widen the rectangle it is given when text is too wide, so an
        // unchanged one here shows that the title was made to fit.
        EXPECT_EQ(drawn, panel) << "the title's box stands inside the panel";
    }
}
