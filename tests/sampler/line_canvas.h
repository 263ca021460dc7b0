/*
 * Lets a test run drawing code without a real surface and then inspect Lines and Fills, which grow
 * in call order but do not record how lines and fills were interleaved.
 */
#pragma once

// A canvas that keeps the lines drawn, with the pen's colour and style, and the filled
// rectangles; everything else is dropped.

#include <span>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace tlv_test {

struct LineCanvas : TCanvas {
    // Style and colour are copied when the line is drawn, so later pen changes do not alter lines
    // already kept.
    struct Line {
        TPoint from, to;
        TPenStyle style;
        TColor colour;
    };
    std::vector<Line> Lines;
    std::vector<KRect> Fills;
    void Rectangle(const KRect&) override {}
    // Only the rectangle is kept, not the colour it was filled with.
    void FillRect(const KRect& r) override { Fills.push_back(r); }
    void FrameRect(const KRect&) override {}
    void Ellipse(const KRect&) override {}
    void RoundRect(const KRect&, int32_t, int32_t) override {}
    void Polygon(std::span<const TPoint>) override {}
    void Polyline(std::span<const TPoint>) override {}
    void TextOut(int32_t, int32_t, const std::string&) override {}
    void TextRect(const KRect&, int32_t, int32_t, const std::string&) override {}
    // Text measures zero and the rectangle is left unchanged, so layout that depends on text size
    // collapses here.
    int32_t DrawText(const std::string&, KRect&, uint32_t) override { return 0; }
    int32_t TextWidth(const std::string&) override { return 0; }
    int32_t TextHeight(const std::string&) override { return 0; }
    void Draw(int32_t, int32_t, const TBitmap&) override {}
    void StretchDraw(const KRect&, const TBitmap&) override {}
    TColor GetPixel(int32_t, int32_t) override { return 0; }
    void SetPixel(int32_t, int32_t, TColor) override {}
    void SetClipRect(const KRect&) override {}
    void NoClip() override {}
    KRect ClipRect() const override { return {}; }
    void DrawLine(TPoint from, TPoint to) override { Lines.push_back({from, to, Pen.Style, Pen.Color}); }
};

} // namespace tlv_test
