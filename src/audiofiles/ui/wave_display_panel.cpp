/*
 * Shows a wave document in a panel, lets the mouse select and move a range in it, and pairs the
 * panel with a status strip of two edit fields. The document holds the selection, the play
 * position and the samples; the panel is one of its views, passes changes to it and repaints when
 * its messages arrive. Zoom, scroll position and size are the panel's own, and the areas, the
 * scale and the selection rectangle are derived from them in that order. Painting shows a cross
 * without a document, a moving curve while recording, and the waveform otherwise. The strip writes
 * typed bounds through the panel and reads them back from there.
 */
#include "audiofiles/ui/wave_display_panel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "audiofiles/record_writer.h"
#include "audiofiles/wave_options.h"
#include "foundation/conversions.h"
#include "foundation/wave_format.h"
#include "platform/qt/qt_canvas.h"
#include "platform/user_interface.h"
#include "widgets/drawing.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/kit_paint.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

// The two frames of the recording picture: a red light, full and dimmed.
const TBitmap& RecordPicture(int frame)
{
    // Builds one frame pixel by pixel. It runs only for the two static pictures below, which are
    // made at the first call and then kept.
    static const auto make = [](TColor light) {
        TBitmap b(32, 32);
        b.Transparent = true;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const int32_t dx = x - 15, dy = y - 15;
                const int32_t d2 = dx * dx + dy * dy;
                // Squared distances avoid a root: up to radius 10 is light, up to 12 is a black
                // rim, the rest is the see-through colour. Ten pixels right of the centre gives
                // 100, still light; eleven gives 121, the rim.
                b.SetPixel(x, y, d2 <= 100 ? light : d2 <= 144 ? clBlack : clFuchsia);
            }
        return b;
    };
    static const TBitmap pictures[2] = {make(clRed), make(clMaroon)};
    // The mask keeps the index at 0 or 1 for any frame number.
    return pictures[frame & 1];
}

// Checked once, when the first panel of the process opens.
void WarnOnLowFreeSpace()
{
    static bool checked = false;
    if (checked) return;
    // Set before the message is shown, so a panel created while it is open does not bring up a
    // second one.
    checked = true;
    std::error_code ec;
    // The error_code form reports a failed lookup in ec instead of throwing; the check then falls
    // back to the relative folder.
    const std::string folder = std::filesystem::current_path(ec).string();
    if (files::LowFreeSpace(ec ? std::string(".") : folder, files::kLowFreeSpaceBytes))
        ShowMessageDialog("There is less than 20 Megabytes of free space on the current drive . Wave editor might be "
                          "unstable.",
                          mtError, mbOK);
}

// Used to put a bevel around an area instead of over it: {10, 10, 20, 20} grown by 2 is {8, 8, 22,
// 22}.
KRect Grown(const KRect& r, int32_t by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

// Sets all four properties together, so that no width, dotted style or drawing mode is carried
// over from an earlier step.
void SetPen(TCanvas& canvas, TColor colour, int32_t width, TPenStyle style)
{
    canvas.Pen.Color = colour;
    canvas.Pen.Width = width;
    canvas.Pen.Style = style;
    canvas.Pen.Mode = pmCopy;
}

void HorzLine(TCanvas& canvas, int32_t left, int32_t right, int32_t y)
{
    canvas.MoveTo(left, y);
    canvas.LineTo(right, y);
}

void VertLine(TCanvas& canvas, int32_t x, int32_t top, int32_t bottom)
{
    canvas.MoveTo(x, top);
    canvas.LineTo(x, bottom);
}

void BevelFrame(TCanvas& canvas, const KRect& r, int32_t bevels)
{
    DrawBevelRect(canvas, r, clBlack, clGray, clWhite, bevels);
}

} // namespace

// ---- TWaveEditorPanel ----

TWaveEditorPanel::TWaveEditorPanel(QWidget* parent) : QWidget(parent)
{
    WarnOnLowFreeSpace();
    // Without tracking, Qt sends moves only while a button is down, and the resize cursor over a
    // selection edge would not appear on hover.
    setMouseTracking(true);
    // Qt no longer clears the background, so painting has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 100);
}

TWaveEditorPanel::~TWaveEditorPanel()
{
    // Takes the panel off the document's views before it is gone. The document is not owned, so it
    // has to outlive the panel or be detached with SetWaveFile(nullptr) first.
    if (waveFile_) waveFile_->RemoveView(*this);
}

