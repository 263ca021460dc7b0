#pragma once

#include <memory>

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "platform/canvas.h"

namespace plat::qt {

QColor ToQColor(TColor colour);
TColor FromQColor(const QColor& colour);
QFont ToQFont(const FontSpec& font);

// TCanvas over a QPainter: on a widget in its paint handler, or on a bitmap's pixels.
class QtCanvas final : public TCanvas {
public:
    // Paints with an existing painter (a widget's paint event).
    explicit QtCanvas(QPainter& painter);
    // Paints on the bitmap's own pixels.
    explicit QtCanvas(TBitmap& bitmap);
    ~QtCanvas() override;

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
    void ApplyPen();
    void ApplyBrush();
    void ApplyFont();
    void ApplyMode(TPenMode mode);
    bool PenVisible() const { return Pen.Style != psClear; }

    std::unique_ptr<QImage> image_; // wraps the bitmap's pixels, no copy
    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_;
    TBitmap* bitmap_ = nullptr;
    KRect clip_;
    bool clipped_ = false;
};

// Makes TBitmap::Canvas draw with Qt.
void InstallCanvasFactory();

} // namespace plat::qt
