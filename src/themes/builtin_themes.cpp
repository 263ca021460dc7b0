/*
 * Builds the five built-in themes from constant tables and holds the global list they live in.
 * InitializeThemes creates the scratch bitmap and the list, and CreateBuiltInThemes fills one
 * theme at a time: surfaces, value edits and buttons depend on the theme index, the standard
 * controls are the same for all. Theme 0 shows pictures for its value edits and buttons, while
 * themes 1 to 4 paint them in colours from tables. Style changes sit between BeginUpdate and
 * EndUpdate, which have to balance.
 */
#include "themes/builtin_themes.h"

#include <string>

#include "widgets/drawing.h"

namespace themes {
namespace {

constexpr const char* kPrefix = "DEDODUVOZARIR_";
constexpr const char* kKind = "gif";

// Callers pass the name without kPrefix: a small knob asks for KNOBDEFAULTSMALL and the prefix
// goes in front here. Renaming a picture resource means changing the string built by its caller as
// well.
void LoadPicture(TSPThemeControlStyle& style, const std::string& name)
{
    style.LoadResourcePicture(kPrefix + name, kKind);
}

// Leaves Font.Color alone, so a caller that wants a certain colour sets it separately.
void SetFont(TSPThemeControlStyle& style, const char* name, int32_t size, uint8_t fontStyle = 0)
{
    style.Font.Name = name;
    style.Font.Size = size;
    style.Font.Style = fontStyle;
}

// Rows written as {} have a null name. They stand for a font that the matching builder does not
// read, such as the value font of a knob, and must not reach SetFont, which would assign the null
// pointer to Font.Name.
struct FontRow {
    const char* name;
    int32_t size;
    uint8_t style;
};

// The three sizes of a standard entry: resource suffix and the fonts of each style.
struct SizeRow {
    const char* entryName;
    // Goes at the end of the picture name; the middle size has none, so Default Knob loads
    // KNOBDEFAULT.
    const char* suffix;
    // The caption font goes to the Background style, the value font to the Foreground style.
    FontRow caption;
    FontRow value;
};

constexpr SizeRow kKnobRows[] = {
    {"Small Default Knob", "SMALL", {"Small Fonts", 7, 0}, {}},
    {"Default Knob", "", {"Trebuchet Ms", 8, 0}, {}},
    {"Big Default Knob", "BIG", {"Trebuchet Ms", 8, fsBold}, {}},
};
constexpr SizeRow kFaderRows[] = {
    {"Small Default Fader", "SMALL", {"Small Fonts", 7, 0}, {"Small Fonts", 7, 0}},
    {"Medium Default Fader", "", {"Arial", 8, 0}, {"Small Fonts", 7, 0}},
    {"Big Default Fader", "BIG", {"Arial", 8, fsBold}, {"Arial", 8, 0}},
};
constexpr SizeRow kSwitchRows[] = {
    {"Small Default Switch", "SMALL", {"Small Fonts", 7, 0}, {"Small Fonts", 7, 0}},
    {"Medium Default Switch", "", {"Trebuchet Ms", 8, 0}, {"Arial", 8, 0}},
    {"Big Default Switch", "BIG", {"Arial", 9, fsBold}, {"Verdana", 9, 0}},
};
constexpr SizeRow kLabelRows[] = {
    {"Default Small Label", "SMALL", {}, {"Trebuchet Ms", 9, fsBold}},
    {"Default Label", "", {}, {"Trebuchet Ms", 14, fsBold}},
    {"Default Big Label", "BIG", {}, {"Trebuchet Ms", 22, fsBold}},
};
// AddMeters takes exactly three rows, so a fourth in this table or the next does not compile until
// its signature changes.
constexpr SizeRow kLedRows[] = {
    {"Small Default Led", "SMALL", {"Small Fonts", 7, 0}, {}},
    {"Medium Default Led", "", {"Arial", 8, 0}, {}},
    {"Big Default Led", "BIG", {"Trebuchet Ms", 9, fsBold}, {}},
};
constexpr SizeRow kMeterRows[] = {
    {"Small Default VU", "SMALL", {"Small Fonts", 7, 0}, {}},
    {"Medium Default VU", "", {"Arial", 8, 0}, {}},
    {"Big Default VU", "BIG", {"Trebuchet Ms", 9, fsBold}, {}},
};

constexpr int32_t kStripFrames = 48;
constexpr int32_t kLedFrames = 10;
constexpr int32_t kMeterFrames = 25;
constexpr TColor kCaptionColour = 0xCCCCCC;
constexpr TColor kWhite = 0xFFFFFF;

void SetFont(TSPThemeControlStyle& style, const FontRow& font) { SetFont(style, font.name, font.size, font.style); }

// The cast is unchecked, so both slider lists must create TSPThemeFader entries. SetDefaults runs
// before the styles are edited; run later, it could overwrite what is chosen here. A small
// horizontal fader loads SLIDERDEFAULTHSMALL.
void AddFaders(TSPThemeControlList& list, bool horizontal)
{
    for (const SizeRow& row : kFaderRows) {
        auto* fader = static_cast<TSPThemeFader*>(list.AddNew());
        fader->SetName(row.entryName);
        fader->SetHorizontal(horizontal);
        fader->SetDefaults(); // the slider rows: the constructor applied the knob's
        fader->Background.BeginUpdate();
        LoadPicture(fader->Background, std::string(horizontal ? "SLIDERDEFAULTH" : "SLIDERDEFAULTV") + row.suffix);
        fader->Background.SetFrameCount(kStripFrames);
        SetFont(fader->Background, row.caption);
        // Only horizontal faders override alignment and layout: 0 for the caption here, 2 for the
        // value below, both with layout 1.
        if (horizontal) {
            fader->Background.SetAlignment(0);
            fader->Background.SetLayout(1);
        }
        fader->Background.EndUpdate();
        fader->Foreground.BeginUpdate();
        SetFont(fader->Foreground, row.value);
        if (horizontal) {
            fader->Foreground.SetAlignment(2);
            fader->Foreground.SetLayout(1);
        }
        fader->Foreground.EndUpdate();
    }
}

// Serves LEDs and level meters alike, as both are cast to TSPThemeVUMeter. The caller's picture
// name already holds the orientation; the size is added here, so VUDEFAULTV plus BIG gives
// VUDEFAULTVBIG.
void AddMeters(TSPThemeControlList& list, const SizeRow (&rows)[3], const std::string& picture, int32_t frames,
               bool blend, bool horizontal)
{
    for (const SizeRow& row : rows) {
        auto* meter = static_cast<TSPThemeVUMeter*>(list.AddNew());
        meter->SetName(row.entryName);
        meter->SetBlend(blend);
        meter->SetHorizontal(horizontal);
        TSPThemeControlStyle& bg = meter->Background;
        bg.BeginUpdate();
        bg.SetFrameCount(frames);
        if (blend) bg.SetPictureTransparent(true);
        LoadPicture(bg, picture + row.suffix);
        SetFont(bg, row.caption);
        bg.Font.Color = kWhite;
        bg.EndUpdate();
    }
}

} // namespace
} // namespace themes

