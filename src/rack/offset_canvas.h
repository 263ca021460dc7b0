/*
 * Adds the offset to coordinates on their way to the target and takes it off those that come back.
 * Pen, brush and font set on this object are copied to the target by Sync() before drawing and
 * measuring, since the target works with its own. Pixel and clip calls do without that copy. The
 * target is held by reference, so it must outlive this object, and it keeps the tools last copied
 * to it.
 */
#pragma once

// A canvas that draws onto another one shifted by an offset, so that a card box paints in its
// own coordinates on the rack area's canvas.

#include "platform/canvas.h"

namespace rack {

class OffsetCanvas final : public TCanvas {
public:
    OffsetCanvas(TCanvas& Target, TPoint Offset) : target_(Target), dx_(Offset.X), dy_(Offset.Y)
    {
        // Starting from the target's tools, a painter that sets only some of them draws with the
        // rest as they were.
        Pen = Target.Pen;
        Brush = Target.Brush;
        Font = Target.Font;
    }

    void Rectangle(const KRect& r) override { Sync().Rectangle(Shift(r)); }
    void FillRect(const KRect& r) override { Sync().FillRect(Shift(r)); }
    void FrameRect(const KRect& r) override { Sync().FrameRect(Shift(r)); }
    void Ellipse(const KRect& r) override { Sync().Ellipse(Shift(r)); }
    void RoundRect(const KRect& r, int32_t w, int32_t h) override { Sync().RoundRect(Shift(r), w, h); }
    void Polygon(std::span<const TPoint> points) override;
    void Polyline(std::span<const TPoint> points) override;
    void TextOut(int32_t x, int32_t y, const std::string& text) override { Sync().TextOut(x + dx_, y + dy_, text); }
    void TextRect(const KRect& r, int32_t x, int32_t y, const std::string& text) override
    {
        Sync().TextRect(Shift(r), x + dx_, y + dy_, text);
    }
    int32_t DrawText(const std::string& text, KRect& r, uint32_t flags) override;
    // Measuring syncs as well, because the result depends on the font set here.
    int32_t TextWidth(const std::string& text) override { return Sync().TextWidth(text); }
    int32_t TextHeight(const std::string& text) override { return Sync().TextHeight(text); }
    void Draw(int32_t x, int32_t y, const TBitmap& bitmap) override { Sync().Draw(x + dx_, y + dy_, bitmap); }
    void StretchDraw(const KRect& r, const TBitmap& bitmap) override { Sync().StretchDraw(Shift(r), bitmap); }
    TColor GetPixel(int32_t x, int32_t y) override { return target_.GetPixel(x + dx_, y + dy_); }
    void SetPixel(int32_t x, int32_t y, TColor colour) override { target_.SetPixel(x + dx_, y + dy_, colour); }
    void SetClipRect(const KRect& r) override { target_.SetClipRect(Shift(r)); }
    void NoClip() override { target_.NoClip(); }
    KRect ClipRect() const override
    {
        const KRect r = target_.ClipRect();
        // The inverse of Shift: with an offset of (10, 20), a target clip at left 30 and top 50
        // reads as 20 and 30.
        return {r.Left - dx_, r.Top - dy_, r.Right - dx_, r.Bottom - dy_};
    }

protected:
    void DrawLine(TPoint from, TPoint to) override
    {
        Sync().MoveTo(from.X + dx_, from.Y + dy_);
        // The tools were synced for MoveTo just before, so the line can go straight to the target.
        target_.LineTo(to.X + dx_, to.Y + dy_);
    }

private:
    TCanvas& Sync()
    {
        target_.Pen = Pen;
        target_.Brush = Brush;
        target_.Font = Font;
        return target_;
    }
    KRect Shift(const KRect& r) const { return {r.Left + dx_, r.Top + dy_, r.Right + dx_, r.Bottom + dy_}; }

    TCanvas& target_;
    int32_t dx_, dy_;
};

} // namespace rack
