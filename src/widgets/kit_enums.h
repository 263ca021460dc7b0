#pragma once

#include <cstdint>

#include "platform/canvas.h"

// The widget kit's enumerations, kept free of Qt so that look, design and theme code can
// store and read them without the GUI.

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum TQBTheme : uint8_t { qbtDefault, qbtButton1, qbtButton2, qbtButton3, qbtToolButton };
enum TOverrideForce : uint8_t { ovNone, ovMode1, ovModeHoverColor };
enum TButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };
enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

namespace kit {

// The DrawText flag for a horizontal alignment.
constexpr uint32_t AlignmentFlag(TAlignment a)
{
    return a == taRightJustify ? DT_RIGHT : a == taCenter ? DT_CENTER : DT_LEFT;
}

} // namespace kit
