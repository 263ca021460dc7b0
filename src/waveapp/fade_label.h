#pragma once

// A caption over a colour gradient, with an optional shadow copy of the caption; the
// splash window uses it. Painting is Qt-free: the host widget hands over its canvas.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/canvas.h"
#include "widgets/kit_enums.h"

enum TVertAlign : uint8_t { vaTop, vaCenter, vaBottom };
enum TDirection : uint8_t { dNorth, dSouth, dEast, dWest };

class TFadeLabel {
public:
    TFadeLabel();

    // The gradient's end colour; kept as complements, read back as set (test seams: the label
    // paints from the complements).
    uint8_t AmtRed() const { return uint8_t(255 - cRed_); }
    uint8_t AmtGreen() const { return uint8_t(255 - cGreen_); }
    uint8_t AmtBlue() const { return uint8_t(255 - cBlue_); }
    void SetAmtRed(uint8_t value);
    void SetAmtGreen(uint8_t value);
    void SetAmtBlue(uint8_t value);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    // Kept for its callers: the getter of SetAlignVertical.
    TVertAlign AlignVertical() const { return alignVertical_; }
    void SetAlignVertical(TVertAlign value);
    TColor TextShadowColor() const { return shadowColour_; }
    void SetTextShadowColor(TColor value);
    int8_t ShadowAmt() const { return shadowAmt_; }
    void SetShadowAmt(int8_t value);
    TDirection Direction() const { return direction_; }
    void SetDirection(TDirection value);
    // Every display here has more than 256 colours, so the gradient is always drawn.
    bool CanPerform() const { return true; }

    TFont Font;
    int32_t Width = 100;
    int32_t Height = 100;
    // Called when a change needs a repaint.
    std::function<void()> OnInvalidate;

    void Paint(TCanvas& canvas) const;

private:
    template <typename T> void Store(T& field, T value);

    uint8_t cRed_ = 255 - 222;
    uint8_t cGreen_ = 255 - 222;
    uint8_t cBlue_ = 255 - 156;
    std::string caption_;
    TAlignment alignment_ = taCenter;
    TVertAlign alignVertical_ = vaCenter;
    TColor shadowColour_ = clBlack;
    int8_t shadowAmt_ = 0;
    TDirection direction_ = dNorth;
};
