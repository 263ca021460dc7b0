#pragma once

#include <cstdint>

#include <QtWidgets/QSlider>

#include "platform/canvas.h"
#include "widgets/drawing.h"

// A slider that keeps the platform's range, keys, mouse handling and change signal but
// paints itself: a flat or shaded surface in Color with a 3-D border of BorderWidth
// lines, and a flat thumb with a one-line border. Disabled, every even pixel column is black.
class TXPTrackbar : public QSlider {
    Q_OBJECT
public:
    explicit TXPTrackbar(QWidget* parent = nullptr);

    int32_t BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int32_t width) { StoreSurface(borderWidth_, width); }
    TColor Color() const { return color_; }
    void SetColor(TColor c) { StoreSurface(color_, c); }
    TColor BorderLight() const { return borderLight_; }
    void SetBorderLight(TColor c) { StoreSurface(borderLight_, c); }
    TColor BorderDark() const { return borderDark_; }
    void SetBorderDark(TColor c) { StoreSurface(borderDark_, c); }
    TColor ThumbColor() const { return thumbColor_; }
    void SetThumbColor(TColor c) { StoreThumb(thumbColor_, c); }
    TColor ThumbBorderLight() const { return thumbBorderLight_; }
    void SetThumbBorderLight(TColor c) { StoreThumb(thumbBorderLight_, c); }
    TColor ThumbBorderDark() const { return thumbBorderDark_; }
    void SetThumbBorderDark(TColor c) { StoreThumb(thumbBorderDark_, c); }
    // Stored for the form data; painting does not use them.
    TColor GradientColor() const { return gradientColor_; }
    void SetGradientColor(TColor c) { StoreSurface(gradientColor_, c); }
    TFillDirection SurfaceGradientStyle() const { return surfaceGradientStyle_; }
    void SetSurfaceGradientStyle(TFillDirection s) { StoreSurface(surfaceGradientStyle_, s); }
    TFillDirection ThumbGradientStyle() const { return thumbGradientStyle_; }
    void SetThumbGradientStyle(TFillDirection s) { StoreThumb(thumbGradientStyle_, s); }
    const TBitmap& ThumbPictureOn() const { return thumbPictureOn_; }
    void SetThumbPictureOn(const TBitmap& b) { StoreThumb(thumbPictureOn_, b); }
    const TBitmap& ThumbPictureOff() const { return thumbPictureOff_; }
    void SetThumbPictureOff(const TBitmap& b) { StoreThumb(thumbPictureOff_, b); }
    const TBitmap& ThumbPictureDown() const { return thumbPictureDown_; }
    void SetThumbPictureDown(const TBitmap& b) { StoreThumb(thumbPictureDown_, b); }

    // Surface shade in percent: the surface is darkest (or lightest) along the middle of
    // the track. Set by descendants from the kit look.
    int32_t ShadePercent = 0;

    // The thumb as the platform places it.
    KRect ThumbRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    template <typename T, typename V> void StoreSurface(T& field, const V& value)
    {
        field = value;
        surfaceDirty_ = true;
        update();
    }
    template <typename T, typename V> void StoreThumb(T& field, const V& value)
    {
        field = value;
        update();
    }

    int32_t borderWidth_ = 1;
    TColor color_ = RGB(128, 128, 128);
    TColor borderLight_ = clWhite;
    TColor borderDark_ = clBlack;
    TColor thumbColor_ = RGB(192, 192, 192);
    TColor thumbBorderLight_ = clWhite;
    TColor thumbBorderDark_ = clBlack;
    TColor gradientColor_ = 0;
    TFillDirection surfaceGradientStyle_ = fdUp;
    TFillDirection thumbGradientStyle_ = fdUp;
    TBitmap thumbPictureOn_, thumbPictureOff_, thumbPictureDown_;
    bool surfaceDirty_ = true;
};
