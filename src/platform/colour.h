/*
 * Packs colours into plain 32-bit integers, with red in the lowest byte. Named constants and RGB
 * build the values and the Get functions take them apart; ColorToRGB belongs in between wherever a
 * value may be a system colour, whose low byte is a table index and not red.
 */
#pragma once

#include <cstdint>

// Colours are 0x00BBGGRR. A set top bit marks a system colour whose index is the low byte.
using TColor = uint32_t;

// clNone and clDefault have the top bit clear, so ColorToRGB passes them through. Compare against
// them before splitting: by its low bytes clNone would look white and clDefault black.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
// Sets the whole top byte, though ColorToRGB tests only the highest bit.
inline constexpr TColor clSystemColor = 0xFF000000;

inline constexpr TColor clBlack = 0x000000;
// Red is the last byte here, the reverse of web notation: 0x000080 is a dark red and 0x800000 a
// dark blue.
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

// System colours: the marker bit and their index in the system colour table.
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;
// Index 25 has no name. The gap must stay, because the numbers are positions in the table behind
// ColorToRGB.
inline constexpr TColor clHotLight = clSystemColor | 26;
inline constexpr TColor clGradientActiveCaption = clSystemColor | 27;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
inline constexpr TColor clMenuHighlight = clSystemColor | 29;
// The last index of that 31-entry table; a higher one would resolve to black.
inline constexpr TColor clMenuBar = clSystemColor | 30;

// RGB(200, 100, 50) gives 0x003264C8. The top byte stays zero, so a result is never mistaken for a
// system colour.
inline constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
// Takes the low byte as it is: for the unresolved clWindow that gives 5, its index.
inline constexpr uint8_t GetRValue(TColor c) { return uint8_t(c); }
inline constexpr uint8_t GetGValue(TColor c) { return uint8_t(c >> 8); }
inline constexpr uint8_t GetBValue(TColor c) { return uint8_t(c >> 16); }

// Resolves a system colour from one fixed table (an unknown index gives black); other
// colours pass through.
TColor ColorToRGB(TColor colour);
