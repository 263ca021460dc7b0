#pragma once

#include <cstdint>
#include <functional>

#include <QtWidgets/QWidget>

#include "platform/canvas.h"
#include "widgets/drawing.h"
#include "widgets/ui/kit_control.h"

enum TSPBDrawStyleX : uint8_t { dsForward, dsBackward, dsBoth };

// A picture button: an on and an off picture over the parent (or a gradient face), a hover
// border, and an on state that a click can toggle.
class TSpeedButtonX : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TSpeedButtonX(QWidget* parent = nullptr);

    const TBitmap& PictureOn() const { return pictureOn_; }
    void SetPictureOn(const TBitmap& picture);
    // Kept for its callers: the button's pictures and state, read from code.
    const TBitmap& PictureOff() const { return pictureOff_; }
    void SetPictureOff(const TBitmap& picture);
    bool ButtonOn() const { return buttonOn_; }
    // Without HoldOn the button never stays on.
    void SetButtonOn(bool on);
    bool ClickTogglesOn = true;
    bool HoldOn = false;
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on) { Store(transparent_, on); }
    TFillDirection GradientStyle() const { return gradientStyle_; }
    void SetGradientStyle(TFillDirection style) { Store(gradientStyle_, style); }
    TColor GradientColor() const { return gradientColor_; }
    void SetGradientColor(TColor c) { Store(gradientColor_, c); }
    TColor ColorHover() const { return colorHover_; }
    void SetColorHover(TColor c) { Store(colorHover_, c); }
    bool FadedBorder() const { return fadedBorder_; }
    void SetFadedBorder(bool on) { Store(fadedBorder_, on); }
    TColor Color() const { return color_; }
    void SetColor(TColor c) { Store(color_, c); }
    // Stored for form data; nothing draws from them.
    int32_t Speed() const { return speed_; }
    void SetSpeed(int32_t speed);
    // Kept for its callers: the animation rate, set and read from code.
    int32_t FramesPerSecond() const { return framesPerSecond_; }
    void SetFramesPerSecond(int32_t fps);
    int32_t Loop() const { return loop_; }
    void SetLoop(int32_t loop) { loop_ = std::max(loop, 0); }
    TSPBDrawStyleX DrawStyle = dsForward;

    bool Hover() const { return hover_; }
    bool Pressed() const { return pressed_; }
    // OnClick, then the toggle.
    void Click();
    std::function<void(TSpeedButtonX& sender)> OnClick;

    void MouseEnter() override;
    void MouseLeave() override;
    // The border colours now drawn, top-left and bottom-right; clNone when there is none.
    void BorderColours(TColor& topLeft, TColor& bottomRight) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    template <typename T, typename V> void Store(T& field, const V& value)
    {
        field = value;
        RepaintNow();
    }
    void UpdateState();
    void RepaintNow() { repaint(); }
    // Kept see-through: the bottom-left colour is the key.
    void SetPicture(TBitmap& slot, const TBitmap& picture);

    TBitmap pictureOn_, pictureOff_;
    bool buttonOn_ = false;
    bool transparent_ = true;
    TFillDirection gradientStyle_ = fdLNW;
    TColor gradientColor_ = clWhite;
    TColor colorHover_ = clWhite;
    bool fadedBorder_ = true;
    TColor color_ = clBtnFace;
    int32_t speed_ = 400;
    int32_t framesPerSecond_ = 10;
    int32_t loop_ = 0;
    bool hover_ = false;
    bool pressed_ = false;
};