void TWaveEditorPanel::SetWaveFile(TWaveFile* document)
{
    // Setting the same document again must not register the panel twice.
    if (document == waveFile_) return;
    if (waveFile_) waveFile_->RemoveView(*this);
    waveFile_ = document;
    if (waveFile_) waveFile_->AddView(*this);
    // Also runs for null, so the panel repaints as empty.
    LayoutChanged();
}

void TWaveEditorPanel::SetPosition(int32_t value)
{
    // Stored as given, with no range check here. The selection rectangle is in pixels relative to
    // this position, so it is recomputed before the repaint.
    position_ = value;
    UpdateSelectionRegion();
    update();
}

void TWaveEditorPanel::SetYOffset(int32_t value)
{
    if (value == yOffset_) return;
    yOffset_ = value;
    update();
}

void TWaveEditorPanel::SetVertGridLines(int32_t value)
{
    if (value == vertGridLines_) return;
    vertGridLines_ = value;
    update();
}

// The bounds live in the document, so all its views show the same selection. Without a document
// both read as 0.
int32_t TWaveEditorPanel::LoopStart() const { return waveFile_ ? int32_t(waveFile_->FSelStart) : 0; }
int32_t TWaveEditorPanel::LoopEnd() const { return waveFile_ ? int32_t(waveFile_->FSelEnd) : 0; }

void TWaveEditorPanel::SetLoopStart(int32_t value)
{
    // Negative values become 0 before the cast, since -1 would turn into 4294967295. The panel
    // does not repaint here; it does so when the document's selection message comes.
    if (waveFile_) waveFile_->SetSelStart(uint32_t(std::max(value, 0)));
}

void TWaveEditorPanel::SetLoopEnd(int32_t value)
{
    if (waveFile_) waveFile_->SetSelEnd(uint32_t(std::max(value, 0)));
}

void TWaveEditorPanel::SetShowPosition(bool value)
{
    if (value == showPosition_) return;
    showPosition_ = value;
    UpdateLayout();
    update();
}

void TWaveEditorPanel::SetShowLevels(bool value)
{
    if (value == showLevels_) return;
    showLevels_ = value;
    UpdateLayout();
}

void TWaveEditorPanel::SetHorzZoom(float value)
{
    if (value == horzZoom_) return;
    // Zoom 1 is the lower limit, so a request for 0.5 is stored as 1.
    horzZoom_ = std::max(value, 1.0f);
    UpdateLayout();
    update();
}

void TWaveEditorPanel::SetVertZoom(float value)
{
    if (value == vertZoom_) return;
    vertZoom_ = std::max(value, 1.0f);
    UpdateLayout();
    update();
}

// The order matters: the scale needs the wave area's width, and the selection rectangle needs both
// the area and the scale.
void TWaveEditorPanel::UpdateLayout()
{
    CalcAreas();
    UpdateScale();
    UpdateSelectionRegion();
}

void TWaveEditorPanel::LayoutChanged()
{
    UpdateLayout();
    update();
}

void TWaveEditorPanel::CalcAreas()
{
    // Without a document the areas keep their last values; painting then uses the widget's size
    // instead.
    if (!waveFile_) return;
    const QFontMetrics m(plat::qt::ToQFont(FontSpec{}));
    // A sample label gives the text size for the strips, measured in the same default font that
    // PaintTo sets on the canvas.
    const QRect text = m.boundingRect(QStringLiteral("1000.00"));
    areas_ = files::CalcAreas(width(), height(), width(), height(), borderWidth_, m.horizontalAdvance("1000.00"),
                              text.height(), showPosition_);
}

void TWaveEditorPanel::UpdateScale()
{
    // No document counts as zero frames.
    scale_ = files::ScaleFor(waveFile_ ? waveFile_->FrameCount() : 0, horzZoom_, areas_.WaveArea.Width());
    if (scale_.FramesInView > 0) UpdateSelectionRegion();
}

int32_t TWaveEditorPanel::SelectionStartX() const
{
    return files::SelectionEdgeX(LoopStart(), position_, scale_, areas_.WaveArea);
}

int32_t TWaveEditorPanel::SelectionEndX() const
{
    return files::SelectionEdgeX(LoopEnd(), position_, scale_, areas_.WaveArea);
}