// Adds three sizes to each of eight lists, 24 entries per theme. It does not clear the lists
// first, so a second call on the same theme would add them all again.
void AddStandardControls(TSPTheme& theme)
{
    using namespace themes;
    for (const SizeRow& row : kKnobRows) {
        auto* knob = static_cast<TSPThemeFader*>(theme.Knobs.AddNew());
        knob->SetName(row.entryName);
        // Knobs and sliders share the class TSPThemeFader; this flag tells them apart.
        knob->SetSlider(false);
        knob->SetLineColor(0xDDDDDD);
        knob->SetLineWidth(2);
        knob->Background.BeginUpdate();
        LoadPicture(knob->Background, std::string("KNOBDEFAULT") + row.suffix);
        knob->Background.SetFrameCount(kStripFrames);
        SetFont(knob->Background, row.caption);
        knob->Background.Font.Color = kCaptionColour;
        knob->Background.EndUpdate();
    }
    AddFaders(theme.VerticalSliders, false);
    AddFaders(theme.HorizontalSliders, true);
    for (const SizeRow& row : kSwitchRows) {
        TSPThemeControl* sw = theme.Switches.AddNew();
        sw->SetName(row.entryName);
        sw->Background.BeginUpdate();
        // Background holds the off state and Foreground the on state. The size suffix follows OFF
        // or ON, as in SWITCHDEFAULTOFFSMALL.
        LoadPicture(sw->Background, std::string("SWITCHDEFAULTOFF") + row.suffix);
        SetFont(sw->Background, row.caption);
        sw->Background.EndUpdate();
        sw->Foreground.BeginUpdate();
        LoadPicture(sw->Foreground, std::string("SWITCHDEFAULTON") + row.suffix);
        SetFont(sw->Foreground, row.value);
        sw->Foreground.Font.Color = kCaptionColour;
        sw->Foreground.EndUpdate();
    }
    for (const SizeRow& row : kLabelRows) {
        TSPThemeControl* label = theme.Labels.AddNew();
        label->SetName(row.entryName);
        label->Background.BeginUpdate();
        LoadPicture(label->Background, std::string("LABELDEFAULT") + row.suffix);
        // The label picture is a tile, repeated both ways so that it can cover a label larger than
        // itself.
        label->Background.SetRepeatX(true);
        label->Background.SetRepeatY(true);
        label->Background.EndUpdate();
        label->Foreground.BeginUpdate();
        SetFont(label->Foreground, row.value);
        label->Foreground.Font.Color = kCaptionColour;
        label->Foreground.EndUpdate();
    }
    // LEDs blend between 10 frames; the meters use 25 without blending and share one table for
    // both orientations.
    AddMeters(theme.Leds, kLedRows, "LEDDEFAULT", kLedFrames, true, false);
    AddMeters(theme.VerticalMeters, kMeterRows, "VUDEFAULTV", kMeterFrames, false, false);
    AddMeters(theme.HorizontalMeters, kMeterRows, "VUDEFAULTH", kMeterFrames, false, true);
}

