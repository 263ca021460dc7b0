// The theme's application-control fields and the widget kit's look, field by field.

#include <array>
#include <string_view>
#include <type_traits>

#include "song/seq_theme.h"
#include "widgets/colour_set.h"
#include "widgets/kit_look.h"

namespace song {
namespace {

using K = TKitLook;
using ColourRef = TColor& (*)(K&);
using IntRef = int32_t& (*)(K&);
using FontRef = FontSpec& (*)(K&);

// Ties an application-control field to a kit setting. Exactly one of colour and value is set, and
// the other is null, which tells the copying loops which type to use. Functions returning
// references are used because a member pointer cannot reach a nested setting such as
// Button.BorderWidth; one accessor serves both directions.
struct ValueLink {
    int32_t field;
    ColourRef colour;
    IntRef value;
};
// The same link for a font; its slot counts among AppFonts, not AppValues.
struct FontLink {
    int32_t field;
    FontRef font;
};

// The lambdas capture nothing, so they convert to the plain function pointers of the links. This
// form fills colour and leaves value null.
#define TLV_C(n, m)                                                                                                    \
    ValueLink                                                                                                          \
    {                                                                                                                  \
        n, [](K& k) -> TColor& { return k.m; }, nullptr                                                                \
    }
// The integer form: colour is null, so the setting is copied without a colour conversion.
#define TLV_I(n, m)                                                                                                    \
    ValueLink                                                                                                          \
    {                                                                                                                  \
        n, nullptr, [](K& k) -> int32_t& { return k.m; }                                                               \
    }
#define TLV_F(n, m)                                                                                                    \
    FontLink                                                                                                           \
    {                                                                                                                  \
        n, [](K& k) -> FontSpec& { return k.m; }                                                                       \
    }

// Fields without a kit setting (the card controls, the rack panel, the clip editor) have their
// own links below.
const ValueLink kValues[] = {
    TLV_I(75, PanelShade),
    TLV_C(76, RadioGroupColor),
    TLV_C(77, PanelColor),
    TLV_C(78, PanelBorderLight),
    TLV_C(79, PanelBorderDark),
    TLV_C(81, BarColor),
    TLV_C(82, BarBorderLight),
    TLV_C(83, BarBorderDark),
    TLV_I(85, Button.BorderWidth),
    TLV_C(86, Button.Color),
    TLV_C(87, Button.HoverColor),
    TLV_C(88, Button.BorderLight),
    TLV_C(89, Button.BorderDark),
    TLV_I(94, Button2.BorderWidth),
    TLV_C(95, Button2.Color),
    TLV_C(96, Button2.HoverColor),
    TLV_C(97, Button2.BorderLight),
    TLV_C(98, Button2.BorderDark),
    TLV_I(99, ToolButton.BorderWidth),
    TLV_C(100, ToolButton.Color),
    TLV_C(101, ToolButton.HoverColor),
    TLV_C(102, ToolButton.BorderLight),
    TLV_C(103, ToolButton.BorderDark),
    TLV_C(106, ValueEditColor),
    TLV_C(108, InputColor),
    TLV_I(110, TrackBorderWidth),
    TLV_C(111, TrackColor),
    TLV_C(112, ThumbColor),
    TLV_C(113, ThumbBorderLight),
    TLV_C(114, ThumbBorderDark),
    TLV_C(115, TrackBorderDark),
    TLV_C(116, TrackBorderLight),
    TLV_I(117, TrackSurfaceShade),
    TLV_I(118, TrackBorderShade),
    TLV_I(119, PanelBorderWidth),
    TLV_I(120, PanelBorderShade),
    TLV_I(121, BarBorderWidth),
    TLV_I(122, BarBorderShade),
    TLV_I(123, Button.BorderShade),
    TLV_I(124, Button2.BorderShade),
    TLV_I(125, ToolButton.BorderShade),
    TLV_I(126, ToolBarShade),
    TLV_I(127, Button.Shade),
    TLV_I(128, Button2.Shade),
    TLV_I(129, ToolButton.Shade),
    TLV_I(130, Button.HoverShade),
    TLV_I(131, Button2.HoverShade),
    TLV_I(132, ToolButton.HoverShade),
    TLV_I(133, InputShade),
    TLV_I(134, ValueEditShade),
    TLV_I(205, Button3.BorderWidth),
    TLV_C(206, Button3.Color),
    TLV_C(207, Button3.HoverColor),
    TLV_C(208, Button3.BorderLight),
    TLV_C(209, Button3.BorderDark),
    TLV_I(210, Button3.BorderShade),
    TLV_I(211, Button3.Shade),
    TLV_I(212, Button3.HoverShade),
    TLV_C(213, CheckBoxDisabledColor),
    TLV_C(214, CheckBoxCheckedColor),
    TLV_C(215, CheckBoxUncheckedColor),
    TLV_C(216, CheckBoxIndeterminateColor),
    TLV_C(217, CheckMarkColor),
    TLV_C(218, CheckBoxBorderLight),
    TLV_C(219, CheckBoxBorderDark),
    TLV_I(220, CheckBoxBorderShade),
    TLV_I(221, CheckBoxBorderWidth),
    TLV_C(222, SpinButtonColor),
    TLV_C(223, SpinArrowColor),
    TLV_C(224, SpinBorderLight),
    TLV_C(225, SpinBorderDark),
    TLV_I(226, SpinBorderShade),
};
// These twelve numbers must be the ones IsAppFontField accepts. A font listed under a value's
// number would get a slot counted among the values and could index past the twelve fonts.
const FontLink kFonts[] = {
    TLV_F(80, PanelFont),        TLV_F(84, BarFont),
    TLV_F(90, Button.Font),      TLV_F(91, Button2.Font),
    TLV_F(92, Button.HoverFont), TLV_F(93, Button2.HoverFont),
    TLV_F(104, ToolButton.Font), TLV_F(105, ToolButton.HoverFont),
    TLV_F(107, ValueEditFont),   TLV_F(109, InputFont),
    TLV_F(135, Button3.Font),    TLV_F(136, Button3.HoverFont),
};

#undef TLV_C
#undef TLV_I
#undef TLV_F

} // namespace

// Counts the fields of the same kind that come before this one, which matches the indexes
// BuildTable hands out. Field 85 gives 8, for the values 75 to 79 and 81 to 83; field 90 gives 2,
// for the fonts 80 and 84; field 205 gives 118. The field must be an application-control number,
// since lower ones simply yield 0.
int32_t AppSlot(int32_t field)
{
    const bool font = IsAppFontField(field);
    int32_t slot = 0;
    for (int32_t n = kFirstAppField; n < field; ++n)
        if (IsAppFontField(n) == font) ++slot;
    return slot;
}

// Copies the linked fields only; 137 to 204 belong to the card panels and the clip editors, which
// have their own functions.
void ApplyToKit(const ThemeFields& f, TKitLook& kit)
{
    for (const ValueLink& l : kValues) {
        const int32_t v = f.AppValues[size_t(AppSlot(l.field))];
        if (l.colour)
            l.colour(kit) = TColor(v);
        else
            l.value(kit) = v;
    }
    for (const FontLink& l : kFonts)
        l.font(kit) = f.AppFonts[size_t(AppSlot(l.field))];
}

namespace {
// The card-control and rack-panel fields, in the order of the panel colours' values.
constexpr int32_t kFirstCardField = 137, kFirstRackField = 177;
// Walks the panel colours with their field numbers for both directions, so applying and taking
// cannot disagree on the order. The order of the visits decides which stored value goes where: a
// new visit in the middle would renumber those after it.
template <typename Visit> void VisitCardPanels(TCardPanelColors& c, Visit visit)
{
    int32_t n = kFirstCardField;
    // Ten numbers per kind: the first kind has 137 to 146, the second starts at 147. The range up
    // to 176 has room for four kinds.
    for (TCardKindColors& k : c.Kinds) {
        visit(n++, k.Face);
        visit(n++, k.Text);
        visit(n++, k.LightEdge);
        visit(n++, k.DarkEdge);
        visit(n++, k.FaceShade);
        visit(n++, k.SliderTrack);
        visit(n++, k.SliderKnob);
        visit(n++, k.SliderFrame);
        visit(n++, k.EdgeContrast);
        visit(n++, k.FrameWidth);
    }
    // Set outright instead of running on from the loop, so the rack fields stay at 177 to 185,
    // just below the first clip-editor field.
    n = kFirstRackField;
    visit(n++, c.RackBackground);
    visit(n++, c.RackReserved);
    visit(n++, c.WireFill);
    visit(n++, c.WireOutline);
    visit(n++, c.RackFill);
    visit(n++, c.WireFill2);
    visit(n++, c.WireOutline2);
    visit(n++, c.RackFill2);
    visit(n++, c.RackBackgroundShade);
}
} // namespace

void ApplyToCardPanels(const ThemeFields& f, TCardPanelColors& colours)
{
    VisitCardPanels(colours, [&](int32_t field, auto& value) {
        // The visited members may differ in type, so the stored integer is cast to whatever the
        // member is. With an auto& parameter decltype gives a reference, which has to be stripped
        // first.
        value = static_cast<std::remove_reference_t<decltype(value)>>(f.AppValues[size_t(AppSlot(field))]);
    });
}

// The colours are only read here; the parameter is not const because VisitCardPanels, shared with
// the applying direction, takes a plain reference.
void TakeFromCardPanels(ThemeFields& f, TCardPanelColors& colours)
{
    VisitCardPanels(colours, [&](int32_t field, auto& value) { f.AppValues[size_t(AppSlot(field))] = int32_t(value); });
}

// The inverse of ApplyToKit over the same links, so taking and then applying gives the kit back
// its linked settings. The kit is only read, though the accessors need it non-const.
void TakeFromKit(ThemeFields& f, TKitLook& kit)
{
    for (const ValueLink& l : kValues)
        f.AppValues[size_t(AppSlot(l.field))] = l.colour ? int32_t(l.colour(kit)) : l.value(kit);
    for (const FontLink& l : kFonts)
        f.AppFonts[size_t(AppSlot(l.field))] = l.font(kit);
}

namespace {
// The clip-editor fields in order, as the colour set keeps them: first its own colours, then
// its view colours.
constexpr int32_t kFirstClipEditorField = 186;
// The order is the stored order: Background is field 186 and IvoryPianoKeys 192; the view colours
// follow from 193.
constexpr std::array<TColor TMirelColors::*, 7> kClipEditorOwn = {
    &TMirelColors::Background, &TMirelColors::Note,           &TMirelColors::NoteMouseDown,  &TMirelColors::MajorLines,
    &TMirelColors::MinorLines, &TMirelColors::EbonyPianoKeys, &TMirelColors::IvoryPianoKeys,
};
// The clip editor has the 19 numbers from 186 to 204. One colour more would reach 205, which
// kValues gives to Button3.BorderWidth.
static_assert(kClipEditorOwn.size() + TMirelColors::kViewColorCount == 19);

// Colours is a template parameter so that one walk serves a const set, which is read, and a
// mutable one, which is filled.
template <typename Colours, typename Visit> void VisitClipEditor(Colours& colours, Visit visit)
{
    int32_t field = kFirstClipEditorField;
    for (auto member : kClipEditorOwn)
        visit(field++, colours.*member);
    for (auto& view : colours.ViewColors)
        visit(field++, view);
}
} // namespace

// Overwrites all 19 colours of the set and leaves its other members alone.
void ApplyClipEditorColours(const ThemeFields& f, TMirelColors& colours)
{
    VisitClipEditor(colours, [&](int32_t field, TColor& c) { c = TColor(f.AppValues[size_t(AppSlot(field))]); });
}

// Accepts a const set, which lets ResetDefaults pass a temporary and take the default colours
// without touching the shared set.
void TakeClipEditorColours(ThemeFields& f, const TMirelColors& colours)
{
    VisitClipEditor(colours, [&](int32_t field, const TColor& c) { f.AppValues[size_t(AppSlot(field))] = int32_t(c); });
}

} // namespace song
