#pragma once

// The plug-in core draws without a toolkit: inside a foreign host there is no Qt of ours, so
// the panel paints through cairo onto plain pixels that the editor window puts on its X11
// window.

#include <memory>

#include "platform/canvas.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vst {

// TCanvas over a bitmap's own pixels.
class CairoCanvas final : public TCanvas {
public:
    explicit CairoCanvas(TBitmap& bitmap);
    ~CairoCanvas() override;
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    void Rectangle(const KRect& r) override;
    void FillRect(const KRect& r) override;
    void FrameRect(const KRect& r) override;
    void Ellipse(const KRect& r) override;
    void RoundRect(const KRect& r, int32_t cornerWidth, int32_t cornerHeight) override;
    void Polygon(std::span<const TPoint> points) override;
    void Polyline(std::span<const TPoint> points) override;
    void TextOut(int32_t x, int32_t y, const std::string& text) override;
    void TextRect(const KRect& r, int32_t x, int32_t y, const std::string& text) override;
    int32_t DrawText(const std::string& text, KRect& r, uint32_t flags) override;
    int32_t TextWidth(const std::string& text) override;
    int32_t TextHeight(const std::string& text) override;
    void Draw(int32_t x, int32_t y, const TBitmap& bitmap) override;
    void StretchDraw(const KRect& r, const TBitmap& bitmap) override;
    TColor GetPixel(int32_t x, int32_t y) override;
    void SetPixel(int32_t x, int32_t y, TColor colour) override;
    void SetClipRect(const KRect& r) override;
    void NoClip() override;
    KRect ClipRect() const override;

protected:
    void DrawLine(TPoint from, TPoint to) override;

private:
    void Fill(double x, double y, double w, double h, TColor colour);
    // In the pen's colour and mode.
    void PenFill(double x, double y, double w, double h);
    void SetColour(TColor colour);
    void ApplyMode(TPenMode mode);
    void ApplyBrush();
    void ApplyPen();
    void ApplyFont();
    void FillAndStroke();
    void TextAt(double x, double top, const std::string& text);
    bool PenVisible() const { return Pen.Style != psClear; }

    TBitmap* bitmap_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    KRect clip_;
    bool clipped_ = false;
};

// Makes TBitmap::Canvas draw with cairo in a process that has no drawing layer of its own.
void InstallCairoCanvas();

} // namespace vst