namespace themes {
namespace {

// Colour, then either highlight and shadow (picture and legacy rows) or shade and border shade.
struct SurfaceRow {
    const char* name;
    TColor color;
    // Wide enough for a 24-bit colour. In shade rows the values are signed and are cut to int16_t
    // later, so plainBorder must match their meaning: 0x444444 read as a shade would become
    // 0x4444, or 17476.
    int32_t a;
    int32_t b;
    const char* picture; // null: none
    TColor caption;
    bool plainBorder; // a and b are the border colours
};

// Sizes the tables that are indexed by theme. Raising it without adding rows still compiles: the
// missing rows are zero-filled, which gives null names, so kSurfaces, kThemeNames, kPaintedEdits
// and kPaintedButtons have to grow together.
constexpr int32_t kThemeCount = 5;
constexpr int32_t kSurfaceCount = 9;

// Theme 1's background surface is its default colour at three quarters, rounded.
constexpr TColor kGrayBackground = 0x454545;

// The first index is the theme, in the order of kThemeNames. Themes 1 to 4 list the same nine
// names in the same order; theme 0 has a set of its own.
constexpr SurfaceRow kSurfaces[kThemeCount][kSurfaceCount] = {
    {
        {"Default Surface", 0x333333, 0x444444, 0x222222, nullptr, 0xCCCCCC, true},
        {"Lighter Surface", 0x444444, 0x555555, 0x333333, nullptr, 0xDDDDDD, true},
        {"Darker Surface", 0x111111, 0x222222, 0x000000, nullptr, 0xDDDDDD, true},
        {"Medium Gray Tiles", 0x333333, 0x444444, 0x222222, "SURFACEDEFAULT", 0xCCCCCC, true},
        {"Lighter Gray Tiles", 0x444444, 0x555555, 0x333333, "SURFACELIGHT", 0xDDDDDD, true},
        {"Darker Gray Tiles", 0x111111, 0x222222, 0x000000, "SURFACEDARK", 0xDDDDDD, true},
        {"Medium Light", 0x6E6767, 0x757575, 0x595959, nullptr, 0xEEEEEE, true},
        {"Lighter Light", 0x787878, 0x898989, 0x696969, nullptr, 0x000000, true},
        {"Darker Surface", 0x575757, 0x656565, 0x555555, nullptr, 0xEEEEEE, true},
    },
    {
        {"Default Surface", 0x5C5C5C, 30, 10, nullptr, 0xDDDDDD, false},
        {"Default Surface 2", 0x5C5C5C, 30, 10, nullptr, 0xCCCCCC, false},
        {"Background Surface", kGrayBackground, 30, 10, nullptr, 0xDDDDDD, false},
        {"Osc Surface", 0x5C5C5C, 30, 10, nullptr, 0xCCCCCC, false},
        {"Osc Surface 2", 0x5C5C5C, 30, 10, nullptr, 0xDDDDDD, false},
        {"VFX Surface", 0x5C5C5C, 30, 10, nullptr, 0xDDDDDD, false},
        {"VFX Surface 2", 0x5C5C5C, 30, 10, nullptr, 0xEEEEEE, false},
        {"FX Surface", 0x5C5C5C, 30, 10, nullptr, 0xEBEBEB, false},
        {"FX Surface 2", 0x5C5C5C, 30, 10, nullptr, 0xEEEEEE, false},
    },
    {
        {"Default Surface", 0x686868, 34, 20, nullptr, 0xDDDDDD, false},
        {"Default Surface 2", 0x707070, -26, -45, nullptr, 0xCCCCCC, false},
        {"Background Surface", 0x808080, 70, 20, nullptr, 0xDDDDDD, false},
        {"Osc Surface", 0x333333, 0x444444, 0x222222, "SURFACEDEFAULT", 0xCCCCCC, true},
        {"Osc Surface 2", 0x444444, 0x555555, 0x333333, "SURFACELIGHT", 0xDDDDDD, true},
        {"VFX Surface", 0x707070, -50, -20, nullptr, 0xDDDDDD, false},
        {"VFX Surface 2", 0x5A5A5A, 50, -20, nullptr, 0xEEEEEE, false},
        {"FX Surface", 0x64463C, 50, -20, nullptr, 0xEBEBEB, false},
        {"FX Surface 2", 0x8C5A50, -30, -20, nullptr, 0xEEEEEE, false},
    },
    {
        {"Default Surface", 0x645A50, 14, 20, nullptr, 0xDDDDDD, false},
        {"Default Surface 2", 0x5A5046, -26, -45, nullptr, 0xCCCCCC, false},
        {"Background Surface", 0x463732, 70, 20, nullptr, 0xDDDDDD, false},
        {"Osc Surface", 0x463C32, -36, -26, nullptr, 0xCCCCCC, false},
        {"Osc Surface 2", 0x5F554B, -67, 16, nullptr, 0xDDDDDD, false},
        {"VFX Surface", 0x483C36, -70, 10, nullptr, 0xDDDDDD, false},
        {"VFX Surface 2", 0x735450, 50, -10, nullptr, 0xEEEEEE, false},
        {"FX Surface", 0x64463C, 50, -20, nullptr, 0xEBEBEB, false},
        {"FX Surface 2", 0x96645A, 30, -20, nullptr, 0xEEEEEE, false},
    },
    {
        {"Default Surface", 0x64463C, 50, -20, nullptr, 0xEBEBEB, false},
        {"Default Surface 2", 0x64463C, -50, 20, nullptr, 0xCCCCCC, false},
        {"Background Surface", 0x64463C, 50, -20, nullptr, 0xDDDDDD, false},
        {"Osc Surface", 0x64463C, 50, -20, nullptr, 0xCCCCCC, false},
        {"Osc Surface 2", 0x64463C, -50, -20, nullptr, 0xDDDDDD, false},
        {"VFX Surface", 0x64463C, 50, -20, nullptr, 0xDDDDDD, false},
        {"VFX Surface 2", 0x64463C, 50, -20, nullptr, 0xEEEEEE, false},
        {"FX Surface", 0x64463C, 50, -20, nullptr, 0xEBEBEB, false},
        {"FX Surface 2", 0x64463C, 50, -20, nullptr, 0xEEEEEE, false},
    },
};

constexpr const char* kThemeNames[kThemeCount] = {"Legacy Tolvane Theme", "Gray Tolvane Theme", "Gray Tolvane Theme 2",
                                                  "Teal Tolvane Theme", "Blue Tolvane Theme"};

// Common starting point that AddSurfaces then refines, so it must run before the row's own colours
// are applied; run afterwards, it would reset the caption colour to 0xDDDDDD.
void SetSurfaceTiles(TSPThemeControl& surface)
{
    surface.Background.BeginUpdate();
    surface.Background.BorderWidth = 1;
    surface.Background.SetRepeatX(true);
    surface.Background.SetRepeatY(true);
    surface.Background.SetTransparent(false);
    surface.Background.EndUpdate();
    surface.Foreground.BeginUpdate();
    SetFont(surface.Foreground, "Trebuchet Ms", 9, fsBold);
    surface.Foreground.Font.Color = 0xDDDDDD;
    surface.Foreground.EndUpdate();
}

void AddSurfaces(TSPTheme& theme, const SurfaceRow (&rows)[kSurfaceCount])
{
    for (const SurfaceRow& row : rows) {
        TSPThemeControl* surface = theme.Surfaces.AddNew();
        surface->SetName(row.name);
        SetSurfaceTiles(*surface);
        surface->Foreground.BeginUpdate();
        surface->Foreground.Font.Color = row.caption;
        surface->Foreground.EndUpdate();
        TSPThemeControlStyle& bg = surface->Background;
        bg.BeginUpdate();
        bg.SetColor(row.color);
        // The first row of theme 0 sets highlight 0x444444 and shadow 0x222222 around 0x333333;
        // the first row of theme 1 sets shade 30 and border shade 10 instead.
        if (row.plainBorder) {
            bg.SetBorderHighlight(TColor(row.a));
            bg.SetBorderShadow(TColor(row.b));
        } else {
            bg.SetShade(int16_t(row.a));
            bg.SetBorderShade(int16_t(row.b));
        }
        if (row.picture) LoadPicture(bg, row.picture);
        bg.EndUpdate();
    }
}

// AddValueEdits treats the first two rows as the small ones by their position, so new rows go
// after them. Here a suffix can combine width and size, as in WIDESMALL.
constexpr SizeRow kValueSizeRows[] = {
    {"Small ValueEdit", "SMALL", {"Arial", 8, 0}, {"Tahoma", 8, 0}},
    {"Wide Small ValueEdit", "WIDESMALL", {"Arial", 8, 0}, {"Tahoma", 8, 0}},
    {"Medium ValueEdit", "", {"Trebuchet Ms", 8, 0}, {"Arial", 8, 0}},
    {"Wide Medium ValueEdit", "WIDE", {"Trebuchet Ms", 8, 0}, {"Arial", 8, 0}},
    {"Big ValueEdit", "BIG", {"Arial", 9, fsBold}, {"Verdana", 9, 0}},
    {"Wide Big ValueEdit", "WIDEBIG", {"Arial", 9, fsBold}, {"Verdana", 9, 0}},
};

constexpr SizeRow kButtonSizes[] = {
    {"Small Default Button", "SMALL", {"Small Fonts", 7, 0}, {"Small Fonts", 7, 0}},
    {"Medium Default Button", "", {"Trebuchet Ms", 8, fsBold | fsUnderline}, {"Arial", 8, fsBold}},
    {"Big Default Button", "BIG", {"Arial", 9, fsBold}, {"Verdana", 9, 0}},
};

struct PaintedEdit {
    TColor color;
    int16_t shade;
    int16_t borderShade;
    // ScaleColor applies this to color to get the Foreground colour, so one base colour serves
    // both states.
    float factor;
    TColor caption;
    TColor value;
};

// Themes 1 to 4.
constexpr PaintedEdit kPaintedEdits[kThemeCount - 1] = {
    {0xD4D4D4, -32, 20, 1.3f, 0xC0C0C0, 0x170000},
    {0xD2D2D2, 32, 20, 1.6f, 0xEBEBEB, 0x000000},
    {0x4A4036, 12, 20, 1.6f, 0xC8C0C0, 0xF2DEDE},
    {0xB29191, -22, 10, 1.2f, 0xDEDEDE, 0x000000},
};

// Off values go to the Background style, on values to the Foreground style. There is no text
// colour here because AddButtons uses the same four for all themes.
struct PaintedButton {
    TColor offColor;
    int16_t offShade, offBorderShade;
    TColor onColor;
    int16_t onShade, onBorderShade;
};

// Row 0 belongs to theme 1. The on shades are the off shades with the sign reversed, so a button's
// shading flips when it is switched on.
constexpr PaintedButton kPaintedButtons[kThemeCount - 1] = {
    {0xC0B6B6, 16, 10, 0xFFF5F5, -16, -10},
    {0xB6B6B6, 26, 20, 0xFFFFFF, -26, -20},
    {0xC0B6B6, 16, 10, 0xFFF5F5, -16, -10},
    {0xC0A2A2, 16, 10, 0xFFE1E1, -16, -10},
};

// Pictures and fonts of a value edit or button; both styles stay in update for the caller.
TSPThemeControl* AddPictureEntry(TSPThemeControlList& list, const SizeRow& size, const std::string& picture)
{
    TSPThemeControl* entry = list.AddNew();
    entry->SetName(size.entryName);
    // EndEntryUpdate closes these two; an early return between the calls would leave the styles in
    // update.
    entry->Background.BeginUpdate();
    entry->Foreground.BeginUpdate();
    // Base name, state, then size: VALUEEDITDEFAULT, OFF and WIDESMALL give
    // VALUEEDITDEFAULTOFFWIDESMALL.
    LoadPicture(entry->Background, picture + "OFF" + size.suffix);
    LoadPicture(entry->Foreground, picture + "ON" + size.suffix);
    SetFont(entry->Background, size.caption);
    SetFont(entry->Foreground, size.value);
    return entry;
}

void EndEntryUpdate(TSPThemeControl& entry)
{
    entry.Background.EndUpdate();
    entry.Foreground.EndUpdate();
}

// The pictures are loaded for every theme, but in themes 1 to 4 the styles are told to ignore them
// and use the painted colours.
void AddValueEdits(TSPTheme& theme, int32_t index)
{
    for (size_t i = 0; i < std::size(kValueSizeRows); ++i) {
        TSPThemeControl* edit = AddPictureEntry(theme.ValueEdits, kValueSizeRows[i], "VALUEEDITDEFAULT");
        if (index == 0) {
            const bool small = i < 2;
            edit->Background.Font.Color = small ? 0xEEDDDD : 0xEEEEEE;
            edit->Foreground.Font.Color = small ? 0x111111 : 0xFFFFFF;
            edit->Foreground.SetIdleTextColor(small ? 0x000000 : 0x008800);
        } else {
            // The painted tables have no row for theme 0, so theme 1 reads row 0; index 0 must not
            // get here.
            const PaintedEdit& p = kPaintedEdits[index - 1];
            for (TSPThemeControlStyle* style : {&edit->Background, &edit->Foreground}) {
                style->SetIgnorePicture(true);
                style->SetShade(p.shade);
                style->SetBorderShade(p.borderShade);
            }
            edit->Background.SetColor(p.color);
            edit->Foreground.SetColor(ScaleColor(p.color, p.factor));
            edit->Background.Font.Color = p.caption;
            edit->Foreground.Font.Color = p.value;
            edit->Foreground.SetIdleTextColor(p.value);
        }
        EndEntryUpdate(*edit);
    }
}

// Theme 0 stops after the text colours and shows its pictures; the others add colours, shades and
// a border of 1 for both states.
void AddButtons(TSPTheme& theme, int32_t index)
{
    for (const SizeRow& size : kButtonSizes) {
        TSPThemeControl* button = AddPictureEntry(theme.Buttons, size, "BUTTONDEFAULT");
        button->Background.Font.Color = 0xEEEEEE;
        button->Background.SetIdleTextColor(0xDDDDDD);
        button->Foreground.Font.Color = 0x444444;
        button->Foreground.SetIdleTextColor(0x333333);
        if (index > 0) {
            const PaintedButton& p = kPaintedButtons[index - 1];
            for (TSPThemeControlStyle* style : {&button->Background, &button->Foreground}) {
                style->SetIgnorePicture(true);
                style->BorderWidth = 1;
            }
            button->Background.SetColor(p.offColor);
            button->Background.SetShade(p.offShade);
            button->Background.SetBorderShade(p.offBorderShade);
            button->Foreground.SetColor(p.onColor);
            button->Foreground.SetShade(p.onShade);
            button->Foreground.SetBorderShade(p.onBorderShade);
        }
        EndEntryUpdate(*button);
    }
}

} // namespace
} // namespace themes