void TWaveEditorPanel::UpdateSelectionRegion()
{
    // A cached copy for painting. The mouse code asks for the edges again instead of reading it.
    selectionRegion_ = {SelectionStartX(), areas_.WaveArea.Top, SelectionEndX(), areas_.WaveArea.Bottom};
}

int32_t TWaveEditorPanel::PixelToSample(int32_t x) const
{
    if (!waveFile_) return 0;
    return files::PixelToSample(x, position_, scale_, areas_.WaveArea, waveFile_->FrameCount());
}

void TWaveEditorPanel::SetSelection(int64_t a, int64_t b)
{
    if (waveFile_) waveFile_->SetSelection(a, b);
}

void TWaveEditorPanel::DoSetLoop()
{
    if (OnSetLoop) OnSetLoop(*this);
}

// ---- painting ----

void TWaveEditorPanel::paintEvent(QPaintEvent*)
{
    // Painting goes through PaintTo with a canvas as its only target, so the drawing code does not
    // depend on the paint event.
    kit::PaintThroughWorkImage(*this, [this](QPainter&, TCanvas& canvas) { PaintTo(canvas); });
}

void TWaveEditorPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The areas follow the widget's size, so they are renewed here, ahead of the paint that comes
    // after a resize.
    UpdateLayout();
}

void TWaveEditorPanel::PaintTo(TCanvas& canvas)
{
    canvas.Font = FontSpec{};
    canvas.Font.Color = files::WaveOptions().FontColor;
    // Returns early, because everything below reads the document.
    if (!waveFile_) {
        const KRect client{0, 0, width(), height()};
        canvas.FillRect(client);
        SetPen(canvas, clBlack, 1, psSolid);
        canvas.MoveTo(0, 0);
        canvas.LineTo(client.Right, client.Bottom);
        canvas.MoveTo(0, client.Bottom);
        canvas.LineTo(client.Right, 0);
        return;
    }
    if (waveFile_->Recording())
        PaintRecording(canvas);
    else
        PaintWave(canvas);
}

// Writes the level labels into the strip and, where a label asks for it, a line across the wave.
// The line uses the pen the caller has set, and g is the number of pixels per unit of amplitude.
void TWaveEditorPanel::DrawLevelScale(TCanvas& canvas, const KRect& strip, const KRect& lineSpan, int32_t labelOffset,
                                      int32_t zeroY, double g)
{
    const TBrushStyle brush = canvas.Brush.Style;
    // A clear brush lets the text stand on the background without a filled box; the previous style
    // is put back at the end.
    canvas.Brush.Style = bsClear;
    const int32_t x = strip.Left + labelOffset;
    for (const files::LevelLabel& l :
         files::LevelLabels(strip.Top, strip.Bottom, zeroY, canvas.TextHeight("00.00"), g)) {
        canvas.TextOut(x, l.TextY, files::LevelText(l.Value));
        if (l.Line) HorzLine(canvas, lineSpan.Left, lineSpan.Right, l.LineY);
    }
    canvas.Brush.Style = brush;
}

void TWaveEditorPanel::DrawFrameLine(TCanvas& canvas, double frame)
{
    const int32_t x = files::FrameToX(frame, position_, scale_);
    // A frame scrolled out of view gives an x outside this range and is not drawn. The pen's
    // colour is the caller's choice.
    if (x >= 0 && x < areas_.WaveArea.Right) VertLine(canvas, x, areas_.WaveArea.Top, areas_.WaveArea.Bottom);
}

