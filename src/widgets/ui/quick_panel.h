#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QWidget>

#include "platform/canvas.h"
#include "widgets/kit_enums.h"
#include "widgets/ui/kit_control.h"

class QButtonGroup;
class QGridLayout;
class QPainter;

// A container that paints its own surface (plain or shaded), a 3-D border of BorderWidth
// nested frames and a one-line caption. Its client area (contentsMargins) is inset by
// BorderWidth on every side.
class TQuickPanel : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TQuickPanel(QWidget* parent = nullptr);
    ~TQuickPanel() override;

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    int32_t BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int32_t width);
    TColor BorderTopLeftColor() const { return borderTopLeft_; }
    void SetBorderTopLeftColor(TColor c);
    TColor BorderBottomRightColor() const { return borderBottomRight_; }
    void SetBorderBottomRightColor(TColor c);
    // Swaps the two border colours: the sunken look.
    bool BorderReverse() const { return borderReverse_; }
    void SetBorderReverse(bool on);
    void SetForceDefaults(bool on) override;

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    // Copied; children that take their parent's font take it.
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);
    const FontSpec* ContainerFont() const override { return &font_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The surface shade in percent (the kit look's panel or tool-bar shade).
    int32_t Shade() const { return shade_; }

    void ApplyDefaults() override;
    // Deletes the child widgets, first child first.
    void FreeChildren();

protected:
    void paintEvent(QPaintEvent* event) override;
    void SetShade(int32_t shade) { shade_ = shade; }
    void ApplyBarDefaults(int32_t shade);

private:
    TAlignment alignment_ = taCenter;
    int32_t borderWidth_ = 0;
    TColor borderTopLeft_ = clBtnHighlight;
    TColor borderBottomRight_ = clBtnShadow;
    bool borderReverse_ = false;
    int32_t shade_ = 0;
    TColor color_ = clBtnFace;
    FontSpec font_;
    std::string caption_;
};

// A panel that places its children in one row, centred on the row's height, and takes the
// height they need.
class TQuickToolBar : public TQuickPanel {
    Q_OBJECT
public:
    static constexpr int32_t kGap = 4;

    explicit TQuickToolBar(QWidget* parent = nullptr);
    void ApplyDefaults() override;
    // Runs by itself when children come, go, show, hide or resize, and when the bar resizes.
    void AlignControls();

protected:
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool aligning_ = false;
};

// A bar in the bar colours with the panel's surface shade.
class TQuickFooterBar : public TQuickPanel {
    Q_OBJECT
public:
    explicit TQuickFooterBar(QWidget* parent = nullptr);
    void ApplyDefaults() override;
};

// A group frame drawn as an etched line interrupted by the caption; with UseParentColor
// it shows what its parent draws behind it.
class TQuickGroupBox : public QGroupBox, public KitControl {
    Q_OBJECT
public:
    explicit TQuickGroupBox(QWidget* parent = nullptr);
    ~TQuickGroupBox() override;

    TColor BorderTopLeftColor() const { return borderTopLeft_; }
    void SetBorderTopLeftColor(TColor c);
    TColor BorderBottomRightColor() const { return borderBottomRight_; }
    void SetBorderBottomRightColor(TColor c);
    bool BorderReverse() const { return borderReverse_; }
    void SetBorderReverse(bool on);
    bool UseParentColor() const { return useParentColor_; }
    // Kept for its callers: the box takes its parent's colour.
    void SetUseParentColor(bool on);

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);
    const FontSpec* ContainerFont() const override { return &font_; }

    void ApplyDefaults() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor borderTopLeft_ = clBtnHighlight;
    TColor borderBottomRight_ = clBtnShadow;
    bool borderReverse_ = false;
    bool useParentColor_ = true;
    TColor color_ = clBtnFace;
    FontSpec font_;
};

// A group of radio buttons, one per item, in Columns columns.
class TQuickRadioGroup : public QGroupBox, public KitControl {
    Q_OBJECT
public:
    explicit TQuickRadioGroup(QWidget* parent = nullptr);
    ~TQuickRadioGroup() override;

    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(const std::vector<std::string>& items);
    // -1: none chosen.
    int32_t ItemIndex() const;
    void SetItemIndex(int32_t index);
    int32_t Columns() const { return columns_; }
    void SetColumns(int32_t columns);

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);
    const FontSpec* ContainerFont() const override { return &font_; }

    // The user chose an item.
    std::function<void(TQuickRadioGroup& sender)> OnClick;

    void ApplyDefaults() override;

private:
    void Rebuild();

    std::vector<std::string> items_;
    int32_t columns_ = 1;
    TColor color_ = clBtnFace;
    FontSpec font_;
    QButtonGroup* group_;
    QGridLayout* grid_;
};
