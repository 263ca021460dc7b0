/*
 * Paints a caption with a shadow over a one-directional colour gradient. The setters go through
 * Store, which asks for a repaint only on a real change, and Paint reads the stored values without
 * altering the label. Colour amounts are kept as complements, so the north gradient can subtract a
 * growing share of them from white.
 */
#include "waveapp/fade_label.h"

#include <algorithm>

#include "foundation/conversions.h"

namespace {

uint8_t Scaled(uint8_t complement, double t) { return uint8_t(std::clamp(RoundD(complement * t), 0, 255)); }

} // namespace

TFadeLabel::TFadeLabel() = default;

// Covers only the private fields. Font, Width and Height are public, so writing to them calls no
// OnInvalidate and the caller must request the repaint.
template <typename T> void TFadeLabel::Store(T& field, T value)
{
    if (field == value) return;
    field = value;
    if (OnInvalidate) OnInvalidate();
}

void TFadeLabel::SetAmtRed(uint8_t value) { Store(cRed_, uint8_t(255 - value)); }
void TFadeLabel::SetAmtGreen(uint8_t value) { Store(cGreen_, uint8_t(255 - value)); }
void TFadeLabel::SetAmtBlue(uint8_t value) { Store(cBlue_, uint8_t(255 - value)); }
void TFadeLabel::SetCaption(const std::string& value)
{
    // A short string: at most 255 characters.
    Store(caption_, value.substr(0, 255));
}
void TFadeLabel::SetAlignment(TAlignment value) { Store(alignment_, value); }
void TFadeLabel::SetAlignVertical(TVertAlign value) { Store(alignVertical_, value); }
void TFadeLabel::SetTextShadowColor(TColor value) { Store(shadowColour_, value); }
void TFadeLabel::SetShadowAmt(int8_t value) { Store(shadowAmt_, value); }
void TFadeLabel::SetDirection(TDirection value) { Store(direction_, value); }

void TFadeLabel::Paint(TCanvas& canvas) const
{
    const int32_t w = Width;
    const int32_t h = Height;
    canvas.Brush.Style = bsSolid;
    // The rising colour of a band at t; north fades from white, the others from black.
    const auto colourAt = [&](double t) {
        const uint8_t r = Scaled(cRed_, t), g = Scaled(cGreen_, t), b = Scaled(cBlue_, t);
        // With red set to 222 the complement is 33: the top row has t = 0 and stays 255, and row
        // 99 of 100 takes off about 33, ending near 222.
        if (direction_ == dNorth) return RGB(uint8_t(255 - r), uint8_t(255 - g), uint8_t(255 - b));
        return RGB(r, g, b);
    };
    // One-pixel bands, filled rather than stroked so no end pixel is lost; north and west
    // paint from the far end, west with the gradient reversed.
    const bool rows = direction_ == dNorth || direction_ == dSouth;
    const bool fromEnd = direction_ == dNorth || direction_ == dWest;
    const int32_t bands = rows ? h : w;
    for (int32_t k = 0; k < bands; ++k) {
        const int32_t i = fromEnd ? bands - 1 - k : k;
        // Stays below 1, and a label of zero size never gets here, so there is no division by
        // zero.
        const double t = double(i) / bands;
        // West turns t round: of 100 columns, the leftmost gets 1.0 and the rightmost 0.01.
        canvas.Brush.Color = colourAt(direction_ == dWest ? std::clamp(1.0 - t, 0.0, 1.0) : t);
        canvas.FillRect(rows ? Rect(0, i, w, i + 1) : Rect(i, 0, i + 1, h));
    }

    canvas.Font = Font;
    // A clear brush keeps the text from filling its background over the gradient.
    canvas.Brush.Style = bsClear;
    const int32_t tw = canvas.TextWidth(caption_);
    const int32_t th = canvas.TextHeight(caption_);
    int32_t x = w / 2 - tw / 2;
    if (alignment_ == taLeftJustify) x = 1;
    if (alignment_ == taRightJustify) x = w - tw - 1;
    int32_t y = h / 2 - th / 2;
    if (alignVertical_ == vaTop) y = 2;
    if (alignVertical_ == vaBottom) y = h - th - 2;
    canvas.Font.Color = shadowColour_;
    // Drawn first so that the caption covers it. A positive amount shifts the shadow up and left,
    // a negative one down and right, and 0 hides it behind the caption.
    canvas.TextOut(x - shadowAmt_, y - shadowAmt_, caption_);
    canvas.Font.Color = Font.Color;
    canvas.TextOut(x, y, caption_);
    canvas.Brush.Style = bsSolid;
}
