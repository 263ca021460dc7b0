#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/canvas.h"
#include "platform/colour.h"
#include "platform/geometry.h"

// Gradient styles; controls store these numbers and names in their form data.
enum TFillDirection : uint8_t {
    fdUp,
    fdDown,
    fdLeft,
    fdRight,
    fdRectOut,
    fdRectIn,
    fdHorizCenter,
    fdVertCenter,
    fdCircOut,
    fdCircIn,
    fdNWSE,
    fdNESW,
    fdSENW,
    fdSWNE,
    fdUright,
    fdULeft,
    fdUUp,
    fdUDown,
    fdRCMix,
    fdRCModulo,
    fdQuatro,
    fdDuo,
    fdLNE,
    fdLNW,
    fdUpDown,
    fdLeftRight,
    fdNone,
};

// Vertical resolution that point sizes are converted with; the canvas draws at 96 dpi.
inline int32_t ScreenPixelsPerInchY = 96;
void CacheScreenPixelsPerInch();

// No separate anti-aliased fill library: every fill goes through the canvas.
inline constexpr bool GdiPlusAvailable = false;

// ---- colour arithmetic (system colours are resolved first) ----

// Each channel times Factor, rounded, limited to 0..255.
TColor ScaleColor(TColor colour, float factor);
// Kept for its callers: a lighter or darker shade of a colour.
// Each channel plus Offset, limited to 0..255.
TColor OffsetColor(TColor colour, int32_t offset);
// Kept for its callers: the colour as a 32-bit pixel value.
// 0xFFRRGGBB.
uint32_t ColorToARGB(TColor colour);

// ---- bitmaps and pictures ----

// A 100 x 100 white work bitmap with a white brush; callers resize it.
std::unique_ptr<TBitmap> CreateWorkBitmap();
// Channel v becomes v + v * amount, rounded and limited to 0..255.
void ScaleBitmapChannels(TBitmap& bitmap, float amountBlue, float amountGreen, float amountRed);
// 60 percent brightness.
void DarkenBitmap(TBitmap& bitmap);
// Kept for its callers: tints a one-colour glyph.
// Every pixel that differs from the bottom-left (background) pixel takes the colour.
void RecolorBitmap(TBitmap& bitmap, TColor colour);
// A picture from the program's embedded resources, decoded by its kind ("jpg", "gif",
// "png", else a bitmap); nothing when the resource is missing, empty or unreadable.
std::unique_ptr<TBitmap> LoadResourcePicture(const std::string& resourceName, const std::string& kind);

// ---- fonts ----

struct TLogFont {
    int32_t Height = 0; // negative: character height in pixels
    int32_t Width = 0;
    int32_t Escapement = 0;
    int32_t Orientation = 0;
    int32_t Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    uint8_t CharSet = 1;
    std::string FaceName; // at most 31 characters
};

// Kept for its callers: a font record from a point size.
// Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
void FillPointLogFont(const std::string& faceName, int32_t size, uint8_t style, uint8_t charSet, TLogFont& logFont);
FontSpec CreatePointFont(const std::string& faceName, int32_t size, uint8_t style, uint8_t charSet);
// The symbol font of glyph buttons. Its symbols are Unicode here, so callers pass Unicode
// symbols rather than symbol-font letters.
void SetWingDingsFont(TCanvas& canvas);

// ---- line-shaded fills and gradients ----
// The routines that stand for device-context calls leave the canvas's pen and brush as
// they were; the canvas routines work with the canvas's own pen and brush.

// Horizontal lines, top to bottom: Direction 1 falls from the full colour by Amount,
// any other rises from 1 - Amount. Lines leave out their end pixel, as device lines do.
void FillGradientDC(TCanvas& canvas, const KRect& rect, TColor colour, float amount, uint8_t direction);
// Vertical lines, left to right: Direction 2 falls, any other rises.
void FillGradientDCHorz(TCanvas& canvas, const KRect& rect, TColor colour, float amount, uint8_t direction);
// Percent > 0 darkens toward the bottom, < 0 brightens toward the full colour, 0 is solid.
// Kit surfaces with a shade paint this way.
void FillShadeRect(TCanvas& canvas, const KRect& rect, TColor colour, int32_t percent);
void FillShadeRectHorz(TCanvas& canvas, const KRect& rect, TColor colour, int32_t percent);
// Lines in the brush colour: Kind 0 rows rising, 1 rows falling, 2 columns falling,
// 3 columns rising; other kinds draw nothing.
void FillGradientCanvas(TCanvas& canvas, const KRect& rect, uint8_t kind, float amount);
// A gradient of the style between the brush colour and Colour; values above fdNone paint
// nothing. The brush colour is restored afterwards.
void FillGradientStyle(TCanvas& canvas, const KRect& rect, int32_t style, TColor colour);
// A solid fill in the brush colour.
void FillRectGdiPlus(TCanvas& canvas, const KRect& rect);
// Inverts the pixels inside Rect; twice restores them.
void InvertRectArea(TCanvas& canvas, const KRect& rect);
// Kept for its callers: marks an area as not in use.
// Black lines rising to the right, 6 pixels apart, clipped to Rect.
void DrawHatchRect(TCanvas& canvas, const KRect& rect);

// ---- frames ----

// Count nested 1-pixel frames from the outside in, top-left edges in one colour and
// bottom-right edges in the other; only the pen colour of the canvas changes.
void DrawFrame3DCanvas(TCanvas& canvas, const KRect& rect, TColor topLeft, TColor bottomRight, int32_t count);
void DrawFrame3DDC(TCanvas& canvas, const KRect& rect, TColor topLeft, TColor bottomRight, int32_t count);
void DrawDashFrameDC(TCanvas& canvas, const KRect& rect, TColor topLeft, TColor bottomRight, int32_t count,
                     TPenMode mode);
// An outline in FrameColour, then Count bevel rings inside it.
void DrawBevelRect(TCanvas& canvas, const KRect& rect, TColor frame, TColor light, TColor dark, int32_t count);
void DrawBevelRectDC(TCanvas& canvas, const KRect& rect, TColor frame, TColor light, TColor dark, int32_t count);

// ---- others ----

// The colour chooser preset to Colour; Colour again when cancelled.
TColor ExecuteColorDialog(TColor colour);
