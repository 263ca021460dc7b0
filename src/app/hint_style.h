#pragma once

// The styled hint: its settings, its size and place on the screen, and its painting over a canvas.
// The hint window (app/ui/hint_window.h) measures, places and paints through these.

#include <cstdint>
#include <string>

#include "platform/canvas.h"
#include "platform/colour.h"
#include "platform/geometry.h"

enum KrAlign : uint8_t { KrLeft, KrCenter, KrRight };
enum KrKind : uint8_t { KrWindow, KrFlat, KrSquare, KrRoundSquare, KrEllipse, Kr3dUp, Kr3dDown, KrTransParent };
enum KrShadow : uint8_t { shNone, shTopLeft, shTopRight, shBottomLeft, shBottomRight };
enum KrPictAlign : uint8_t {
    paNone,
    paTopLeft,
    paTopCenter,
    paTopRight,
    paLeft,
    paCenter,
    paRight,
    paBottomLeft,
    paBottomCenter,
    paBottomRight
};

namespace app {

// The settings of a `KrHint`; member initialisers are the component's defaults.
struct HintStyle {
    TFont Font{"Sans Serif", 8, 0, clInfoText};
    KrAlign Align = KrCenter;
    int32_t ShortPause = 250;
    int32_t Pause = 500;
    int32_t HidePause = 5000;
    TColor Color = clYellow;
    KrKind Kind = KrWindow;
    TColor ColorBorder = clBlack;
    KrShadow Shadow = shNone;
    TColor ColorShadow = clGray;
    TColor Colorup = clWhite;
    TColor ColorDown = clGray;
    int32_t ShadowWidth = 3;
    bool Stretch = true;
    bool TransparentShadow = false;
    KrPictAlign BitMapAlign = paNone;
    TBitmap BitMap;
};
// The multi-project launcher's settings.
HintStyle LauncherHintStyle();

inline constexpr int32_t kHintMinLayoutWidth = 300;
inline constexpr int32_t kHintCursorOffset = 18;
// The text is laid out at least this wide, so that short hints stay on one line.
int32_t HintLayoutWidth(int32_t RectWidth);
// DT_ flags of the text: word breaks, no prefix, the alignment.
uint32_t HintTextFlags(const HintStyle& Style);
// The window's size for the measured text.
TPoint HintWindowSize(const HintStyle& Style, int32_t TextWidth, int32_t TextHeight);
// The window's top-left: 18 pixels below the cursor, moved back to end at the screen's right and
// bottom edges when it would pass them.
TPoint PlaceHint(TPoint Cursor, TPoint Size, const KRect& Screen);
// The body moved away from the shadow side, and the shadow moved toward it.
KRect HintBodyRect(const HintStyle& Style, const KRect& Client);
KRect HintShadowRect(const HintStyle& Style, const KRect& Client);
// True when the window outside the body is darkened instead of painted in the shadow colour.
bool HintDarkensOutsideBody(const HintStyle& Style);

// Paints the hint's shapes, picture and text on a canvas of the client's size. KrTransParent paints
// only the text; a transparent shadow paints nothing outside the body (the window darkens it).
void PaintHint(TCanvas& Canvas, const HintStyle& Style, const KRect& Client, const std::string& Text,
               int32_t TextWidth, int32_t TextHeight);

} // namespace app
