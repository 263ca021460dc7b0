#pragma once

// A canvas for headless designer tests: fixed text metrics (6 px a character, 12 px high) and
// a record of the lines, texts and ellipses drawn, with the pen or font colour of each.

#include <string>
#include <vector>

#include "platform/canvas.h"
#include "structure/design_canvas.h"
#include "structure/designer_look.h"

namespace sct_test {

class RecordingCanvas final : public TCanvas {
public:
    struct Line {
        TPoint From, To;
        TColor Colour;
        int32_t Width;
    };
    struct Text {
        int32_t X, Y;
        std::string Value;
        TColor Colour;
    };
    struct Shape {
        KRect Rect;
        TColor Colour;
    };

    void Rectangle(const KRect& r) override { Fills.push_back({r, Brush.Color}); }
    void FillRect(const KRect& r) override { Fills.push_back({r, Brush.Color}); }
    void FrameRect(const KRect&) override {}
    void Ellipse(const KRect& r) override { Ellipses.push_back({r, Pen.Color}); }
    void RoundRect(const KRect&, int32_t, int32_t) override {}
    void Polygon(std::span<const TPoint>) override {}
    void Polyline(std::span<const TPoint>) override {}
    void TextOut(int32_t x, int32_t y, const std::string& t) override { Texts.push_back({x, y, t, Font.Color}); }
    void TextRect(const KRect&, int32_t x, int32_t y, const std::string& t) override { TextOut(x, y, t); }
    int32_t DrawText(const std::string&, KRect&, uint32_t) override { return 12; }
    int32_t TextWidth(const std::string& t) override { return int32_t(t.size()) * 6; }
    int32_t TextHeight(const std::string&) override { return 12; }
    void Draw(int32_t, int32_t, const TBitmap&) override {}
    void StretchDraw(const KRect&, const TBitmap&) override {}
    TColor GetPixel(int32_t, int32_t) override { return clBlack; }
    void SetPixel(int32_t, int32_t, TColor) override {}
    void SetClipRect(const KRect&) override {}
    void NoClip() override {}
    KRect ClipRect() const override { return {}; }

    void Clear()
    {
        Lines.clear();
        Texts.clear();
        Ellipses.clear();
        Fills.clear();
    }

    std::vector<Line> Lines;
    std::vector<Text> Texts;
    std::vector<Shape> Ellipses;
    std::vector<Shape> Fills;

protected:
    void DrawLine(TPoint from, TPoint to) override { Lines.push_back({from, to, Pen.Color, Pen.Width}); }
};

// Distinct designer colours, so that each mark names the colour it was drawn in.
inline sct::DesignerLook TestLook()
{
    sct::DesignerLook look;
    for (size_t i = 0; i < look.Colours.size(); ++i)
        look.Colours[i] = TColor(0x010101 * (i + 1));
    look.PortSize = 8;
    return look;
}

// Sizes the boxes and rebuilds the wires as a paint does.
inline void Paint(TSPStructureEditor& Editor, RecordingCanvas& Canvas)
{
    Editor.LookSource = &TestLook;
    Editor.LayoutBoxes(Canvas);
    Editor.CanvasPaint(Canvas, 800, 600);
}

} // namespace sct_test
