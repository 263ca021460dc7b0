#pragma once

#include <algorithm>
#include <functional>

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include "platform/canvas.h"
#include "widgets/drawing.h"

// A display control that draws each frame into its own work bitmap and repaints every
// FrameRate milliseconds.
class TAnimatedControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int32_t kMinFrameRate = 10;
    static constexpr int32_t kMaxFrameRate = 10000;

    explicit TAnimatedControl(QWidget* parent = nullptr);

    // Milliseconds between repaints, kept in 10..10000.
    int32_t FrameRate() const { return frameRate_; }
    void SetFrameRate(int32_t ms);
    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor c) { Store(brushColor_, c); }
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor c) { Store(penColor_, c); }
    TColor BorderHighlight() const { return borderHighlight_; }
    void SetBorderHighlight(TColor c) { Store(borderHighlight_, c); }
    TColor BorderShadow() const { return borderShadow_; }
    void SetBorderShadow(TColor c) { Store(borderShadow_, c); }
    int32_t BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int32_t w) { Store(borderWidth_, std::max(w, 0)); }

    // The work bitmap's canvas; valid while painting.
    TCanvas& canvas() { return work_.Canvas(); }
    const TBitmap& WorkBitmap() const { return work_; }

    std::function<void(TAnimatedControl& sender)> OnClick;

    // The timer's call: repaint.
    void Tick() { update(); }

protected:
    virtual void Changed() { update(); }
    // Draws one frame into the work bitmap; descendants call the base first.
    virtual void Paint();
    void DrawBorder();
    TBitmap& Work() { return work_; }

    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    template <typename T> void Store(T& field, T value)
    {
        field = value;
        Changed();
    }

    TBitmap work_;
    QTimer timer_;
    int32_t frameRate_ = 100;
    TColor brushColor_ = clBlack;
    TColor penColor_ = clLime;
    TColor borderHighlight_ = clWhite;
    TColor borderShadow_ = clBlack;
    int32_t borderWidth_ = 0;
};

// A row of LEDs in which the lit one moves on at every repaint: a busy indicator.
class TSquaresAnim : public TAnimatedControl {
    Q_OBJECT
public:
    explicit TSquaresAnim(QWidget* parent = nullptr);

    int32_t LedWidth() const { return ledWidth_; }
    void SetLedWidth(int32_t v) { StoreLed(ledWidth_, v); }
    int32_t LedHeight() const { return ledHeight_; }
    void SetLedHeight(int32_t v) { StoreLed(ledHeight_, v); }
    int32_t LedSpace() const { return ledSpace_; }
    void SetLedSpace(int32_t v) { StoreLed(ledSpace_, v); }
    int32_t NumLeds() const { return numLeds_; }
    void SetNumLeds(int32_t v) { StoreLed(numLeds_, v); }
    TColor ColorOn() const { return colorOn_; }
    void SetColorOn(TColor v) { StoreLed(colorOn_, v); }
    TColor ColorOff() const { return colorOff_; }
    void SetColorOff(TColor v) { StoreLed(colorOff_, v); }

    // Test seam: the LED the last repaint lit.
    int32_t LitIndex() const { return index_; }

protected:
    void Paint() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template <typename T> void StoreLed(T& field, T value)
    {
        field = value;
        BuildLeds();
    }
    void BuildLeds();

    int32_t ledWidth_ = 6;
    int32_t ledHeight_ = 6;
    int32_t ledSpace_ = 2;
    int32_t numLeds_ = 5;
    TColor colorOn_ = RGB(11, 244, 11);
    TColor colorOff_ = RGB(11, 66, 11);
    TBitmap ledOn_;
    TBitmap ledOff_;
    int32_t index_ = 0;
};

// A progress bar whose done and undone parts are gradient images.
class TAnimProgress : public TAnimatedControl {
    Q_OBJECT
public:
    explicit TAnimProgress(QWidget* parent = nullptr);

    // Kept for its callers: the progress bar's range, set from code.
    int32_t Min() const { return min_; }
    void SetMin(int32_t v);
    int32_t Max() const { return max_; }
    void SetMax(int32_t v);
    // Kept in Min..Max when set; a later range change does not move it.
    int32_t Position() const { return position_; }
    void SetPosition(int32_t v);
    TFillDirection GStyleDone() const { return styleDone_; }
    void SetGStyleDone(TFillDirection s);
    TFillDirection GStyleUnDone() const { return styleUnDone_; }
    void SetGStyleUnDone(TFillDirection s);

    // Columns of the done image drawn at this width (may pass the control's edge).
    int32_t DoneWidth() const;

protected:
    void Changed() override;
    void Paint() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildBars();

    int32_t min_ = 0;
    int32_t max_ = 100;
    int32_t position_ = 50;
    TFillDirection styleDone_ = fdVertCenter;
    TFillDirection styleUnDone_ = fdLNW;
    TBitmap done_;
    TBitmap undone_;
};
