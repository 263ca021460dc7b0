/*
 * Builds theme entries with default styles for their kind, keeps them in lists, and saves and
 * loads whole themes. TSPThemeControl::Create constructs an entry and then initializes it: the
 * change hooks are connected first, then the default rows are applied, the common row before the
 * kind's own. A theme is thirteen such lists in a fixed order, which saving, loading, copying and
 * clearing all walk. What each SaveToStream writes must match, field by field, what its
 * LoadFromStream reads. Loading fills a separate theme and moves the entries over only after
 * everything was read.
 */
#include "themes/theme.h"

#include <optional>

#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "themes/editor_support.h"
#include "widgets/drawing.h"

namespace themes {
namespace {

// One row of a kind's defaults; fields left empty keep their value.
struct StyleDefaults {
    // The tables below fill these fields by position, so reordering them changes what the rows
    // mean. A 0 in an optional field is a value to set, while {} or a field left off the end is
    // empty and keeps what the style already has.
    std::optional<TColor> color;
    std::optional<uint8_t> borderWidth;
    std::optional<TColor> highlight;
    std::optional<TColor> shadow;
    const char* fontName = nullptr; // with the size, style and colour below
    int32_t fontSize = 0;
    uint8_t fontStyle = 0;
    std::optional<TColor> fontColor;
    std::optional<bool> transparent;
    std::optional<bool> pictureTransparent;
    std::optional<uint8_t> alignment;
    std::optional<uint8_t> layout;
    std::optional<TColor> idleTextColor;
    bool emptyPicture = false; // FrameCount 1 and no picture
};

constexpr uint8_t kLeft = 0, kCentre = 1, kRight = 2;
constexpr uint8_t kTop = 0, kMiddle = 1, kBottom = 2;
constexpr TColor kCaption = 0xCCCCCC;

struct KindDefaults {
    StyleDefaults background;
    StyleDefaults foreground;
};

// Applied to every new entry before its kind's row, so it gives every field a value; whatever a
// later row leaves empty comes from here.
const KindDefaults kBase{
    {0x555555, 1, 0, 0, "Arial", 8, 0, kCaption, false, false, kCentre, kTop, 0, true},
    {0x999999, 2, 0xAAAAAA, 0x222222, "Small Fonts", 7, 0, kCaption, false, false, kCentre, kTop, 0, true},
};
const KindDefaults kKnob{
    {0x555555, 1, 0x777777, 0, "Arial", 8, 0, kCaption, true, true, kCentre, kTop},
    {0xFFFFFF, 1, 0xAAAAAA, 0x222222, "Small Fonts", 7, 0, kCaption, false, true, kCentre, kBottom},
};
const KindDefaults kSlider{
    {0x555555, 1, 0, 0, "Arial", 8, 0, kCaption, true, true, kCentre, kTop},
    {0x999999, 1, 0xAAAAAA, 0x222222, "Small Fonts", 7, 0, kCaption, true, true, kCentre, kBottom},
};
const KindDefaults kSwitch{
    {0, 1, 0x777777, 0x777777, "Arial", 8, 0, kCaption, true, true, kCentre, kTop},
    {0x00FF00, 1, 0, 0x777777, "Arial", 8, fsBold | fsUnderline, kCaption, true, true, kRight, kTop},
};
// The foreground's empty highlight and shadow leave the kBase values, 0xAAAAAA and 0x222222, in
// place.
const KindDefaults kLabel{
    {0xD2D2D2, 1, 0x333333, 0, nullptr, 0, 0, {}, false, false},
    {0xFFFFFF, 0, {}, {}, "Arial", 10, fsBold, 0x444444, {}, {}, kCentre, kMiddle},
};
const KindDefaults kMeter{
    {0, 1, 0x444444, 0x444444, nullptr, 0, 0, {}, true, true, kCentre, kTop},
    {0x00FF00, 0, 0, 0, nullptr, 0, 0, {}, true, true, kCentre, kBottom},
};
const KindDefaults kSurface{
    {0xCCCCCC, 1, 0xDDDDDD, 0xBBBBBB, nullptr, 0, 0, {}, false, false},
    {0x333333, 0, {}, {}, "Arial", 10, fsBold, 0x444444, true, {}, kLeft, kTop},
};
const KindDefaults kValueEdit{
    {0xFFFFFF, 0, 0, 0, "Arial", 8, 0, 0x000000, false, false, kCentre, kTop, {}, true},
    {0xEEEEEE, 0, 0xAAAAAA, 0x222222, "Small Fonts", 7, 0, 0x000000, false, false, kCentre, kMiddle, 0xEEEEEE, true},
};

void Apply(TSPThemeControlStyle& style, const StyleDefaults& d)
{
    style.BeginUpdate();
    if (d.color) style.SetColor(*d.color);
    if (d.borderWidth) style.BorderWidth = *d.borderWidth;
    if (d.highlight) style.SetBorderHighlight(*d.highlight);
    if (d.shadow) style.SetBorderShadow(*d.shadow);
    // Name, size and style are set together or not at all: without a name, the row's size 0 is not
    // applied. A meter's background therefore keeps the Arial 8 it got from kBase.
    if (d.fontName) {
        style.Font.Name = d.fontName;
        style.Font.Size = d.fontSize;
        style.Font.Style = d.fontStyle;
    }
    if (d.fontColor) style.Font.Color = *d.fontColor;
    if (d.transparent) style.SetTransparent(*d.transparent);
    if (d.pictureTransparent) style.SetPictureTransparent(*d.pictureTransparent);
    if (d.alignment) style.SetAlignment(*d.alignment);
    if (d.layout) style.SetLayout(*d.layout);
    if (d.idleTextColor) style.SetIdleTextColor(*d.idleTextColor);
    if (d.emptyPicture) {
        style.SetFrameCount(1);
        style.ResetPicture();
    }
    style.EndUpdate();
}

void Apply(TSPThemeControl& entry, const KindDefaults& d)
{
    Apply(entry.Background, d.background);
    Apply(entry.Foreground, d.foreground);
}

// Names pass through here on both saving and loading, so blanks around a name do not survive a
// round trip.
std::string Trimmed(const std::string& text) { return fnd::TrimBlanks(text); }

std::recursive_mutex gThemeLock;

} // namespace
} // namespace themes

