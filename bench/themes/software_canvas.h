/*
 * Draws straight into the pixels of a caller's bitmap, with shapes reduced to filled rectangles
 * and the remaining drawing calls left empty. Fills and bitmap copies first cut their rectangle to
 * the target through Clip, then work row by row on scan lines. MakeSoftwareCanvas is the factory
 * that benchmarks install as the platform's canvas hook.
 */
#pragma once

// A minimal software canvas for benchmarks: fills and bitmap copies only, no text or lines,
// so the numbers show the theme code's own cost rather than a GUI library's.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/canvas.h"

namespace bench_themes {

class SoftwareCanvas : public TCanvas {
public:
    // Keeps a reference, so the bitmap must outlive the canvas.
    explicit SoftwareCanvas(TBitmap& target) : target_(target) {}

    void Rectangle(const KRect& r) override { FillRect(r); }
    void FillRect(const KRect& r) override
    {
        const uint32_t pixel = TBitmap::ToPixel(Brush.Color);
        // A rectangle wholly to the right comes back with Left past Right: 250 to 300 on a
        // 200-wide target gives 250 to 200, hence the test before filling.
        const KRect c = Clip(r);
        if (c.Left >= c.Right) return; // clipped away entirely
        for (int32_t y = c.Top; y < c.Bottom; ++y)
            std::fill(target_.ScanLine(y) + c.Left, target_.ScanLine(y) + c.Right, pixel);
    }
    void FrameRect(const KRect&) override {}
    void Ellipse(const KRect& r) override { FillRect(r); }
    void RoundRect(const KRect& r, int32_t, int32_t) override { FillRect(r); }
    void Polygon(std::span<const TPoint>) override {}
    void Polyline(std::span<const TPoint>) override {}
    void TextOut(int32_t, int32_t, const std::string&) override {}
    void TextRect(const KRect&, int32_t, int32_t, const std::string&) override {}
    int32_t DrawText(const std::string&, KRect&, uint32_t) override { return 0; }
    // Fixed metrics stand in for a font, so layout code still gets plausible sizes: 6 pixels a
    // byte, 24 for a four-letter word.
    int32_t TextWidth(const std::string& text) override { return int32_t(text.size()) * 6; }
    int32_t TextHeight(const std::string&) override { return 12; }
    void Draw(int32_t x, int32_t y, const TBitmap& bitmap) override
    {
        const KRect c = Clip(Bounds(x, y, bitmap.Width(), bitmap.Height()));
        const uint32_t key = bitmap.Transparent ? TBitmap::ToPixel(bitmap.TransparentColor()) : 0;
        for (int32_t ty = c.Top; ty < c.Bottom; ++ty) {
            // Skips the source pixels cut off at the left and top: at x = -5 the copy begins with
            // source column 5 at target column 0.
            const uint32_t* in = bitmap.ScanLine(ty - y) + (c.Left - x);
            uint32_t* out = target_.ScanLine(ty) + c.Left;
            if (!bitmap.Transparent) {
                std::memcpy(out, in, size_t(c.Width()) * 4);
                continue;
            }
            // Pixels equal to the key colour are left out, so the target shows through there.
            for (int32_t i = 0; i < c.Width(); ++i)
                if (in[i] != key) out[i] = in[i];
        }
    }
    // Copies at the bitmap's own size; only the corner of r is used.
    void StretchDraw(const KRect& r, const TBitmap& bitmap) override { Draw(r.Left, r.Top, bitmap); }
    TColor GetPixel(int32_t x, int32_t y) override { return target_.Pixel(x, y); }
    void SetPixel(int32_t x, int32_t y, TColor colour) override { target_.SetPixel(x, y, colour); }
    void SetClipRect(const KRect&) override {}
    void NoClip() override {}
    // Clip calls are ignored, so the clip area is the whole target at all times.
    KRect ClipRect() const override { return {0, 0, target_.Width(), target_.Height()}; }

protected:
    void DrawLine(TPoint, TPoint) override {}

private:
    KRect Clip(const KRect& r) const
    {
        return {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, target_.Width()),
                std::min(r.Bottom, target_.Height())};
    }
    TBitmap& target_;
};

inline std::unique_ptr<TCanvas> MakeSoftwareCanvas(TBitmap& bitmap) { return std::make_unique<SoftwareCanvas>(bitmap); }

} // namespace bench_themes
