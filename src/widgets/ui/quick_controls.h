#pragma once

#include <cstdint>
#include <string>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QWidget>

#include "platform/canvas.h"
#include "widgets/ui/key_safe_edit.h"
#include "widgets/ui/kit_control.h"
#include "widgets/kit_enums.h"
#include "widgets/ui/themed_track_bar.h"

// A painted text that takes no focus. Disabled, it shows its text twice, grey on grey.
class TQuickLabel : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TQuickLabel(QWidget* parent = nullptr);
    ~TQuickLabel() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption) { Store(caption_, caption); }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a) { Store(alignment_, a); }
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout l) { Store(layout_, l); }
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on) { Store(wordWrap_, on); }
    // False: "&" shows as it stands.
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool on) { Store(showAccelChar_, on); }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on) { Store(transparent_, on); }
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    bool ParentColor() const { return parentColor_; }
    // The label's own font; while ParentFont is set the parent's font is drawn instead.
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);
    bool ParentFont() const { return parentFont_; }
    // Kept for its callers: a font colour of the control's own.
    bool UseOverrideFontColor() const { return useOverrideFontColor_; }
    void SetUseOverrideFontColor(bool on) { Store(useOverrideFontColor_, on); }
    TColor OverrideFontColor() const { return overrideFontColor_; }
    void SetOverrideFontColor(TColor c) { Store(overrideFontColor_, c); }

    // The font drawn and the colour of enabled text.
    FontSpec DrawnFont() const;
    TColor TextColor() const;

    void ApplyDefaults() override;

    // A single-line label asks its layout for room for its whole text, as it draws it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <typename T, typename V> void Store(T& field, const V& value)
    {
        if (field == value) return;
        field = value;
        update();
        updateGeometry();
    }

    std::string caption_;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    bool transparent_ = false;
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
    FontSpec font_;
    bool parentFont_ = true;
    bool useOverrideFontColor_ = false;
    TColor overrideFontColor_ = clBlack;
};

// A check box painted in the kit's colours, with an added indeterminate look.
class TQuickCheckBox : public QCheckBox, public KitControl {
    Q_OBJECT
public:
    explicit TQuickCheckBox(QWidget* parent = nullptr);
    ~TQuickCheckBox() override;

    bool Indeterminate() const { return indeterminate_; }
    void SetIndeterminate(bool on);
    // The box's fill for the present state.
    TColor BoxColor() const;

    void ApplyDefaults() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool indeterminate_ = false;
};

class TQuickRadioButton : public QRadioButton, public KitControl {
    Q_OBJECT
public:
    explicit TQuickRadioButton(QWidget* parent = nullptr);
    ~TQuickRadioButton() override;
    void ApplyDefaults() override;
};

class TQuickListBox : public QListWidget, public KitControl {
    Q_OBJECT
public:
    explicit TQuickListBox(QWidget* parent = nullptr);
    ~TQuickListBox() override;
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    void ApplyDefaults() override;

private:
    TColor color_ = clWhite;
};

// A combo box in the input look; indeterminate, it greys its face.
class TQuickComboBox : public QComboBox, public KitControl {
    Q_OBJECT
public:
    static constexpr TColor kIndeterminateColor = RGB(153, 153, 153);

    explicit TQuickComboBox(QWidget* parent = nullptr);
    ~TQuickComboBox() override;
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    bool Indeterminate() const { return indeterminate_; }
    void SetIndeterminate(bool on);
    void ApplyDefaults() override;

private:
    TColor color_ = clWhite;
    bool indeterminate_ = false;
};

// A combo box with the key-safe change: typing reports after a pause, Up and Down at once.
class TKeySafeCombo : public KeySafeControl<TQuickComboBox> {
public:
    explicit TKeySafeCombo(QWidget* parent = nullptr);
};

// A flat edit: while it has the focus the platform paints it; without the focus it paints
// its shaded surface and one line of text itself. Its height follows a fixed sample text,
// not its font.
class TQuickEdit : public TKeySafeEdit {
public:
    explicit TQuickEdit(QWidget* parent = nullptr);
    ~TQuickEdit() override;

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);
    int32_t Shade() const { return shade_; }

    void ApplyDefaults() override;
    // Sets the height from the sample text and fires OnSetDefaults.
    void FitHeight();

protected:
    void ApplyEditLook(TColor color, const FontSpec& font, int32_t shade);
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TColor color_ = clWhite;
    FontSpec font_;
    int32_t shade_ = 0;
};

// The edit inside numeric edits, in the look's value-edit colours.
class TQuickValueEdit : public TQuickEdit {
public:
    explicit TQuickValueEdit(QWidget* parent = nullptr);
    void ApplyDefaults() override;
};

class TQuickMemo : public QPlainTextEdit, public KitControl {
    Q_OBJECT
public:
    explicit TQuickMemo(QWidget* parent = nullptr);
    ~TQuickMemo() override;
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    void ApplyDefaults() override;

private:
    TColor color_ = clWhite;
};

// The kit slider. Its ForceDefaults setter only stores: the look comes back at the next
// RefreshQuickControls.
class TQuickTrackBar : public TXPTrackbar, public KitControl {
    Q_OBJECT
public:
    explicit TQuickTrackBar(QWidget* parent = nullptr);
    ~TQuickTrackBar() override;

    bool Indeterminate() const { return indeterminate_; }
    void SetIndeterminate(bool on);
    int32_t ThumbLength() const { return thumbLength_; }
    void SetThumbLength(int32_t length);
    void SetForceDefaults(bool on) override;
    void ApplyDefaults() override;

private:
    bool indeterminate_ = false;
    int32_t thumbLength_ = 12;
};