// Paints in layers from back to front: background, fades, bevels, grid and labels, zero lines,
// waveform, markers, captions. The selection comes last because it inverts whatever is already
// there.
void TWaveEditorPanel::PaintWave(TCanvas& canvas)
{
    const TVardisWaveOptions& o = files::WaveOptions();
    const KRect& wa = areas_.WaveArea;
    const KRect& ls = areas_.LevelStrip;
    const KRect& ps = areas_.PositionStrip;
    const int32_t bw = borderWidth_;
    const int32_t h = wa.Height();
    // The vertical shift grows with the zoom: offset 8 at zoom 10 gives 20 pixels. A positive
    // value moves the zero lines down.
    const int32_t yo = RoundF(float(yOffset_) * vertZoom_ * 0.25f);
    const bool stereo = waveFile_->Channels() == 2;

    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = o.BackgroundColor;
    canvas.FillRect({0, 0, width(), height()});

    if (o.AllowFade) {
        canvas.Brush.Color = o.FadeColor;
        if (!stereo) {
            // The two fades run in opposite directions and meet at the shifted middle.
            FillGradientCanvas(canvas, {wa.Left, wa.Top, wa.Right, h / 2 + yo}, 0, 0.3f);
            FillGradientCanvas(canvas, {wa.Left, h / 2 + yo, wa.Right, wa.Bottom}, 1, 0.3f);
        } else {
            int32_t top = wa.Top;
            for (int band = 0; band < 4; ++band) {
                // The last band ends at the area's bottom, so it takes up what the division loses:
                // a height of 202 gives steps of 50, and the remaining 2 pixels fall to band 3.
                const int32_t bottom = band == 3 ? wa.Bottom : (band + 1) * (h / 4) + yo;
                FillGradientCanvas(canvas, {wa.Left, top, wa.Right, bottom}, uint8_t(band % 2), 0.3f);
                top = bottom;
            }
        }
        // The fades used another brush colour; the solid label backgrounds below need this one
        // again.
        canvas.Brush.Color = o.BackgroundColor;
    }

    SetPen(canvas, o.MajorLineColor, 2, psSolid);
    canvas.Font.Color = o.FontColor;
    BevelFrame(canvas, Grown(wa, bw), bw);
    if (showLevels_) BevelFrame(canvas, Grown(ls, bw), bw);
    if (showPosition_) BevelFrame(canvas, Grown(ps, bw), bw);

    if (showPosition_) {
        SetPen(canvas, o.MinorLineColor, 1, psDot);
        const int32_t th = canvas.TextHeight("0");
        for (const files::GridLine& line : files::GridLines(position_, scale_, wa, vertGridLines_)) {
            VertLine(canvas, line.X, wa.Top, wa.Bottom);
            const std::string label = files::GridLabel(line.Value);
            const int32_t left = line.X - canvas.TextWidth(label) / 2;
            // Labels are centred on their line. One that starts at or left of the strip's edge
            // gets a filled background, so it covers what it overlaps there.
            canvas.Brush.Style = left > ps.Left ? bsClear : bsSolid;
            canvas.TextOut(left, ps.Top + (ps.Height() - th) / 2, label);
        }
        canvas.Brush.Style = bsSolid;
    }

    // Pixels per unit of amplitude: at the default zoom (10) full scale reaches each channel's
    // top and bottom, whatever the panel's height; the zoom scales it from there.
    const double g = (stereo ? h / 4.0 : h / 2.0) * vertZoom_ / 10.0;
    // With a height of 200 and zoom 10, g is 100 in mono and 50 for each stereo channel; zoom 20
    // doubles both.
    if (!stereo) {
        const int32_t y0 = wa.Top + h / 2 + yo;
        SetPen(canvas, o.MajorLineColor, 2, psSolid);
        HorzLine(canvas, wa.Left, wa.Right, y0);
        if (showLevels_) {
            SetPen(canvas, o.MinorLineColor, 1, psDot);
            DrawLevelScale(canvas, ls, wa, bw + 4, y0, g);
        }
    } else {
        // The channels' zero lines lie at a quarter and three quarters of the height, with the
        // divider halfway. A height of 200 puts them 50, 150 and 100 below the top, before the
        // shift.
        const int32_t yl = wa.Top + h / 4 + yo, yr = wa.Top + 3 * (h / 4) + yo, ym = wa.Top + h / 2 + yo;
        SetPen(canvas, o.MajorLineColor, 1, psSolid);
        HorzLine(canvas, wa.Left, wa.Right, yl);
        HorzLine(canvas, wa.Left, wa.Right, yr);
        canvas.Pen.Width = 2;
        // The divider runs across the whole panel, strips included, not just the wave area.
        HorzLine(canvas, 1, width() - 1, ym);
        canvas.Pen.Width = 1;
        if (showLevels_) {
            SetPen(canvas, o.MinorLineColor, 1, psDot);
            // Splits the strip at its shifted middle, so each channel's labels stay in their own
            // half.
            const int32_t split = ls.Top + ls.Height() / 2 + yo;
            DrawLevelScale(canvas, {ls.Left, ls.Top, ls.Right, split}, wa, bw + 6, yl, g);
            DrawLevelScale(canvas, {ls.Left, split, ls.Right, ls.Bottom}, wa, bw + 6, yr, g);
        }
    }

    // Positive samples rise, as the level labels read; beyond the drawing's "fit" value the
    // scale stays at its largest.
    SetPen(canvas, o.WaveColor, std::max<int32_t>(waveFile_->WaveWidth(), 1), psSolid);
    // Widened to 64 bits before the addition, so the end of the view cannot overflow near the top
    // of the 32-bit range. The scale is negative because y grows downwards: g of 100 passes -100,
    // while g of 10000 is held at -4999.
    waveFile_->DrawWave(canvas, wa, int64_t(position_) + scale_.FramesInView, position_, std::max(float(-g), -4999.0f),
                        yo, wa);

    canvas.Pen.Color = o.MajorLineColor;
    DrawFrameLine(canvas, waveFile_->PlayPosition());
    const TAudioFileInfo& info = waveFile_->Info();
    // Both conditions guard front(), which is undefined on an empty list. Only the first loop gets
    // marker lines.
    if (info.HasLoops && !info.Loops.empty()) {
        canvas.Pen.Color = o.MarkerLineColor;
        DrawFrameLine(canvas, info.Loops.front().Start);
        DrawFrameLine(canvas, info.Loops.front().End);
    }

    if (stereo) {
        canvas.Font.Color = o.FontColor;
        canvas.Brush.Style = bsClear;
        canvas.TextOut(10, 10, "Left");
        canvas.TextOut(10, wa.Top + h / 2 + yo + 10, "Right");
        canvas.Brush.Style = bsSolid;
    }

    // The selection shows inverted: a raster operation on what is drawn.
    const KRect& r = selectionRegion_;
    // An empty or reversed selection draws nothing. Inverting twice would cancel out, so this must
    // happen once on a freshly painted picture.
    if (r.Right > r.Left && r.Bottom > r.Top) InvertRectArea(canvas, {r.Left, r.Top, r.Right - 1, r.Bottom - 1});
}

