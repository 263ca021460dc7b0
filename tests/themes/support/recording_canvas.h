/*
 * A canvas that draws nothing and appends each recorded call to one of three lists, in call order,
 * with the pen, brush or font colour in force at that moment. Filled shapes share one list
 * whatever their outline, and the text methods share another. Polygons, polylines, frames, pixels
 * and bitmaps leave no trace, so tests cannot look for them here.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/canvas.h"

namespace tlv_test {

// Keeps what a control draws: lines with their pens, texts with their colours, fills.
class RecordingCanvas : public TCanvas {
public:
    struct Line {
        TPoint from, to;
        TColor colour;
        int32_t width;
    };
    struct Text {
        int32_t x, y;
        std::string text;
        TColor colour;
    };
    struct Fill {
        KRect rect;
        TColor colour;
    };
    std::vector<Line> lines;
    std::vector<Text> texts;
    std::vector<Fill> fills;

    std::vector<std::string> TextsIn(TColor colour) const
    {
        std::vector<std::string> out;
        for (const Text& t : texts)
            if (t.colour == colour) out.push_back(t.text);
        return out;
    }
    bool HasText(const std::string& text) const
    {
        for (const Text& t : texts)
            if (t.text == text) return true;
        return false;
    }

    void Rectangle(const KRect& r) override { FillRect(r); }
    void FillRect(const KRect& r) override { fills.push_back({r, Brush.Color}); }
    // Outlines are dropped, so a frame is not mistaken for a fill.
    void FrameRect(const KRect&) override {}
    void Ellipse(const KRect& r) override { FillRect(r); }
    void RoundRect(const KRect& r, int32_t, int32_t) override { FillRect(r); }
    void Polygon(std::span<const TPoint>) override {}
    void Polyline(std::span<const TPoint>) override {}
    void TextOut(int32_t x, int32_t y, const std::string& text) override { texts.push_back({x, y, text, Font.Color}); }
    void TextRect(const KRect&, int32_t x, int32_t y, const std::string& text) override { TextOut(x, y, text); }
    int32_t DrawText(const std::string& text, KRect& r, uint32_t) override
    {
        // Flags are ignored, so the text is recorded at the rectangle's corner even when centring
        // was requested, and the rectangle is not resized.
        TextOut(r.Left, r.Top, text);
        return 12;
    }
    // Fixed at 6 per byte, so "1000" is 24 wide and layout does not depend on installed fonts.
    int32_t TextWidth(const std::string& text) override { return int32_t(text.size()) * 6; }
    int32_t TextHeight(const std::string&) override { return 12; }
    void Draw(int32_t, int32_t, const TBitmap&) override {}
    void StretchDraw(const KRect&, const TBitmap&) override {}
    TColor GetPixel(int32_t, int32_t) override { return clBlack; }
    void SetPixel(int32_t, int32_t, TColor) override {}
    // The clip is remembered for ClipRect but not applied: drawing outside it is still recorded.
    void SetClipRect(const KRect& r) override { clip_ = r; }
    void NoClip() override { clip_ = {-100000, -100000, 100000, 100000}; }
    KRect ClipRect() const override { return clip_; }

protected:
    void DrawLine(TPoint from, TPoint to) override { lines.push_back({from, to, Pen.Color, Pen.Width}); }

private:
    // Starts with the same wide area that NoClip sets.
    KRect clip_{-100000, -100000, 100000, 100000};
};

} // namespace tlv_test
