#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/colour.h"
#include "platform/geometry.h"

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// How the pen combines with what is there: copy, invert the target, or xor with it.
enum TPenMode : uint8_t { pmCopy, pmNot, pmXor, pmNotXor };
enum TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// Font style bits as drawing code uses them.
enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TPen {
    TColor Color = clBlack;
    int32_t Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// A font by name, size in points, style bits and colour.
struct FontSpec {
    std::string Name = "Arial";
    int32_t Size = 8;
    uint8_t Style = 0;
    TColor Color = clWindowText;
    uint8_t Charset = 1; // default character set; no effect on drawing here
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};
using TFont = FontSpec;

// Text layout flags of DrawText.
enum : uint32_t {
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
};

class TBitmap;

// Drawing surface with the pen, brush and font state of the drawing code. Coordinates are
// pixels; rectangles exclude their right and bottom edges, and a line leaves out its end
// point. Implemented over QPainter by the GUI layer; bitmaps draw through the installed
// canvas factory.
class TCanvas {
public:
    virtual ~TCanvas() = default;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    void MoveTo(int32_t x, int32_t y) { penPos_ = {x, y}; }
    void LineTo(int32_t x, int32_t y);
    // Test seam: where the pen stands, for the canvas tests.
    TPoint PenPos() const { return penPos_; }

    // Outline with the pen, inside with the brush.
    virtual void Rectangle(const KRect& r) = 0;
    void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) { Rectangle(KRect{l, t, r, b}); }
    // Brush only.
    virtual void FillRect(const KRect& r) = 0;
    // One-pixel frame in the brush colour.
    virtual void FrameRect(const KRect& r) = 0;
    virtual void Ellipse(const KRect& r) = 0;
    void Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) { Ellipse(KRect{l, t, r, b}); }
    virtual void RoundRect(const KRect& r, int32_t cornerWidth, int32_t cornerHeight) = 0;
    virtual void Polygon(std::span<const TPoint> points) = 0;
    // Pen only; leaves out the last point as LineTo does.
    virtual void Polyline(std::span<const TPoint> points) = 0;

    // Text at (x, y), top-left; a solid brush paints the text's background.
    virtual void TextOut(int32_t x, int32_t y, const std::string& text) = 0;
    // Text at (x, y) clipped to r; a solid brush fills r first.
    virtual void TextRect(const KRect& r, int32_t x, int32_t y, const std::string& text) = 0;
    // Text laid out in r by DT_ flags; with DT_CALCRECT only measures, widening or
    // heightening r to the text. Returns the text height.
    virtual int32_t DrawText(const std::string& text, KRect& r, uint32_t flags) = 0;
    virtual int32_t TextWidth(const std::string& text) = 0;
    virtual int32_t TextHeight(const std::string& text) = 0;

    virtual void Draw(int32_t x, int32_t y, const TBitmap& bitmap) = 0;
    virtual void StretchDraw(const KRect& r, const TBitmap& bitmap) = 0;

    virtual TColor GetPixel(int32_t x, int32_t y) = 0;
    virtual void SetPixel(int32_t x, int32_t y, TColor colour) = 0;

    // Drawing is limited to the clip rectangle; NoClip draws everywhere again.
    virtual void SetClipRect(const KRect& r) = 0;
    virtual void NoClip() = 0;
    virtual KRect ClipRect() const = 0;

protected:
    // The line from the pen position to (x, y), end pixel excluded; the pen moves there.
    virtual void DrawLine(TPoint from, TPoint to) = 0;

private:
    TPoint penPos_;
};

// A work bitmap: 32-bit pixels held by the bitmap itself (0xFFRRGGBB in memory, row by row,
// top row first), drawn through a canvas from the installed factory.
class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int32_t width, int32_t height) { SetSize(width, height); }
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    ~TBitmap();

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Keeps the pixels that still fit; new pixels are white.
    void SetSize(int32_t width, int32_t height);

    uint32_t* ScanLine(int32_t y) { return pixels_.data() + size_t(y) * size_t(width_); }
    const uint32_t* ScanLine(int32_t y) const { return pixels_.data() + size_t(y) * size_t(width_); }
    // Pixel colour as TColor; outside the bitmap gives clNone.
    TColor Pixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor colour);

    // The canvas on this bitmap; recreated after SetSize. Never null: without a factory
    // the canvas draws nothing.
    TCanvas& Canvas();

    // Bottom-left pixel colour: the transparent colour of a transparent bitmap.
    bool Transparent = false;
    TColor TransparentColor() const { return Pixel(0, height_ - 1); }

    static uint32_t ToPixel(TColor colour);
    static TColor FromPixel(uint32_t pixel);

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
    std::unique_ptr<TCanvas> canvas_;
    struct SavedState {
        TPen pen;
        TBrush brush;
        TFont font;
    };
    std::unique_ptr<SavedState> saved_;
};