void TWaveEditorPanel::PaintRecording(TCanvas& canvas)
{
    const TVardisWaveOptions& o = files::WaveOptions();
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = o.BackgroundColor;
    canvas.FillRect({0, 0, width(), height()});
    canvas.Font.Color = o.FontColor;
    canvas.TextOut(5, 5, "RECORDING");
    // The sample holds tall letters and descenders, so the height covers a full line of text.
    const int32_t h = canvas.TextHeight("gjkWWl");
    if (!showRecordGraphics_) return;
    const int32_t y = 5 + h;
    const int32_t c = y + 18;
    // Read before Advance is called, so the curve starts at the phase as it was before this paint.
    float p = animation_.Phase;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Called once for each paint with graphics shown, so the animation moves with the repaints.
    // The lambda supplies random numbers from 0 up to, but not including, 1.
    const float step = animation_.Advance(waveFile_->Paused(), [&] { return unit(random_); });
    for (int32_t x = 5; x <= 149; ++x) {
        // The curve swings 16 pixels either way around c. As c is y + 18, it stays between y + 2
        // and y + 34.
        canvas.SetPixel(x, c + RoundF(std::sin(p) * 16.0f), o.WaveColor);
        p = files::RecordAnimation::WrapPhase(p + step);
    }
    // The parity of the counter alternates the full and the dimmed light.
    canvas.Draw(138, y + 2, RecordPicture(animation_.AnimationCount % 2 ? 0 : 1));
    // The byte count appears only while there is a writer to ask.
    if (TQVDiskWaveFile* writer = waveFile_->RecordWriter()) {
        canvas.Brush.Style = bsClear;
        canvas.TextOut(5, c + 28, "Port [0] :- " + files::ThousandsText(writer->BytesShown()) + " bytes done");
        canvas.Brush.Style = bsSolid;
    }
}

// ---- mouse ----

void TWaveEditorPanel::ResetDrag()
{
    // Clears the button as well as the drag flags, so later moves count as hovering and a new
    // press is accepted.
    pressedButton_ = TMouseButton::None;
    draggingStart_ = draggingEnd_ = draggingSelection_ = selectionMoved_ = false;
}

