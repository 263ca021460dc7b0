/*
 * Holds the button's properties and its hover and pressed flags, from which FaceColor and the
 * paint methods derive the look. Property setters go through Store when a change calls for a
 * repaint, while those for the default flag and the modal result just assign. Qt's events and the
 * KitControl overrides (MouseEnter, MouseLeave, DialogKey) feed the flags and lead to Click. The
 * object is a widget, so its methods belong on the GUI thread.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QtWidgets/QWidget>

#include "platform/canvas.h"
#include "platform/dialog_types.h"
#include "widgets/drawing.h"
#include "widgets/ui/kit_control.h"

class QShortcut;

// A focusable flat button: a state-coloured face (plain or gradient), a two-colour border
// and either its caption or one image of a picture strip (normal, hover, pressed).
// Default buttons click on Enter, Cancel buttons on Escape; a click hands ModalResult to
// the form before OnClick runs.
class TXPSpeedButton : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TXPSpeedButton(QWidget* parent = nullptr);

    // Setters store and repaint.
    const TBitmap& Picture() const { return picture_; }
    void SetPicture(const TBitmap& picture);
    bool PictureTransparent() const { return pictureTransparent_; }
    void SetPictureTransparent(bool on) { Store(pictureTransparent_, on); }
    // Kept for its callers: the image strip's layout, set from code.
    int32_t NumImages() const { return numImages_; }
    // Three images are chosen by state; with another count the first one is drawn, and a count
    // below 1 is drawn as 1.
    void SetNumImages(int32_t count) { Store(numImages_, count); }
    bool ImagesVert() const { return imagesVert_; }
    void SetImagesVert(bool on) { Store(imagesVert_, on); }
    TColor ColorMouseOver() const { return colorMouseOver_; }
    void SetColorMouseOver(TColor c) { Store(colorMouseOver_, c); }
    TColor ColorMouseOut() const { return colorMouseOut_; }
    void SetColorMouseOut(TColor c) { Store(colorMouseOut_, c); }
    TColor ColorMouseDown() const { return colorMouseDown_; }
    void SetColorMouseDown(TColor c) { Store(colorMouseDown_, c); }
    bool FadeColorProp() const { return fadeColorProp_; }
    // On, the face is derived from Color by scaling; off, it comes from ColorMouseOver,
    // ColorMouseOut and ColorMouseDown, and Color has no part in it.
    void SetFadeColorProp(bool on) { Store(fadeColorProp_, on); }
    bool FontResize() const { return fontResize_; }
    void SetFontResize(bool on) { Store(fontResize_, on); }
    TFillDirection GradientStyle() const { return gradientStyle_; }
    // Has no visible effect while PlainDrawing is set, as the face is then filled evenly.
    void SetGradientStyle(TFillDirection style) { Store(gradientStyle_, style); }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool on) { Store(cancel_, on); }
    bool Default() const { return default_; }
    // No repaint: painting does not depend on this flag, which is read when Enter is pressed.
    void SetDefault(bool on) { default_ = on; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    TColor BorderLight() const { return borderLight_; }
    void SetBorderLight(TColor c) { Store(borderLight_, c); }
    TColor BorderDark() const { return borderDark_; }
    void SetBorderDark(TColor c) { Store(borderDark_, c); }
    // Kept for its callers: reads back the solid border switch.
    bool BorderSolid() const { return borderSolid_; }
    void SetBorderSolid(bool on) { Store(borderSolid_, on); }
    TColor Color() const { return color_; }
    void SetColor(TColor c) { Store(color_, c); }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);

    bool Hover() const { return hover_; }
    bool Pressed() const { return pressed_; }

    // The face colour of the present state.
    TColor FaceColor() const;
    // Hands ModalResult to the form, then runs OnClick.
    void Click();

    // May be empty. It runs as the last step of a click and may delete the button.
    std::function<void(TXPSpeedButton& sender)> OnClick;

    void MouseEnter() override;
    void MouseLeave() override;
    // Returns true when the key made a click, false when the caller should handle it further;
    // Shift, Ctrl or Alt held gives false.
    bool DialogKey(int32_t vk, Qt::KeyboardModifiers modifiers) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Asks for a repaint even if the value is the same; Qt merges several updates into one paint.
    // Both arguments must have the same type T, as it is deduced from each.
    template <typename T> void Store(T& field, T value)
    {
        field = value;
        update();
    }
    void PaintBackground(TCanvas& canvas, int32_t w, int32_t h);
    void PaintPicture(TCanvas& canvas, int32_t w, int32_t h);
    void DrawCaption(TCanvas& canvas, int32_t w, int32_t h);

    TBitmap picture_;
    bool pictureTransparent_ = true;
    int32_t numImages_ = 3;
    bool imagesVert_ = true;
    // These three colours count only while fadeColorProp_ is off.
    TColor colorMouseOver_ = RGB(245, 245, 245);
    TColor colorMouseOut_ = RGB(235, 235, 235);
    TColor colorMouseDown_ = RGB(100, 100, 100);
    bool fadeColorProp_ = true;
    bool fontResize_ = false;
    TFillDirection gradientStyle_ = fdUp;
    bool cancel_ = false;
    bool default_ = false;
    TModalResult modalResult_ = mrNone;
    TColor borderLight_ = clBtnHighlight;
    TColor borderDark_ = clBtnShadow;
    bool borderSolid_ = false;
    // Base of the faded face: times 0.8 pressed, 1.2 hovered, 1.0 otherwise.
    TColor color_ = clBtnFace;
    std::string caption_;
    FontSpec font_;
    bool hover_ = false;
    // Set by a mouse press and handed to kit::EndPress on release, which decides whether a click
    // follows.
    bool pressed_ = false;
    // The shortcut made for the caption, null until SetCaption first runs.
    QShortcut* mnemonic_ = nullptr;
};
