#pragma once

#include <array>
#include <cstdint>

#include "platform/canvas.h"
#include "platform/colour.h"
#include "widgets/kit_enums.h"

// The one set of colours, shades, border widths and fonts that every kit control and kit
// form takes while it follows the defaults. A shade is a percentage: 0 a plain fill, else
// a line-shaded fill of that strength (FillShadeRect), darkening downward when positive.
// A border shade of 0 takes the fixed light and dark colours; otherwise KitBorderColors.
// The look of one button theme.
struct TButtonLook {
    int32_t Shade = 16;
    int32_t HoverShade = 16;
    int32_t BorderWidth = 1;
    int32_t BorderShade = 10;
    TColor Color = RGB(220, 220, 220);
    TColor HoverColor = RGB(250, 250, 250);
    TColor BorderLight = clNone;
    TColor BorderDark = clNone;
    FontSpec Font;
    FontSpec HoverFont;
};

struct TKitLook {
    TKitLook();

    int32_t PanelShade = 16;
    TColor RadioGroupColor = RGB(178, 178, 178);
    TColor PanelColor = RGB(192, 192, 192);
    TColor PanelBorderLight;
    TColor PanelBorderDark;
    int32_t PanelBorderShade = 0;
    int32_t PanelBorderWidth = 1;
    FontSpec PanelFont;

    int32_t ToolBarShade = -16;
    TColor BarColor = RGB(198, 198, 198);
    TColor BarBorderLight;
    TColor BarBorderDark;
    FontSpec BarFont;
    int32_t BarBorderShade = 0;
    int32_t BarBorderWidth = 1;

    // Buttons of the default theme, of qbtButton2 (tool-bar buttons, notebook tabs), of
    // qbtButton3 and of qbtToolButton (tool buttons).
    TButtonLook Button;
    TButtonLook Button2;
    TButtonLook Button3;
    TButtonLook ToolButton;

    TColor ValueEditColor = clWhite;
    FontSpec ValueEditFont;
    int32_t ValueEditShade = 0;
    TColor InputColor = clWhite;
    FontSpec InputFont;
    int32_t InputShade = 0;

    int32_t TrackBorderShade = 0;
    int32_t TrackBorderWidth = 1;
    TColor TrackColor = RGB(166, 166, 166);
    int32_t TrackSurfaceShade = 0;
    TColor ThumbColor = RGB(222, 222, 222);
    // As stored: the thumb's light border is the darker one, the track's fixed dark border the lighter.
    TColor ThumbBorderLight;
    TColor ThumbBorderDark;
    TColor TrackBorderDark;
    TColor TrackBorderLight;

    TColor CheckBoxDisabledColor = RGB(54, 54, 54);
    TColor CheckBoxCheckedColor = clWhite;
    TColor CheckBoxUncheckedColor = clWhite;
    TColor CheckBoxIndeterminateColor = RGB(122, 122, 122);
    TColor CheckMarkColor = clBlack;
    TColor CheckBoxBorderLight = RGB(241, 241, 241);
    TColor CheckBoxBorderDark = RGB(32, 32, 32);
    int32_t CheckBoxBorderShade = 0;
    int32_t CheckBoxBorderWidth = 1;

    TColor SpinButtonColor = RGB(221, 221, 221);
    TColor SpinArrowColor = RGB(74, 74, 74);
    TColor SpinBorderLight = RGB(245, 245, 245);
    TColor SpinBorderDark = RGB(42, 42, 42);
    int32_t SpinBorderShade = 0;

    // The button group a quick button of that theme takes; qbtDefault and qbtButton1 share one.
    const TButtonLook& ButtonLook(TQBTheme theme) const
    {
        return theme == qbtButton2      ? Button2
               : theme == qbtButton3    ? Button3
               : theme == qbtToolButton ? ToolButton
                                        : Button;
    }
};

// The process-wide look, at its start-up values until a theme changes it. Reset it with
// KitLook() = TKitLook().
TKitLook& KitLook();

// On: painted forms and themed speed buttons fill flat instead of with a gradient.
inline bool PlainDrawing = false;

// Border colours for a control of this base colour: the fixed pair for a border shade of 0,
// else the base colour scaled by 1 + shade/100 (light) and 1 - shade/100 (dark).
void KitBorderColors(TColor base, int32_t borderShade, TColor fixedLight, TColor fixedDark, TColor& light,
                     TColor& dark);

// The shade choices of colour dialogs: entry 0 uses the plain colours, 1..15 are 5..75
// percent, 16..30 are -5..-75 percent.
inline constexpr int32_t kShadeListCount = 31;
extern const std::array<const char*, kShadeListCount> ShadeListItems;
int32_t ShadeIndexToPercent(int32_t index);
int32_t ShadePercentToIndex(int32_t percent);
float ShadePercentToFactor(int32_t percent);

namespace kit {

// Takes a font of the kit look: its colour, size, name and style (the character set stays).
void TakeLookFont(FontSpec& font, const FontSpec& look);

} // namespace kit