TSPThemes* GlobalThemes = nullptr;
TBitmap* ThemeScratchBitmap = nullptr;

std::recursive_mutex& ThemeLock() { return themes::gThemeLock; }
// Each call needs its own UnlockThemeDrawing on the same thread; pairs may nest because the mutex
// is recursive.
void LockThemeDrawing() { themes::gThemeLock.lock(); }
void UnlockThemeDrawing() { themes::gThemeLock.unlock(); }

// ---- entries ----

TSPThemeControl::TSPThemeControl(TSPThemeItemClass itemClass) : itemClass_(itemClass) {}

// Faders and meters have classes of their own because they store extra fields in the stream; every
// other kind shares TSPThemeKindControl and differs by itemClass. Initialize has to follow
// construction, since a virtual call made from the base constructor would not reach the derived
// overrides.
std::unique_ptr<TSPThemeControl> TSPThemeControl::Create(TSPThemeItemClass itemClass, TSPTheme*)
{
    std::unique_ptr<TSPThemeControl> entry;
    switch (itemClass) {
    case TSPThemeItemClass::Fader:
        entry = std::make_unique<TSPThemeFader>();
        break;
    case TSPThemeItemClass::VUMeter:
        entry = std::make_unique<TSPThemeVUMeter>();
        break;
    default:
        entry = std::make_unique<TSPThemeKindControl>(itemClass);
        break;
    }
    entry->Initialize();
    return entry;
}

void TSPThemeControl::Initialize()
{
    // The hooks capture this, so an entry must keep its address for life. It does: entries cannot
    // be copied, and lists hold them by unique_ptr, so growing a list or TakeFrom moves only the
    // pointer.
    Background.OnChange = [this](TSPThemeControlStyle&) { Changed(); };
    Foreground.OnChange = [this](TSPThemeControlStyle&) { Changed(); };
    SetDefaults();
}

void TSPThemeControl::SetDefaults() { themes::Apply(*this, themes::kBase); }

// Only the name and the pictures go; this method does not itself touch colours, fonts or borders.
void TSPThemeControl::Clear()
{
    Name.clear();
    Foreground.ClearPicture();
    Background.ClearPicture();
}

