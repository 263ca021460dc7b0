/*
 * Paints a slider from plain colours while QSlider keeps the value and the input handling. A paint
 * draws the full control in layers, surface, border, thumb and then the disabled pattern, so a
 * later layer covers an earlier one. The thumb's place comes from the platform style, which keeps
 * the drawn thumb where the mouse handling expects it.
 */
#include "widgets/ui/themed_track_bar.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSlider>

#include "widgets/ui/kit_paint.h"

TXPTrackbar::TXPTrackbar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    constexpr int32_t kMax = 100, kPosition = 50;
    setRange(0, kMax);
    setValue(kPosition);
    // Qt no longer clears the background first, so paintEvent has to cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

KRect TXPTrackbar::ThumbRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect r = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The right and bottom edges are exclusive: x 40 and width 10 give 40 to 50, where
    // QRect::right would give 49.
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

void TXPTrackbar::sliderChange(SliderChange change)
{
    QSlider::sliderChange(change);
    update();
}

void TXPTrackbar::paintEvent(QPaintEvent*)
{
    kit::PaintThroughWorkImage(*this, [this](QPainter&, TCanvas& canvas) {
        const int32_t w = width(), h = height();
        const TColor surface = ColorToRGB(color_);
        const KRect client{0, 0, w, h};
        if (ShadePercent != 0) {
            // Two halves across the track, shaded towards each other.
            if (orientation() == Qt::Vertical) {
                const int32_t mid = w / 2;
                FillShadeRectHorz(canvas, {0, 0, mid, h}, surface, ShadePercent);
                FillShadeRectHorz(canvas, {mid, 0, w + 1, h}, surface, -ShadePercent);
            } else {
                // With h 21 the halves are 0 to 10 and 10 to 22, the second running one pixel past
                // the edge. The second takes the shade with its sign turned.
                const int32_t mid = h / 2;
                FillShadeRect(canvas, {0, 0, w, mid}, surface, ShadePercent);
                FillShadeRect(canvas, {0, mid, w, h + 1}, surface, -ShadePercent);
            }
        } else {
            canvas.Brush = TBrush{surface, bsSolid};
            canvas.FillRect(client);
        }
        if (borderWidth_ > 0)
            DrawFrame3DCanvas(canvas, client, ColorToRGB(borderLight_), ColorToRGB(borderDark_), borderWidth_);
        surfaceDirty_ = false;

        const KRect thumb = ThumbRect();
        if (!thumb.IsEmpty()) {
            canvas.Brush = TBrush{ColorToRGB(thumbColor_), bsSolid};
            canvas.FillRect(thumb);
            DrawFrame3DCanvas(canvas, thumb, ColorToRGB(thumbBorderLight_), ColorToRGB(thumbBorderDark_), 1);
        }
        if (!isEnabled()) {
            canvas.Brush = TBrush{clBlack, bsSolid};
            // Columns 0, 2, 4 and so on, drawn last so that they cross the thumb and border too.
            for (int32_t x = 0; x < w; x += 2)
                canvas.FillRect({x, 0, x + 1, h});
        }
    });
}