void TWaveEditorPanel::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // The first button held wins; presses of others are ignored until it is released.
    if (pressedButton_ != TMouseButton::None) return;
    const QPoint p = event->position().toPoint();
    // Tells a click from a drag when the button is released.
    moved_ = false;
    pressPoint_ = p;
    switch (event->button()) {
    case Qt::LeftButton:
        pressedButton_ = TMouseButton::Left;
        break;
    case Qt::RightButton:
        // Remembered only to match the release; right and middle presses start no drag.
        pressedButton_ = TMouseButton::Right;
        return;
    case Qt::MiddleButton:
        pressedButton_ = TMouseButton::Middle;
        return;
    default:
        return;
    }
    const int32_t startX = SelectionStartX(), endX = SelectionEndX();
    if (p.y() > areas_.WaveArea.Bottom) {
        // A press below the wave area is finished at once: with the button forgotten, the release
        // does not set the position a second time.
        ResetDrag();
        if (waveFile_) waveFile_->SetPlayPosition(FrameAt(p.x()));
    } else if (std::abs(p.x() - startX) <= 1) {
        // One pixel of tolerance on either side. The start is tested first, so it is the edge
        // taken when both lie under the pointer; crossing the end while dragging switches edges.
        draggingStart_ = true;
    } else if (std::abs(p.x() - endX) <= 1) {
        draggingEnd_ = true;
    } else if (files::WaveOptions().DragSelection && startX <= p.x() && p.x() < endX) {
        draggingSelection_ = true;
        // Distances from the pointer to both edges. Edges at 100 and 180 with a press at 130 give
        // 30 and 50; moving to 150 then asks for 120 and 200, the same width.
        grabLeft_ = p.x() - startX;
        grabRight_ = endX - p.x();
        selectionMoved_ = false;
    }
    update();
}

void TWaveEditorPanel::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    // Any move event counts, however small, so the release then acts as the end of a drag.
    moved_ = true;
    const int32_t x = event->position().toPoint().x();
    // Hovering, or a right or middle button held: only the cursor shape changes.
    if (pressedButton_ != TMouseButton::Left) {
        if (std::abs(x - SelectionStartX()) <= 1 || std::abs(x - SelectionEndX()) <= 1)
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
    } else if (waveFile_) {
        const int32_t f = FrameAt(x);
        if (draggingStart_) {
            if (f >= LoopEnd()) {
                // Passing the other edge only swaps roles, and the next move sets that edge. With
                // 190 to 200 selected, a move to 250 switches to the end, and a following move to
                // 260 gives 190 to 260.
                draggingStart_ = false;
                draggingEnd_ = true;
            } else {
                SetLoopStart(f);
            }
        } else if (draggingEnd_) {
            if (f <= LoopStart()) {
                // The same swap in the other direction, so start and end do not cross while an
                // edge is dragged.
                draggingEnd_ = false;
                draggingStart_ = true;
            } else {
                SetLoopEnd(f);
            }
        } else if (draggingSelection_) {
            selectionMoved_ = true;
            SetSelection(FrameAt(x - grabLeft_), FrameAt(x + grabRight_));
        } else {
            // A new selection from the press point to the pointer. Dragging to the left passes the
            // larger frame first.
            SetSelection(FrameAt(pressPoint_.x()), f);
        }
    }
    if (waveFile_) setToolTip(QString::number(FrameAt(x)));
}

void TWaveEditorPanel::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    const bool left = event->button() == Qt::LeftButton;
    // The release of a button pressed while another was held changes nothing.
    if (pressedButton_ != TMouseButton::None && (pressedButton_ == TMouseButton::Left) != left) return;
    draggingStart_ = draggingEnd_ = false;
    if (pressedButton_ == TMouseButton::Left) {
        if (moved_) {
            draggingSelection_ = false;
            // Reported once at the end of the drag, not for each step, while the document already
            // holds the range.
            DoSetLoop();
        } else if (waveFile_) {
            // A click without movement places the play position and leaves the selection alone.
            waveFile_->SetPlayPosition(FrameAt(event->position().toPoint().x()));
        }
    }
    ResetDrag();
    setToolTip({});
}

// ---- document messages ----

void TWaveEditorPanel::DocumentMessage(TWaveFile&, uint32_t message, intptr_t wParam, intptr_t lParam)
{
    // The other half of the panel's setters: they change the document, and the refresh happens
    // here, also for changes made by someone else.
    switch (message) {
    case files::kWaveMsgRepaint:
        update();
        break;
    case kWaveMsgSelectionChanged:
        // The bounds moved but not the scale, so the rectangle is all that needs renewing.
        UpdateSelectionRegion();
        update();
        break;
    case kWaveMsgChanged:
        // The frame count may differ now, so the whole layout is derived again.
        LayoutChanged();
        break;
    case kWaveMsgPosition:
        // Position messages with other parameters are ignored, and the panel is not repainted for
        // them.
        if (wParam == files::kViewMsgWParam && lParam == files::kViewMsgLParam) update();
        break;
    default:
        break;
    }
}