void TSPThemeControl::ClearPictures()
{
    Background.FreeBitmap();
    Foreground.FreeBitmap();
    Foreground.ResetPicture();
    Background.ResetPicture();
    // Written straight to the field, not through SetFrameCount. A value of -1 still passes the
    // FrameCount <= 1 test in the meter's DoChanged.
    Background.FrameCount = -1;
    Foreground.FrameCount = -1;
    Background.PictureName.clear();
    Foreground.PictureName.clear();
}

// The item class is not copied. Derived classes call this first and then add their own fields if
// the source is of their type.
void TSPThemeControl::Assign(const TSPThemeControl& source)
{
    Background.Assign(source.Background);
    Foreground.Assign(source.Foreground);
    SetName(source.Name);
}

// Each style has a single place for the saved values, so pairs must not nest on one entry. With
// Alignment 1 saved and then set to 0, a second Begin would save the 0, and the 1 would be lost.
void TSPThemeControl::BeginStyleOverride()
{
    for (TSPThemeControlStyle* style : {&Background, &Foreground}) {
        ++style->UpdateCount;
        style->savedAlignment_ = style->Alignment;
        style->savedLayout_ = style->Layout;
    }
}

void TSPThemeControl::EndStyleOverride()
{
    for (TSPThemeControlStyle* style : {&Background, &Foreground}) {
        // The test keeps an unmatched call from taking the count below zero. Alignment and Layout
        // are then put back as plain fields, so their setters do not run.
        if (style->UpdateCount > 0) --style->UpdateCount;
        style->Alignment = style->savedAlignment_;
        style->Layout = style->savedLayout_;
    }
}

// Order is part of the format: name, Background, Foreground, then whatever the derived class
// appends. The version is passed on to the styles, which read their fields by it.
void TSPThemeControl::LoadFromStream(TStream& s, int32_t version)
{
    Name = themes::Trimmed(ReadLongStr(s));
    Background.LoadFromStream(s, version);
    Foreground.LoadFromStream(s, version);
}

void TSPThemeControl::SaveToStream(TStream& s) const
{
    WriteLongStr(s, themes::Trimmed(Name));
    Background.SaveToStream(s);
    Foreground.SaveToStream(s);
}

void TSPThemeKindControl::SetDefaults()
{
    // The common row has to come first; applied afterwards, it would overwrite the kind's values.
    TSPThemeControl::SetDefaults();
    switch (ItemClass()) {
    case TSPThemeItemClass::Switch:
        themes::Apply(*this, themes::kSwitch);
        break;
    case TSPThemeItemClass::Label:
        themes::Apply(*this, themes::kLabel);
        break;
    case TSPThemeItemClass::Surface:
        themes::Apply(*this, themes::kSurface);
        break;
    case TSPThemeItemClass::ValueEdit:
        themes::Apply(*this, themes::kValueEdit);
        break;
    default: // scopes, envelopes and buttons keep the common defaults
        break;
    }
}

void TSPThemeFader::Initialize()
{
    // Slider still has its initial false while this call applies the defaults, so a new fader
    // starts with the kKnob styles and then gets Slider true. A later SetDefaults call picks
    // kSlider.
    TSPThemeControl::Initialize();
    Slider = true;
    Horizontal = false;
    PointerKind = 1;
    LineColor = 0xFFFFFF;
    LineWidth = 2;
}

void TSPThemeFader::SetDefaults()
{
    TSPThemeControl::SetDefaults();
    themes::Apply(*this, Slider ? themes::kSlider : themes::kKnob);
}

void TSPThemeFader::LoadFromStream(TStream& s, int32_t version)
{
    TSPThemeControl::LoadFromStream(s, version);
    // These follow the two styles in every stream version: three single bytes, then two 32-bit
    // values, 11 bytes in all. SaveToStream writes them in the same order.
    Slider = ReadByte(s) != 0;
    Horizontal = ReadByte(s) != 0;
    PointerKind = ReadByte(s);
    LineWidth = ReadInt32(s);
    LineColor = TColor(ReadInt32(s));
}

void TSPThemeFader::SaveToStream(TStream& s) const
{
    TSPThemeControl::SaveToStream(s);
    WriteByte(s, Slider);
    WriteByte(s, Horizontal);
    WriteByte(s, PointerKind);
    WriteInt32(s, LineWidth);
    WriteInt32(s, int32_t(LineColor));
}

