/*
 * Holds a bitmap's pixels and ties them to a canvas that is made only when asked for. Canvas()
 * builds it through the installed hook or falls back to one that draws nothing; a change of size
 * or an assignment discards it, because it was made for the old pixels. A reference from Canvas()
 * must therefore not be kept across either. ToPixel and FromPixel convert between the colour order
 * of TColor and that of the stored pixels.
 */
#include "platform/canvas.h"

#include <algorithm>

#include "platform/platform_hooks.h"

namespace {

// What a bitmap draws on when no drawing layer is installed (plug-in core without a GUI).
class NullCanvas final : public TCanvas {
public:
    void Rectangle(const KRect&) override {}
    void FillRect(const KRect&) override {}
    void FrameRect(const KRect&) override {}
    void Ellipse(const KRect&) override {}
    void RoundRect(const KRect&, int32_t, int32_t) override {}
    void Polygon(std::span<const TPoint>) override {}
    void Polyline(std::span<const TPoint>) override {}
    void TextOut(int32_t, int32_t, const std::string&) override {}
    void TextRect(const KRect&, int32_t, int32_t, const std::string&) override {}
    int32_t DrawText(const std::string&, KRect&, uint32_t) override { return 0; }
    int32_t TextWidth(const std::string&) override { return 0; }
    int32_t TextHeight(const std::string&) override { return 0; }
    void Draw(int32_t, int32_t, const TBitmap&) override {}
    void StretchDraw(const KRect&, const TBitmap&) override {}
    TColor GetPixel(int32_t, int32_t) override { return clNone; }
    void SetPixel(int32_t, int32_t, TColor) override {}
    // The clip is remembered although nothing is drawn, so code that reads it back gets what it
    // set.
    void SetClipRect(const KRect& r) override { clip_ = r; }
    void NoClip() override { clip_ = {}; }
    KRect ClipRect() const override { return clip_; }

protected:
    void DrawLine(TPoint, TPoint) override {}

private:
    KRect clip_;
};

} // namespace

void TCanvas::LineTo(int32_t x, int32_t y)
{
    // Each line starts on the pixel the last one left out, so the joints of a chain are drawn
    // once; in xor mode a second pass would erase them.
    DrawLine(penPos_, {x, y});
    penPos_ = {x, y};
}

// The copy starts without a canvas, and the pen, brush and font of the other are not taken over.
TBitmap::TBitmap(const TBitmap& other)
    : Transparent(other.Transparent), width_(other.width_), height_(other.height_), pixels_(other.pixels_)
{
}

TBitmap& TBitmap::operator=(const TBitmap& other)
{
    if (this != &other) {
        canvas_.reset();
        width_ = other.width_;
        height_ = other.height_;
        pixels_ = other.pixels_;
        Transparent = other.Transparent;
    }
    return *this;
}

// canvas_ is declared after pixels_, so it is destroyed first, while the pixels still exist.
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An unchanged size keeps the pixels, the canvas and references to it.
    if (width == width_ && height == height_) return;
    if (canvas_) {
        // The canvas is rebuilt over the new pixels; its pen, brush and font stay.
        saved_ = std::make_unique<SavedState>(SavedState{canvas_->Pen, canvas_->Brush, canvas_->Font});
        canvas_.reset();
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), ToPixel(clWhite));
    // Going from 4x4 to 6x2 keeps 4x2 pixels. Rows are copied one by one because their length
    // differs between the two buffers.
    const int32_t w = std::min(width, width_);
    const int32_t h = std::min(height, height_);
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(pixels_.data() + size_t(y) * size_t(width_), w, pixels.data() + size_t(y) * size_t(width));
    pixels_.swap(pixels);
    width_ = width;
    height_ = height;
}

TColor TBitmap::Pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
    return FromPixel(pixels_[size_t(y) * size_t(width_) + size_t(x)]);
}

void TBitmap::SetPixel(int32_t x, int32_t y, TColor colour)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * size_t(width_) + size_t(x)] = ToPixel(colour);
}

TCanvas& TBitmap::Canvas()
{
    if (!canvas_) {
        if (const auto& create = plat::Hooks().CreateCanvas; create && width_ > 0 && height_ > 0)
            canvas_ = create(*this);
        // Also covers a hook that returns null and an empty bitmap. The fallback stays until the
        // size changes or the bitmap is assigned to, even if a hook is installed meanwhile.
        if (!canvas_) canvas_ = std::make_unique<NullCanvas>();
        if (saved_) {
            canvas_->Pen = saved_->pen;
            canvas_->Brush = saved_->brush;
            canvas_->Font = saved_->font;
            saved_.reset();
        }
    }
    return *canvas_;
}

// Swaps red and blue and sets the top byte: clRed, 0x0000FF, becomes 0xFFFF0000. System colours
// are resolved first, so clWindow reads back as plain white.
uint32_t TBitmap::ToPixel(TColor colour)
{
    const TColor c = ColorToRGB(colour);
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

TColor TBitmap::FromPixel(uint32_t pixel)
{
    return RGB(uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel));
}