// ---- TWavePanelStatus ----

TWavePanelStatus::TWavePanelStatus(QWidget* parent)
    : QWidget(parent), startEdit_(new TAudioEdit(this)), endEdit_(new TAudioEdit(this)), info_(new QLabel(this))
{
    for (TAudioEdit* e : {startEdit_, endEdit_})
        e->SetAudioEditKind(aekNormal);
    info_->setAttribute(Qt::WA_TranslucentBackground);
    info_->setStyleSheet(QStringLiteral("color: white; background: transparent"));
    info_->setText(QStringLiteral("Unknown"));
    info_->adjustSize();
    startEdit_->OnChange = [this](TAudioEdit& e) {
        // The field holds a floating-point value, which is rounded to a whole frame. UpdateInfo
        // then writes the panel's bounds back, so the field shows what the document holds.
        if (panel_) panel_->SetLoopStart(RoundD(e.Value()));
        UpdateInfo();
    };
    endEdit_->OnChange = [this](TAudioEdit& e) {
        if (panel_) panel_->SetLoopEnd(RoundD(e.Value()));
        UpdateInfo();
    };
    setAttribute(Qt::WA_OpaquePaintEvent);
    ArrangeControls();
}

void TWavePanelStatus::AttachPanel(TWaveEditorPanel* panel)
{
    panel_ = panel;
    if (panel_) panel_->SetStatus(this);
    // The limits come before the values, so the fields already accept the document's range when
    // the bounds are written. Without a document this does nothing, and UpdateInfo then shows the
    // unknown text.
    UpdateRange();
    UpdateInfo();
}

void TWavePanelStatus::UpdateRange()
{
    if (!panel_ || !panel_->WaveFile()) return;
    const double frames = double(panel_->WaveFile()->FrameCount());
    for (TAudioEdit* e : {startEdit_, endEdit_}) {
        e->SetMinValue(0.0);
        // The upper limit is the frame count itself, not the last frame's index, so a bound can
        // stand right after the final sample.
        e->SetMaxValue(frames);
    }
    UpdateInfo();
    ArrangeControls();
}

void TWavePanelStatus::UpdateInfo()
{
    TWaveFile* doc = panel_ ? panel_->WaveFile() : nullptr;
    if (!doc) {
        info_->setText(QStringLiteral("Unknown"));
    } else {
        // Both fields are refreshed from the panel, so a selection made with the mouse replaces
        // what was typed.
        startEdit_->SetValue(panel_->LoopStart());
        endEdit_->SetValue(panel_->LoopEnd());
        const TAudioFileInfo& info = doc->Info();
        info_->setText(QString::fromStdString(WaveFormatText(info.FileFormat) + " : " +
                                              std::to_string(info.FrameCount) +
                                              " smps per chn : " + files::ThousandsText(info.DataBytes) + " bytes"));
    }
    // The label has no layout to size it, so it must fit itself to each new text.
    info_->adjustSize();
}

void TWavePanelStatus::ArrangeControls()
{
    startEdit_->setGeometry(6, 6, 100, startEdit_->height());
    // QRect::right() is the last pixel inside, hence the 1 before the gap of 6. The first field
    // covers 6 to 105, so the second starts at 112 and the label at 218.
    endEdit_->setGeometry(startEdit_->geometry().right() + 1 + 6, 6, 100, endEdit_->height());
    // Centres the label and lifts it by a pixel: a height of 34 with a 16 pixel label gives 8.
    info_->move(endEdit_->geometry().right() + 1 + 6, height() / 2 - info_->height() / 2 - 1);
}

void TWavePanelStatus::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The label's vertical place depends on the strip's height.
    ArrangeControls();
}

void TWavePanelStatus::paintEvent(QPaintEvent*)
{
    kit::PaintThroughWorkImage(*this, [this](QPainter&, TCanvas& canvas) {
        canvas.Brush.Style = bsSolid;
        // The wave's background, so that the white label reads on it.
        canvas.Brush.Color = files::WaveOptions().BackgroundColor;
        // Fills the whole strip, which the opaque paint attribute requires, before the bevel goes
        // on top.
        canvas.FillRect({0, 0, width(), height()});
        BevelFrame(canvas, {0, 0, width(), height()}, 2);
    });
}
