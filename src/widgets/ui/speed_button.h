#pragma once

#include <functional>
#include <string>

#include <QtWidgets/QWidget>

#include "platform/canvas.h"
#include "widgets/kit_enums.h"
#include "widgets/ui/kit_control.h"

// The program's speed button: a glyph strip and caption on a push-button face or, when
// Flat, on the window behind it; a hovered flat button brightens what its parent draws
// there. Buttons of one parent with the same non-zero GroupIndex act as radio buttons.
class TSpeedButton : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    bool Flat() const { return flat_; }
    void SetFlat(bool on) { Store(flat_, on); }
    // Transparent: only the frame and glyph are drawn over the parent.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    bool Down() const { return down_; }
    void SetDown(bool down);
    // Kept for its callers: radio groups of buttons, set from code.
    int32_t GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int32_t index);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool on) { allowAllUp_ = on; }
    // Images side by side: up, disabled, clicked, down.
    const TBitmap& Glyph() const { return glyph_; }
    void SetGlyph(const TBitmap& glyph);
    int32_t NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int32_t count);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout layout) { Store(layout_, layout); }
    // -1 centres glyph and caption together.
    int32_t Margin() const { return margin_; }
    void SetMargin(int32_t margin) { Store(margin_, margin); }
    int32_t Spacing() const { return spacing_; }
    void SetSpacing(int32_t spacing) { Store(spacing_, spacing); }
    TColor Color() const { return color_; }
    void SetColor(TColor color) { Store(color_, color); }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption) { Store(caption_, caption); }
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font) { Store(font_, font); }

    TButtonState State() const { return state_; }
    bool MouseInControl() const { return mouseInControl_; }

    void Click();
    std::function<void(TSpeedButton& sender)> OnClick;

    void MouseEnter() override;
    void MouseLeave() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    template <typename T, typename V> void Store(T& field, const V& value)
    {
        field = value;
        update();
    }
    // What the parent draws under the button, without the button itself.
    TBitmap ParentRendering() const;
    void DrawGlyphAndCaption(TCanvas& canvas, KRect r, int32_t shift);
    void ReleaseGroup();

    bool flat_ = false;
    bool transparent_ = false;
    bool down_ = false;
    int32_t groupIndex_ = 0;
    bool allowAllUp_ = false;
    TBitmap glyph_;
    int32_t numGlyphs_ = 1;
    TButtonLayout layout_ = blGlyphLeft;
    int32_t margin_ = -1;
    int32_t spacing_ = 4;
    TColor color_ = clBtnFace;
    std::string caption_;
    FontSpec font_;
    TButtonState state_ = bsUp;
    bool dragging_ = false;
    bool mouseInControl_ = false;
};
