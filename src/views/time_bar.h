#pragma once

// The small parts of a view port: the time bar (locate and loop), the edit-mode toolbar and
// the info bar with the texts under the mouse.

#include <array>
#include <string>

#include "views/bar_view.h"

namespace views {
// The face of the toolbars and info bars.
inline constexpr TColor kToolbarPanel = RGB(240, 240, 240);
} // namespace views

class TBarViewTimeBar : public TCustomBarView {
public:
    TBarViewTimeBar();
    void SetDescription(const std::string& text);
    const std::string& Description() const { return FDescription; }
    void PaintContent(TCanvas& canvas) override;
    void MouseDown(const views::MouseEvent& e) override;
    void MouseMove(const views::MouseEvent& e) override;
    void MouseUp(const views::MouseEvent& e) override;

private:
    std::string FDescription;
};

class TBarViewToolbar : public TSequencerControl {
public:
    struct Button {
        uint8_t Mode;
        std::string Hint;
        std::string Caption;
        KRect Rect;
        bool Flat = false;
        bool Enabled = true;
    };

    TBarViewToolbar();
    virtual void ApplyEditMode();
    virtual void LayoutButtons();
    virtual void ShowEditMode();
    // The button's picture: a pencil, a line, a cross or a selection frame.
    virtual void PaintGlyph(TCanvas& canvas, const Button& button, TColor colour);
    void UpdateControls() override;
    void Recalculate() override;
    void Paint(TCanvas& canvas) override;
    // A press on an enabled button clicks it.
    void MouseDown(const views::MouseEvent& e) override;
    void SetMode(uint8_t mode);
    // A click on the button with that tag.
    void ClickButton(uint8_t mode);
    uint8_t Mode() const { return FMode; }

    // Draw, Line, Delete, Select in layout order.
    std::array<Button, 4> Buttons;
    TCustomBarView* TargetLegend = nullptr;
    TCustomBarView* TargetLane = nullptr;

private:
    uint8_t FMode = 0;
};

class TBarViewInfoBar : public TSequencerControl {
public:
    TBarViewInfoBar();
    void SetFirstLine(const std::string& text);
    void SetSecondLine(const std::string& text);
    // Test seam: the text the bar's top line shows.
    const std::string& FirstLine() const { return FFirst; }
    // Test seam: the text the bar's bottom line shows.
    const std::string& SecondLine() const { return FSecond; }
    void Paint(TCanvas& canvas) override;
    // Whether the last paint wrapped the second line.
    bool Wrapped = false;

private:
    std::string FFirst = "0:00:000";
    std::string FSecond = ".0.";
};
