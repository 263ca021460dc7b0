#pragma once

#include <functional>
#include <string>

#include <QtWidgets/QWidget>

#include "platform/canvas.h"
#include "platform/dialog_types.h"
#include "widgets/kit_enums.h"
#include "widgets/kit_look.h"
#include "widgets/ui/kit_control.h"

class QLayout;
class QShortcut;

namespace kit {

// What the two kit button classes share: colours, fonts, hover and pressed state and the
// painting of face, border and caption.
class QuickButtonBase : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit QuickButtonBase(QWidget* parent);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TColor Color() const { return color_; }
    void SetColor(TColor c) { Store(color_, c); }
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);
    const FontSpec& FontHover() const { return fontHover_; }
    void SetFontHover(const FontSpec& font);
    TColor ColorHover() const { return colorHover_; }
    void SetColorHover(TColor c) { Store(colorHover_, c); }
    TColor BorderTopLeftColor() const { return borderTopLeft_; }
    void SetBorderTopLeftColor(TColor c) { Store(borderTopLeft_, c); }
    TColor BorderBottomRightColor() const { return borderBottomRight_; }
    void SetBorderBottomRightColor(TColor c) { Store(borderBottomRight_, c); }
    int32_t BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int32_t w) { Store(borderWidth_, w); }
    // Kept for its callers: the border drawn the other way round.
    bool BorderReverse() const { return borderReverse_; }
    void SetBorderReverse(bool on) { Store(borderReverse_, on); }
    bool Flat() const { return flat_; }
    void SetFlat(bool on) { Store(flat_, on); }

    bool Hovered() const { return hovered_; }
    bool Pressed() const { return pressed_; }
    // Hovered and not pressed, or flat; never when disabled.
    bool Lit() const;

    std::function<void(QuickButtonBase& sender)> OnClick;
    virtual void Click();

    void MouseEnter() override;
    void MouseLeave() override;
    // Layouts keep the size the button was given (or sized itself to).
    QSize sizeHint() const override { return size(); }

protected:
    template <typename T, typename V> void Store(T& field, const V& value)
    {
        field = value;
        update();
    }
    // Takes one button group of the kit look (borders, colours, fonts, shades).
    void TakeLook(const TButtonLook& look, TOverrideForce force);
    virtual void TextChanged() {}
    virtual void FontChanged() {}
    // The caption's rectangle before drawing; the popup chooser moves it to the left.
    virtual KRect CaptionRect(TCanvas& canvas, const KRect& client);
    // True: a focus rectangle goes round the caption line.
    virtual bool ShowsFocus() const { return false; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

    int32_t shade_ = 0;
    int32_t hoverShade_ = 0;

private:
    std::string caption_;
    TColor color_ = clBtnFace;
    FontSpec font_;
    FontSpec fontHover_;
    TColor colorHover_ = clBtnFace;
    TColor borderTopLeft_ = clBtnHighlight;
    TColor borderBottomRight_ = clBtnShadow;
    int32_t borderWidth_ = 1;
    bool borderReverse_ = false;
    bool flat_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
};

} // namespace kit

// The kit's light button: hover and pressed looks, a flat (selected) look, optional sizing
// to its caption and five colour themes. It takes no focus.
class TQuickButton : public kit::QuickButtonBase {
    Q_OBJECT
public:
    explicit TQuickButton(QWidget* parent = nullptr);
    ~TQuickButton() override;

    // Kept for its callers: which kit look parts the button keeps as its own.
    TOverrideForce OverrideForce() const { return overrideForce_; }
    void SetOverrideForce(TOverrideForce f);
    TQBTheme QBTheme() const { return theme_; }
    void SetQBTheme(TQBTheme t);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // Optional listener: a double click with no handler counts as a second click.
    std::function<void(TQuickButton& sender)> OnDblClick;

    void ApplyDefaults() override;
    virtual void AdjustSize();

protected:
    void TextChanged() override { AdjustSize(); }
    void FontChanged() override { AdjustSize(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TOverrideForce overrideForce_ = ovNone;
    TQBTheme theme_ = qbtDefault;
    bool autoSize_ = false;
};

class TQuickToolButton : public TQuickButton {
    Q_OBJECT
public:
    explicit TQuickToolButton(QWidget* parent = nullptr);
};

class TQuickToolBarButton : public TQuickButton {
    Q_OBJECT
public:
    explicit TQuickToolBarButton(QWidget* parent = nullptr);
};

// The kit's focusable button: answers Enter while focused, Escape when Cancel and its
// accelerator, and hands ModalResult to its form before OnClick runs.
class TQuickButtonX : public kit::QuickButtonBase {
    Q_OBJECT
public:
    explicit TQuickButtonX(QWidget* parent = nullptr);
    ~TQuickButtonX() override;

    bool Cancel() const { return cancel_; }
    void SetCancel(bool on) { cancel_ = on; }
    // Stored only: Enter clicks the focused button.
    bool Default() const { return default_; }
    void SetDefault(bool on) { default_ = on; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r) { modalResult_ = r; }

    void ApplyDefaults() override;
    void Click() override;
    bool DialogKey(int32_t vk, Qt::KeyboardModifiers modifiers) override;

protected:
    void TextChanged() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool ShowsFocus() const override { return hasFocus(); }

private:
    bool cancel_ = false;
    bool default_ = false;
    TModalResult modalResult_ = mrNone;
    QShortcut* mnemonic_ = nullptr;
};

namespace kit {

// A named button with its caption, added to the layout when one is given.
TQuickButton* MakeQuickButton(QWidget* parent, const std::string& name, const std::string& caption,
                              QLayout* layout = nullptr);
// A named TQuickButtonX of a fixed width, as the dialogs place them.
TQuickButtonX* MakeQuickButtonX(QWidget* parent, const char* name, const char* caption, int32_t width);

} // namespace kit