// The index i ties the tables together: name, surfaces, painted edits and buttons all belong to
// theme i. Each theme is complete before it is added.
void CreateBuiltInThemes(TSPThemes& list)
{
    using namespace themes;
    for (int32_t i = 0; i < kThemeCount; ++i) {
        auto theme = std::make_unique<TSPTheme>();
        theme->SetName(kThemeNames[i]);
        AddSurfaces(*theme, kSurfaces[i]);
        AddValueEdits(*theme, i);
        AddButtons(*theme, i);
        AddStandardControls(*theme);
        // Ownership passes to the list; theme is null from here on.
        list.Add(std::move(theme));
    }
}

namespace themes {
namespace {
// The owning pointers. GlobalThemes and ThemeScratchBitmap are plain copies of their addresses and
// must not outlive them.
std::unique_ptr<TSPThemes> gGlobalThemes;
std::unique_ptr<TBitmap> gScratchBitmap;
} // namespace

// A second call does nothing while the list exists; after FinalizeThemes it builds everything
// anew. The scratch bitmap is made and published first, so it is available to whatever runs while
// the themes are built.
void InitializeThemes()
{
    if (gGlobalThemes) return;
    gScratchBitmap = CreateWorkBitmap();
    gScratchBitmap->Canvas().FillRect({0, 0, gScratchBitmap->Width(), gScratchBitmap->Height()});
    ThemeScratchBitmap = gScratchBitmap.get();
    gGlobalThemes = std::make_unique<TSPThemes>();
    GlobalThemes = gGlobalThemes.get();
    CreateBuiltInThemes(*gGlobalThemes);
}

// Each public pointer is cleared before its object goes, so neither is left pointing at freed
// memory. Code that runs while the themes are destroyed finds both pointers null.
void FinalizeThemes()
{
    ThemeScratchBitmap = nullptr;
    gScratchBitmap.reset();
    GlobalThemes = nullptr;
    gGlobalThemes.reset();
}

} // namespace themes
