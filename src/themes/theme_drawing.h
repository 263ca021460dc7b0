#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/canvas.h"
#include "themes/theme.h"

// The painting of theme entries for the states of the drawn controls. Callers pass the
// control's rectangle; most routines fit it to the entry's picture and report the union of
// what they drew. Empty texts are never drawn.

// The style's border alone.
void PaintStyleFrame(const TSPThemeControlStyle& style, TCanvas& canvas, const KRect& rect);
// Draws a text in the canvas's font, inside the rectangle (cut to fit) or outside beside it,
// and unites the text's rectangle into the given one.
void DrawAlignedText(TCanvas& canvas, KRect& rect, bool inside, uint8_t layout, uint8_t alignment,
                     const std::string& text);
void DrawPanelCaption(const TSPThemeControl& entry, TCanvas& canvas, KRect& rect, const std::string& text);
void DrawButton(const TSPThemeControl& entry, TCanvas& canvas, KRect& rect, bool active, const std::string& caption,
                const std::string& valueText, KRect& bounds);
// Row mode (TwoState false) draws one row per item text; items holds at least rowCount texts.
void DrawSwitch(const TSPThemeControl& entry, TCanvas& canvas, KRect& rect, bool twoState, KRect& rowRect,
                int32_t rowCount, int32_t selectedIndex, const std::string& caption, std::span<const std::string> items,
                KRect& bounds);
// Knobs and sliders; the thumb rectangle is (-1, -1, -1, -1) where a strip shows the thumb.
void DrawFader(const TSPThemeFader& entry, TCanvas& canvas, KRect& rect, KRect& thumbRect, float position,
               const std::string& valueText, const std::string& caption, KRect& bounds);
void DrawMeter(const TSPThemeVUMeter& entry, TCanvas& canvas, KRect& rect, KRect& bounds, const std::string& caption,
               float level);
// What a control shows when its style lookup found no entry.
void DrawNoThemeControl(TCanvas& canvas, const KRect& rect);

namespace themes {

// Puts the canvas's pen, brush and font back when a routine ends.
class CanvasState {
public:
    explicit CanvasState(TCanvas& canvas) : canvas_(canvas), pen_(canvas.Pen), brush_(canvas.Brush), font_(canvas.Font)
    {
    }
    ~CanvasState()
    {
        canvas_.Pen = pen_;
        canvas_.Brush = brush_;
        canvas_.Font = font_;
    }
    CanvasState(const CanvasState&) = delete;
    CanvasState& operator=(const CanvasState&) = delete;

private:
    TCanvas& canvas_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
};

} // namespace themes