void TSPThemeFader::Assign(const TSPThemeControl& source)
{
    TSPThemeControl::Assign(source);
    // A source of another class gives only its name and styles; the fader fields then keep their
    // values.
    if (auto* fader = dynamic_cast<const TSPThemeFader*>(&source)) {
        Horizontal = fader->Horizontal;
        Slider = fader->Slider;
        PointerKind = fader->PointerKind;
        LineColor = fader->LineColor;
        LineWidth = fader->LineWidth;
    }
}

void TSPThemeVUMeter::Initialize()
{
    TSPThemeControl::Initialize();
    SetDefaults();
}

void TSPThemeVUMeter::SetDefaults()
{
    TSPThemeControl::SetDefaults();
    themes::Apply(*this, themes::kMeter);
}

// Builds the strip of frames between the off and on pictures, or takes a generated one back.
// SetBlend only stores its flag, so a caller that changes Blend must call Changed for the strip to
// follow.
void TSPThemeVUMeter::DoChanged()
{
    // The pictures decode only when a strip may be made of them.
    const bool blends = Blend && Background.FrameCount <= 1;
    // If blending is off, or the background already has several frames, off is null and so on is
    // null too. The test below checks on first, so it never reads the size of a missing picture.
    const TBitmap* off = blends ? Background.Graphic() : nullptr;
    const TBitmap* on = off ? Foreground.Graphic() : nullptr;
    // Both sizes must be equal: two 10 by 40 pictures blend, while 10 by 40 with 12 by 40 does
    // not.
    if (!on || off->Width() != on->Width() || off->Height() != on->Height()) {
        // A strip made from an on picture that no longer fits goes back to the plain picture.
        if (Background.GeneratedFrames >= 2) Background.UpdateBitmap();
        return;
    }
    constexpr int32_t kBlendFrames = 24;
    Background.BuildBlendStrip(*off, *on, kBlendFrames);
}

// Blend is read after the styles: the strip is built once it is known, so a loaded meter
// looks as it did when saved.
void TSPThemeVUMeter::LoadFromStream(TStream& s, int32_t version)
{
    TSPThemeControl::LoadFromStream(s, version);
    Blend = ReadByte(s) != 0;
    Horizontal = ReadByte(s) != 0;
    DoChanged();
}

void TSPThemeVUMeter::SaveToStream(TStream& s) const
{
    TSPThemeControl::SaveToStream(s);
    WriteByte(s, Blend);
    WriteByte(s, Horizontal);
}

void TSPThemeVUMeter::Assign(const TSPThemeControl& source)
{
    TSPThemeControl::Assign(source);
    // Blend arrives after the styles were assigned, so any change they reported was handled with
    // the old flag. The DoChanged call at the end settles the strip with the new one.
    if (auto* meter = dynamic_cast<const TSPThemeVUMeter*>(&source)) {
        Blend = meter->Blend;
        Horizontal = meter->Horizontal;
        DoChanged();
    }
}

// ---- lists ----

