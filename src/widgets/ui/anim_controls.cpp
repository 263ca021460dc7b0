/*
 * Draws two animated displays, a row of LEDs and a gradient progress bar, on a shared base that
 * repaints by timer. The timer only asks for an update; paintEvent then calls the virtual Paint,
 * where the descendant draws over the base's prepared work bitmap, and copies that bitmap to the
 * widget. Gradients are drawn ahead into images, which are built again when a colour, style or
 * size they depend on changes, so a frame only copies them.
 */
#include "widgets/ui/anim_controls.h"

#include <algorithm>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "foundation/conversions.h"
#include "platform/qt/qt_canvas.h"
#include "widgets/ui/kit_control.h"

namespace {

// Copies the first `columns` columns of src onto dst at the left edge.
void CopyColumns(const TBitmap& src, TBitmap& dst, int32_t columns)
{
    // Cut to both bitmaps, as the column count can exceed the width or be negative after a range
    // change.
    const int32_t w = std::min({columns, src.Width(), dst.Width()});
    const int32_t h = std::min(src.Height(), dst.Height());
    if (w <= 0) return;
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(src.ScanLine(y), w, dst.ScanLine(y));
}

void FillImage(TBitmap& image, int32_t w, int32_t h, TColor brush, int32_t style)
{
    image.SetSize(w, h);
    if (w <= 0 || h <= 0) return;
    image.Canvas().Brush = TBrush{brush, bsSolid};
    FillGradientStyle(image.Canvas(), {0, 0, w, h}, style, clWhite);
}

} // namespace

// ---- TAnimatedControl ----

TAnimatedControl::TAnimatedControl(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background, so each frame has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    work_.SetSize(1, 1);
    connect(&timer_, &QTimer::timeout, this, &TAnimatedControl::Tick);
    timer_.start(frameRate_);
}

void TAnimatedControl::SetFrameRate(int32_t ms)
{
    frameRate_ = std::clamp(ms, kMinFrameRate, kMaxFrameRate);
    timer_.setInterval(frameRate_);
}

void TAnimatedControl::Paint()
{
    if (work_.Width() != width() || work_.Height() != height()) work_.SetSize(width(), height());
    work_.Canvas().Brush = TBrush{brushColor_, bsSolid};
    work_.Canvas().Pen.Color = penColor_;
}

void TAnimatedControl::DrawBorder()
{
    DrawFrame3DCanvas(work_.Canvas(), {0, 0, width(), height()}, borderHighlight_, borderShadow_, borderWidth_);
}

void TAnimatedControl::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0) return;
    Paint();
    QPainter painter(this);
    plat::qt::QtCanvas(painter).Draw(0, 0, work_);
}

void TAnimatedControl::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (kit::IsClickRelease(*this, *event) && OnClick) OnClick(*this);
}

// ---- TSquaresAnim ----

TSquaresAnim::TSquaresAnim(QWidget* parent) : TAnimatedControl(parent)
{
    constexpr TColor kNearBlack = RGB(1, 1, 1);
    constexpr int32_t kSquaresFrameRate = 400;
    SetBrushColor(kNearBlack);
    SetPenColor(kNearBlack);
    SetFrameRate(kSquaresFrameRate);
    BuildLeds();
}

void TSquaresAnim::BuildLeds()
{
    FillImage(ledOn_, ledWidth_, ledHeight_, colorOn_, fdRCMix);
    FillImage(ledOff_, ledWidth_, ledHeight_, colorOff_, fdRCMix);
    constexpr float kHalf = -0.5f;
    ScaleBitmapChannels(ledOff_, kHalf, kHalf, kHalf);
    update();
}

void TSquaresAnim::resizeEvent(QResizeEvent* event)
{
    TAnimatedControl::resizeEvent(event);
    BuildLeds();
}

void TSquaresAnim::Paint()
{
    TAnimatedControl::Paint();
    // The lit LED moves with each paint, not with the timer, so a repaint for another reason moves
    // it too; the first paint of the default five lights index 1.
    if (++index_ >= numLeds_) index_ = 0;
    const int32_t w = width(), h = height();
    TCanvas& c = canvas();
    c.FillRect({0, 0, w, h});
    const int32_t y = h / 2 - ledHeight_ / 2;
    const int32_t total = numLeds_ * ledWidth_ + (numLeds_ - 1) * ledSpace_;
    // Centred: 5 LEDs of 6 with gaps of 2 take 38, so at width 100 the row starts at 50 - 19 = 31.
    int32_t x = w / 2 - total / 2;
    for (int32_t i = 0; i < numLeds_; ++i) {
        c.Draw(x, y, i == index_ ? ledOn_ : ledOff_);
        x += ledWidth_ + ledSpace_;
    }
    DrawBorder();
}

// ---- TAnimProgress ----

TAnimProgress::TAnimProgress(QWidget* parent) : TAnimatedControl(parent)
{
    constexpr int32_t kBarBorder = 2;
    // Each setter here reaches Changed, which builds the bars, so no separate BuildBars call is
    // needed.
    SetBrushColor(clBlack);
    SetPenColor(clTeal);
    SetBorderHighlight(clBlack);
    SetBorderShadow(clBlack);
    SetBorderWidth(kBarBorder);
}

void TAnimProgress::SetMin(int32_t v)
{
    min_ = v;
    update();
}

void TAnimProgress::SetMax(int32_t v)
{
    max_ = v;
    update();
}

void TAnimProgress::SetPosition(int32_t v)
{
    // Should the minimum exceed the maximum, the maximum wins, as it is tested last.
    if (v < min_) v = min_;
    if (v > max_) v = max_;
    position_ = v;
    update();
}

void TAnimProgress::SetGStyleDone(TFillDirection s)
{
    styleDone_ = s;
    BuildBars();
}

void TAnimProgress::SetGStyleUnDone(TFillDirection s)
{
    styleUnDone_ = s;
    BuildBars();
}

int32_t TAnimProgress::DoneWidth() const
{
    if (max_ == min_) return 0;
    // Position 50 in 0..100 at width 200 gives 100 columns; an equal minimum and maximum would
    // divide by zero and has returned 0 above.
    return RoundF(float(position_ - min_) / float(max_ - min_) * float(width()));
}

void TAnimProgress::Changed()
{
    TAnimatedControl::Changed();
    BuildBars();
}

void TAnimProgress::resizeEvent(QResizeEvent* event)
{
    TAnimatedControl::resizeEvent(event);
    BuildBars();
}

void TAnimProgress::BuildBars()
{
    FillImage(done_, width(), height(), PenColor(), styleDone_);
    FillImage(undone_, width(), height(), BrushColor(), styleUnDone_);
    update();
}

void TAnimProgress::Paint()
{
    TAnimatedControl::Paint();
    CopyColumns(undone_, Work(), undone_.Width());
    // The done columns go over the undone image, so both gradients span the full width and are
    // uncovered, not squeezed, as the position moves.
    CopyColumns(done_, Work(), DoneWidth());
    DrawBorder();
}
