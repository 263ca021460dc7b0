#pragma once

#include <functional>
#include <string>

#include <QtWidgets/QWidget>

#include "platform/canvas.h"
#include "widgets/label_3d.h"
#include "widgets/ui/quick_controls.h" // TAlignment, TTextLayout

// A label with raised, recessed or shadowed text, rotation, a border and link behaviour:
// a web or mail label opens its Address through the user-interface service when clicked.
class TLabel3D : public QWidget {
    Q_OBJECT
public:
    explicit TLabel3D(QWidget* parent = nullptr);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);
    TColor Color() const { return color_; }
    void SetColor(TColor c) { Store(color_, c); }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout l) { Store(layout_, l); }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on) { Store(wordWrap_, on); }
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool on) { Store(showAccelChar_, on); }

    // Kept for its callers: raised, lowered or flat text, set from code.
    TTextStyle TextStyle() const { return textStyle_; }
    void SetTextStyle(TTextStyle s) { Store(textStyle_, s); }
    int32_t Shift() const { return shift_; }
    void SetShift(int32_t v) { Store(shift_, v); }
    // Kept for its callers: the text's angle, set from code.
    int32_t Escapement() const { return escapement_; }
    void SetEscapement(int32_t degrees);
    bool Border() const { return border_; }
    void SetBorder(bool on) { Store(border_, on); }
    TBorderType BorderType() const { return borderType_; }
    void SetBorderType(TBorderType t) { Store(borderType_, t); }
    TColor BorderColor() const { return pen_.Color; }
    void SetBorderColor(TColor c) { Store(pen_.Color, c); }
    int32_t BorderWidth() const { return pen_.Width; }
    void SetBorderWidth(int32_t w) { Store(pen_.Width, w); }
    TPenStyle BorderPenStyle() const { return pen_.Style; }
    void SetBorderPenStyle(TPenStyle s) { Store(pen_.Style, s); }
    // Kept for its callers: what a click on the label opens, set from code.
    TLabelStyle LabelStyle() const { return labelStyle_; }
    void SetLabelStyle(TLabelStyle s) { labelStyle_ = s; }
    const std::string& Address() const { return address_; }
    void SetAddress(const std::string& a) { address_ = a; }
    TEllipsesStyle EllipsesStyle() const { return ellipsesStyle_; }
    void SetEllipsesStyle(TEllipsesStyle s);

    TColor HoverColor = clRed;
    TColor ShadowColor = clBtnShadow;
    TColor HighlightColor = clBtnHighlight;

    std::function<void(TLabel3D& sender)> OnClick;
    // Optional listeners: the pointer's coming and going, for labels that light up.
    std::function<void(TLabel3D& sender)> OnMouseEnter;
    std::function<void(TLabel3D& sender)> OnMouseExit;

    // Opens the link (when there is one to open), then runs OnClick.
    void Click();
    void MouseEnter();
    void MouseLeave();
    // Layouts keep the size the label was given (or sized itself to).
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    template <typename T, typename V> void Store(T& field, const V& value)
    {
        field = value;
        update();
    }
    bool IsLink() const { return labelStyle_ == lsWWWAddress || labelStyle_ == lsEMailAddress; }
    void AdjustBounds();
    void DrawLabelText(QPainter& painter, TCanvas& canvas, KRect r, uint32_t flags);
    void DrawTextAt(QPainter& painter, TCanvas& canvas, KRect r, uint32_t flags, TColor colour,
                    const std::string& text);

    std::string caption_;
    FontSpec font_;
    TColor color_ = clBtnFace;
    bool transparent_ = false;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    TTextStyle textStyle_ = tsRaised;
    int32_t shift_ = 1;
    int32_t escapement_ = 0;
    bool border_ = false;
    TBorderType borderType_ = btDefault;
    TPen pen_{clRed, 1, psSolid, pmCopy};
    TLabelStyle labelStyle_ = lsDefault;
    std::string address_;
    TEllipsesStyle ellipsesStyle_ = esNone;
    TColor savedFontColor_ = clWindowText;
};