TSPThemeControl* TSPThemeControlList::Items(int32_t index) const
{
    // The range is tested on the signed index, before the cast would turn a negative one into a
    // huge size.
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

TSPThemeControl* TSPThemeControlList::GetControl(int32_t index) const
{
    // Also keeps the remainder below from dividing by zero.
    if (items_.empty()) return nullptr;
    if (index >= 0 && index < Count()) return Items(index);
    // With 3 entries, index 7 gives entry 1 and index -3 gives entry 0, while -1 stays -1 and
    // Items returns null.
    return Items(index % Count()); // the remainder keeps the index's sign
}

// Takes ownership. The entry must not be null, as FillMenu and SaveToStream use each one untested.
// The returned pointer stays valid while the list grows and ends with Clear, unless TakeFrom has
// moved the entry to another list.
TSPThemeControl* TSPThemeControlList::Add(std::unique_ptr<TSPThemeControl> entry)
{
    items_.push_back(std::move(entry));
    return items_.back().get();
}

TSPThemeControl* TSPThemeControlList::AddNew() { return Add(TSPThemeControl::Create(ItemClass, Theme)); }

void TSPThemeControlList::FillMenu(TMenuItemModel& parent, int32_t currentIndex,
                                   const TMenuItemModel::TClick& onClick) const
{
    // The tag is the plain list index, and currentIndex is compared without wrapping: 7 marks
    // nothing in a list of 3, although GetControl would find an entry for it.
    for (int32_t i = 0; i < Count(); ++i) {
        themes::AddMenuItem(parent, items_[size_t(i)]->Name, i, i == currentIndex, onClick);
    }
}

void TSPThemeControlList::LoadFromStream(TStream& s, int32_t version)
{
    // A count of zero or less adds nothing. Entries are appended one at a time, so an exception
    // partway leaves the earlier ones in this list; TSPTheme::LoadFromStream therefore calls this
    // on a temporary theme.
    const int32_t count = ReadInt32(s);
    for (int32_t i = 0; i < count; ++i) {
        auto entry = TSPThemeControl::Create(ItemClass, Theme);
        entry->LoadFromStream(s, version);
        Add(std::move(entry));
    }
}

void TSPThemeControlList::SaveToStream(TStream& s) const
{
    WriteInt32(s, Count());
    for (const auto& entry : items_)
        entry->SaveToStream(s);
}

// Appends deep copies without clearing first. The source must be another list, since adding to the
// vector while walking it would invalidate the loop.
void TSPThemeControlList::CopyFrom(const TSPThemeControlList& source)
{
    for (const auto& from : source.items_) {
        auto entry = TSPThemeControl::Create(ItemClass, Theme);
        entry->Assign(*from);
        Add(std::move(entry));
    }
}

void TSPThemeControlList::TakeFrom(TSPThemeControlList& source)
{
    for (auto& entry : source.items_)
        items_.push_back(std::move(entry));
    // The moved-from pointers are null, so they are dropped to keep the source free of null
    // entries.
    source.items_.clear();
}

// ---- themes ----

TSPTheme::TSPTheme()
    : VerticalSliders(this, TSPThemeItemClass::Fader), HorizontalSliders(this, TSPThemeItemClass::Fader),
      Knobs(this, TSPThemeItemClass::Fader), Leds(this, TSPThemeItemClass::VUMeter),
      VerticalMeters(this, TSPThemeItemClass::VUMeter), HorizontalMeters(this, TSPThemeItemClass::VUMeter),
      Labels(this, TSPThemeItemClass::Label), Surfaces(this, TSPThemeItemClass::Surface),
      Switches(this, TSPThemeItemClass::Switch), Scopes(this, TSPThemeItemClass::Scope),
      Envelopes(this, TSPThemeItemClass::Envelope), Buttons(this, TSPThemeItemClass::Button),
      ValueEdits(this, TSPThemeItemClass::ValueEdit)
{
}

// This order is the file format. Moving a list would make existing streams load into the wrong
// kinds, and the first nine places also decide what a version 1 stream contains.
std::array<TSPThemeControlList*, TSPTheme::kListCount> TSPTheme::StreamLists()
{
    return {&VerticalSliders, &HorizontalSliders, &Knobs,  &Leds,      &VerticalMeters, &HorizontalMeters, &Labels,
            &Surfaces,        &Switches,          &Scopes, &Envelopes, &Buttons,        &ValueEdits};
}

std::array<const TSPThemeControlList*, TSPTheme::kListCount> TSPTheme::StreamLists() const
{
    // The cast is harmless because the other overload only takes addresses; callers here get
    // pointers to const.
    auto lists = const_cast<TSPTheme*>(this)->StreamLists();
    std::array<const TSPThemeControlList*, kListCount> out{};
    for (size_t i = 0; i < lists.size(); ++i)
        out[i] = lists[i];
    return out;
}

// Empties the lists but keeps Name.
void TSPTheme::Clear()
{
    for (TSPThemeControlList* list : StreamLists())
        list->Clear();
}

void TSPTheme::CopyFrom(const TSPTheme& source)
{
    // Without this test, copying a theme to itself would clear the source before reading it.
    if (&source == this) return;
    Clear();
    SetName(source.Name);
    const auto from = source.StreamLists();
    const auto to = StreamLists();
    for (size_t i = 0; i < to.size(); ++i)
        to[i]->CopyFrom(*from[i]);
}

bool TSPTheme::LoadFromStream(TStream& s)
{
    constexpr std::string_view kTag = "SPTT";
    char tag[4] = {};
    // On a mismatch the stream is not rewound; it stays after the bytes read for the tag.
    if (s.Read(tag, 4) != 4 || std::string_view(tag, 4) != kTag) return false;
    // Everything is read into a theme of its own first, so a damaged stream changes nothing.
    TSPTheme read;
    // Unsigned, so a stored -1 becomes 4294967295 and counts as newer than 4. It is then read as
    // version 4 with all thirteen lists, instead of passing the version <= 1 test.
    const uint32_t version = uint32_t(ReadInt32(s));
    // Versions past the newest read like it; the fields below compare signed.
    const int32_t fieldVersion = version > uint32_t(kStreamVersion) ? kStreamVersion : int32_t(version);
    read.Name = themes::Trimmed(ReadLongStr(s));
    const auto lists = read.StreamLists();
    constexpr size_t kFirstVersionLists = 9;
    for (size_t i = 0; i < lists.size(); ++i) {
        // Versions 0 and 1 end after Switches, the ninth list; Scopes, Envelopes, Buttons and
        // ValueEdits stay empty.
        if (i >= kFirstVersionLists && version <= 1) break;
        lists[i]->LoadFromStream(s, fieldVersion);
    }
    // Nothing of this theme changes before this point. The entries are moved, not copied, so their
    // styles need no second load.
    Name = read.Name;
    const auto to = StreamLists();
    for (size_t i = 0; i < to.size(); ++i)
        to[i]->TakeFrom(*lists[i]);
    return true;
}

void TSPTheme::SaveToStream(TStream& s) const
{
    WriteTag(s, "SPTT");
    // The newest version is always written, so all thirteen lists must follow, empty ones
    // included.
    WriteInt32(s, kStreamVersion);
    WriteLongStr(s, themes::Trimmed(Name));
    for (const TSPThemeControlList* list : StreamLists())
        list->SaveToStream(s);
}

bool TSPTheme::LoadFromFile(const std::string& fileName)
{
    try {
        TFileStream file(fileName, fmOpenRead);
        file.SetPosition(0);
        // False means the tag did not match, which gets its own message; stream errors while
        // opening or reading go to the handler below.
        if (!LoadFromStream(file)) {
            ShowErrorMessage("\"" + fileName + "\" is not a theme file.");
            return false;
        }
        return true;
    } catch (const EStreamError& e) {
        ShowErrorMessage("Cannot read the theme \"" + fileName + "\": " + e.what());
        return false;
    }
}

bool TSPTheme::SaveToFile(const std::string& fileName) const
{
    // The whole theme is written to memory first, so an exception while saving the entries leaves
    // an existing file untouched.
    TMemoryStream stream;
    SaveToStream(stream);
    if (stream.SaveToFile(fileName)) return true;
    ShowErrorMessage("Cannot save the theme \"" + fileName + "\".");
    return false;
}

TSPTheme* TSPThemes::Items(int32_t index) const
{
    return index >= 0 && index < Count() ? themes_[size_t(index)].get() : nullptr;
}

TSPTheme* TSPThemes::Add(std::unique_ptr<TSPTheme> theme)
{
    themes_.push_back(std::move(theme));
    return themes_.back().get();
}

TSPTheme* TSPThemes::AddFromFile(const std::string& fileName)
{
    auto theme = std::make_unique<TSPTheme>();
    // On failure the new theme is destroyed here and the list stays as it was.
    if (!theme->LoadFromFile(fileName)) return nullptr;
    return Add(std::move(theme));
}

void TSPThemes::FillMenu(TMenuItemModel& parent, int32_t baseTag, int32_t currentValue,
                         const TMenuItemModel::TClick& onClick) const
{
    for (int32_t i = 0; i < Count(); ++i) {
        const TSPTheme* theme = themes_[size_t(i)].get();
        // A skipped null theme still uses up its number, so tag minus baseTag is the index for
        // Items. With baseTag 100 and a null at index 1 of 3, the tags are 100 and 102.
        if (!theme) continue;
        themes::AddMenuItem(parent, theme->Name, baseTag + i, baseTag + i == currentValue, onClick);
    }
}
