/*
 * Builds the default look of the kit and turns shade numbers into list entries, factors and border
 * colours. The constructor derives border colours from base colours, and KitLook keeps the one
 * shared instance. Shades travel as whole percentages: ShadeIndexToPercent and ShadePercentToIndex
 * convert them from and to positions in ShadeListItems, and KitBorderColors applies them as a
 * factor.
 */
#include "widgets/kit_look.h"

#include <utility>

#include "widgets/drawing.h"

namespace {

constexpr int32_t kShadeStep = 5;
constexpr int32_t kShadesPerSign = 15;

FontSpec ArialFont(int32_t size, uint8_t style, TColor colour)
{
    FontSpec f;
    f.Name = "Arial";
    f.Size = size;
    f.Style = style;
    f.Color = colour;
    return f;
}

TButtonLook ButtonTheme(TColor hover, float borderFactor, FontSpec font, FontSpec hoverFont)
{
    TButtonLook b;
    b.HoverColor = hover;
    // Color still has its struct default of 220 per channel, so a factor of 0.1 gives borders of
    // 242 and 198, while 0.3 takes the light one past 255, where ScaleColor limits it.
    b.BorderLight = ScaleColor(b.Color, 1.0f + borderFactor);
    b.BorderDark = ScaleColor(b.Color, 1.0f - borderFactor);
    b.Font = std::move(font);
    b.HoverFont = std::move(hoverFont);
    return b;
}

} // namespace

// Members are initialised in the order the struct declares them, so a base colour must stay
// declared above the borders scaled from it. PanelColor 192 gives 211 and 173.
TKitLook::TKitLook()
    : PanelBorderLight(ScaleColor(PanelColor, 1.1f)), PanelBorderDark(ScaleColor(PanelColor, 0.9f)),
      PanelFont(ArialFont(9, 0, clBlack)), BarBorderLight(ScaleColor(BarColor, 1.15f)),
      BarBorderDark(ScaleColor(BarColor, 0.85f)), BarFont(ArialFont(9, 0, RGB(22, 22, 22))),
      Button(ButtonTheme(RGB(255, 255, 240), 0.1f, ArialFont(9, fsBold, clBlack),
                         ArialFont(9, fsBold | fsUnderline, RGB(40, 40, 40)))),
      Button2(
          ButtonTheme(RGB(250, 250, 250), 0.3f, ArialFont(9, 0, RGB(30, 30, 30)), ArialFont(9, fsUnderline, clBlack))),
      Button3(ButtonTheme(RGB(250, 250, 250), 0.3f, ArialFont(8, 0, clBlack), ArialFont(8, fsUnderline, clBlack))),
      ToolButton(
          ButtonTheme(RGB(250, 250, 250), 0.4f, ArialFont(9, 0, clBlack), ArialFont(9, fsUnderline, RGB(70, 70, 70)))),
      ValueEditFont(ArialFont(9, 0, clBlack)), InputFont(ArialFont(9, 0, clBlack)),
      ThumbBorderLight(ScaleColor(ThumbColor, 0.7f)), ThumbBorderDark(ScaleColor(ThumbColor, 1.3f)),
      TrackBorderDark(ScaleColor(TrackColor, 1.3f)), TrackBorderLight(ScaleColor(TrackColor, 0.7f))
{
}

TKitLook& KitLook()
{
    static TKitLook look;
    return look;
}

void KitBorderColors(TColor base, int32_t borderShade, TColor fixedLight, TColor fixedDark, TColor& light, TColor& dark)
{
    if (borderShade == 0) {
        light = fixedLight;
        dark = fixedDark;
        return;
    }
    const float factor = ShadePercentToFactor(borderShade);
    // A negative shade swaps the pair: at -10 a channel of 200 gives 180 for light and 220 for
    // dark.
    light = ScaleColor(base, 1.0f + factor);
    dark = ScaleColor(base, 1.0f - factor);
}

const std::array<const char*, kShadeListCount> ShadeListItems = {
    "Use Colors", "0.05", "0.1",   "0.15", "0.2",   "0.25",  "0.3",   "0.35",  "0.4",   "0.45",  "0.5",
    "0.55",       "0.6",  "0.65",  "0.7",  "0.75",  "-0.05", "-0.1",  "-0.15", "-0.2",  "-0.25", "-0.3",
    "-0.35",      "-0.4", "-0.45", "-0.5", "-0.55", "-0.6",  "-0.65", "-0.7",  "-0.75",
};

int32_t ShadeIndexToPercent(int32_t index)
{
    if (index >= 1 && index <= kShadesPerSign) return kShadeStep * index;
    // Index 18 gives -5 * (18 - 15) = -15.
    if (index > kShadesPerSign && index <= 2 * kShadesPerSign) return -kShadeStep * (index - kShadesPerSign);
    return 0;
}

int32_t ShadePercentToIndex(int32_t percent)
{
    const int32_t q = percent / kShadeStep; // truncates toward zero
    if (q >= 1 && q <= kShadesPerSign) return q;
    // Percent -16 gives q = -3 and so index 15 + 3 = 18, which reads back as -15. Values strictly
    // between -5 and 5, or beyond the list such as 80, fall to entry 0.
    if (q <= -1 && q >= -kShadesPerSign) return kShadesPerSign - q;
    return 0;
}

float ShadePercentToFactor(int32_t percent) { return float(percent) / 100.0f; }

namespace kit {

void TakeLookFont(FontSpec& font, const FontSpec& look)
{
    font.Color = look.Color;
    font.Size = look.Size;
    font.Name = look.Name;
    font.Style = look.Style;
}

} // namespace kit
