/*
 * Holds the state of the theme editor: which type, entry and style page are chosen, and an Edit
 * copy of the shown style's values. SyncSelection is the centre: it writes Edit back to the entry
 * shown so far, then reads the new selection, fills Edit from it and updates the groups and help
 * text. TypeIndex, EntryIndex and PageIndex are what is asked for; CurrentType, CurrentControl and
 * CurrentPage are what Edit belongs to. Code that adds or removes entries sets CurrentControl to
 * null before the next SyncSelection, so that Edit is not written to the wrong or a destroyed
 * entry.
 */
#include "themes/theme_editor_model.h"

#include <array>
#include <cmath>
#include <filesystem>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "widgets/kit_look.h"

namespace themes {

namespace {

// Has to equal the number of names in BorderOptionNames: "Use Colors" and ten steps.
constexpr int32_t kBorderOptions = 11;
constexpr const char* kPictureFilter = "All pictures|*.png;*.bmp;*.jpg;*.jpeg;*.gif|All files|*";

// The order is shared with ThemeEditorTypeNames and the texts in ShowTypeHelp, which are indexed
// by these values; a new type has to go into the same place in all three.
enum Type : int32_t { kVSliders, kHSliders, kKnobs, kLeds, kVMeters, kHMeters, kSwitches, kLabels, kSurfaces };

std::string PictureFolder() { return IniReadStr("PATHS", "PICTUREFILES", ImagesFolder); }

// Writes the key that PictureFolder reads, so the open and save dialogs share one remembered
// folder.
void StorePictureFolder(const std::string& File)
{
    IniWriteStr("PATHS", "PICTUREFILES", std::filesystem::path(File).parent_path().string());
}

std::string WithoutFolder(const std::string& File) { return std::filesystem::path(File).filename().string(); }

// Lower case and without the dot: "Photo.PNG" gives "png", a name without extension gives an empty
// string. The cast matters because tolower is undefined for negative char values.
std::string Extension(const std::string& File)
{
    std::string e = std::filesystem::path(File).extension().string();
    if (!e.empty()) e.erase(0, 1);
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

} // namespace

const std::vector<std::string>& ThemeEditorTypeNames()
{
    static const std::vector<std::string> names{"Vertical Sliders", "Horizontal Sliders", "Knobs",    "Leds",
                                                "Vertical Meters",  "Horizontal Meters",  "Switches", "Labels",
                                                "Surfaces"};
    return names;
}

const std::vector<std::string>& BorderOptionNames()
{
    static const std::vector<std::string> names{"Use Colors", "0.05", "0.1", "0.15", "0.2", "0.25",
                                                "0.3",        "0.35", "0.4", "0.45", "0.5"};
    return names;
}

// The pointer leads to the theme's own list, so changes through it change the theme. An index
// outside the known types gives null, which callers have to test for.
TSPThemeControlList* ThemeEditorModel::ListOfType(int32_t T) const
{
    switch (T) {
    case kVSliders:
        return &Theme.VerticalSliders;
    case kHSliders:
        return &Theme.HorizontalSliders;
    case kKnobs:
        return &Theme.Knobs;
    case kLeds:
        return &Theme.Leds;
    case kVMeters:
        return &Theme.VerticalMeters;
    case kHMeters:
        return &Theme.HorizontalMeters;
    case kSwitches:
        return &Theme.Switches;
    case kLabels:
        return &Theme.Labels;
    case kSurfaces:
        return &Theme.Surfaces;
    default:
        return nullptr;
    }
}

TSPThemeControl* ThemeEditorModel::GetSelectedControl() const
{
    const TSPThemeControlList* list = ListOfType(TypeIndex);
    return list ? list->Items(EntryIndex) : nullptr;
}

void ThemeEditorModel::InitSelection()
{
    TypeIndex = 0;
    // This first call fills EntryNames, which the next line needs to choose an entry; the second
    // one shows it.
    SyncSelection();
    EntryIndex = EntryNames.empty() ? -1 : 0;
    SyncSelection();
}

void ThemeEditorModel::SyncSelection()
{
    // Must come before CurrentPage and CurrentControl change below. Stored later, the values of a
    // background page would land in the foreground, or in the newly chosen entry.
    if (CurrentControl) StoreCurrentStyle(CurrentControl);
    const TSPThemeControlList* list = ListOfType(TypeIndex);
    const int32_t count = list ? list->Count() : 0;
    // Modified is part of the test because a rename changes neither the type nor the count.
    if (TypeIndex != CurrentType || Modified || int32_t(EntryNames.size()) != count) {
        EntryNames.clear();
        for (int32_t i = 0; i < count; ++i)
            EntryNames.push_back(list->Items(i)->Name);
        if (EntryIndex >= count) EntryIndex = -1;
        // An index from another type's list means nothing here. Going from entry 3 of one type to
        // another type gives -1, and the line below turns that into the first entry if there is
        // one.
        if (TypeIndex != CurrentType) EntryIndex = -1;
    }
    if (EntryIndex < 0 && !EntryNames.empty()) EntryIndex = 0;
    CurrentControl = GetSelectedControl();
    CurrentPage = PageIndex;
    CurrentType = TypeIndex;
    ShowStyle(CurrentControl);
    ShowTypeHelp();
    // A first answer only; UpdateGroups switches the panel off again when no entry is selected.
    Groups.EditPanel = count > 0;
    UpdateGroups();
}

void ThemeEditorModel::ShowStyle(TSPThemeControl* Entry)
{
    // Without an entry, Edit keeps its last values; they are not stored, as CurrentControl is null
    // as well.
    if (!Entry) return;
    const TSPThemeControlStyle& s = CurrentPage == 0 ? Entry->Background : Entry->Foreground;
    Edit.IgnorePicture = s.IgnorePicture;
    Edit.Shade = s.Shade;
    // The list offers only certain steps. A shade that does not come back unchanged from the
    // conversion to an index shows as -1, and its exact value is kept for StoreStyle, so that
    // merely viewing an entry does not round it.
    const int32_t option = ShadePercentToIndex(s.BorderShade);
    const bool showable = option >= 0 && option < kBorderOptions && ShadeIndexToPercent(option) == s.BorderShade;
    Edit.BorderOption = showable ? option : -1;
    keptBorderShade_ = s.BorderShade;
    Edit.Color = s.Color;
    Edit.BorderWidth = s.BorderWidth;
    Edit.BorderHighlight = s.BorderHighlight;
    Edit.BorderShadow = s.BorderShadow;
    Edit.Transparent = s.Transparent;
    Edit.Picture = s.Picture;
    Edit.PictureName = s.PictureName;
    Edit.EditFont = s.Font;
    Edit.PictureTransparent = s.PictureTransparent;
    Edit.FrameCount = s.FrameCount;
    Edit.RepeatX = s.RepeatX;
    Edit.RepeatY = s.RepeatY;
    Edit.SplitMode = s.SplitMode;
    Edit.Layout = s.Layout;
    Edit.Alignment = s.Alignment;
}

// Writes all of Edit into the style between BeginUpdate and EndUpdate. Numbers are rounded and
// limited before they are narrowed: a BorderWidth of 300 becomes 64, where a bare cast to uint8_t
// would give 44.
void ThemeEditorModel::StoreStyle(TSPThemeControlStyle& S)
{
    S.BeginUpdate();
    S.SetColor(Edit.Color);
    S.BorderWidth = uint8_t(std::clamp<long>(std::lround(Edit.BorderWidth), 0, 64));
    S.SetBorderHighlight(Edit.BorderHighlight);
    S.SetBorderShadow(Edit.BorderShadow);
    S.SetTransparent(Edit.Transparent);
    S.SetIgnorePicture(Edit.IgnorePicture);
    S.SetShade(int16_t(std::clamp<long>(std::lround(Edit.Shade), -100, 100)));
    // A value the list cannot show stays as it was unless another entry was picked.
    S.SetBorderShade(Edit.BorderOption < 0
                         ? keptBorderShade_
                         : int16_t(Edit.BorderOption < kBorderOptions ? ShadeIndexToPercent(Edit.BorderOption) : 0));
    S.Font = Edit.EditFont;
    S.SetLayout(std::min<uint8_t>(Edit.Layout, 2));
    S.SetAlignment(std::min<uint8_t>(Edit.Alignment, 2));
    // This runs at each change of selection, so the picture is handed over only if its bytes or
    // name differ.
    if (Edit.Picture.Bytes != S.Picture.Bytes || Edit.PictureName != S.PictureName) {
        if (Edit.Picture.Empty())
            S.ClearPicture();
        else
            S.SetPicture(Edit.Picture, Edit.PictureName);
    }
    S.SetPictureName(Edit.PictureName);
    S.SetRepeatX(Edit.RepeatX);
    S.SetRepeatY(Edit.RepeatY);
    S.SetPictureTransparent(Edit.PictureTransparent);
    // 3 is the highest mode that PlacePicture tells apart.
    S.SetSplitMode(std::min<uint8_t>(Edit.SplitMode, 3));
    S.SetFrameCount(int32_t(std::clamp<long>(std::lround(Edit.FrameCount), -1024, 1024)));
    S.EndUpdate();
}

void ThemeEditorModel::StoreCurrentStyle(TSPThemeControl* Entry)
{
    // Goes by CurrentPage, the page Edit was filled from, not by PageIndex, which may already name
    // the next one.
    if (Entry) StoreStyle(CurrentPage == 0 ? Entry->Background : Entry->Foreground);
}

void ThemeEditorModel::UpdateGroups()
{
    if (Groups.EditPanel) Groups.EditPanel = CurrentControl != nullptr;
    const bool background = CurrentPage == 0;
    const std::string fontCaption = background ? "Caption Font" : "Value Font";
    // Starts from fresh defaults, so nothing switched off for the previous type carries over; only
    // EditPanel is kept. The cases then change what differs for their type.
    ThemeEditorGroups g;
    g.EditPanel = Groups.EditPanel;
    switch (CurrentType) {
    case kVSliders:
    case kHSliders:
        g.Tiling = g.Surface = false;
        g.FontCaption = fontCaption;
        break;
    case kKnobs:
        g.Tiling = false;
        g.Picture = background;
        g.FontCaption = fontCaption;
        break;
    case kLeds:
    case kVMeters:
    case kHMeters:
        g.Tiling = g.Surface = false;
        // These types offer a picture and a font on the background page only.
        g.Picture = g.Font = background;
        g.FontCaption = fontCaption;
        break;
    case kSwitches:
        g.Tiling = g.Surface = false;
        g.FontCaption = fontCaption;
        g.AlignCaption = "Caption Align";
        g.Align = background;
        break;
    case kLabels:
        g.Picture = background;
        break;
    default:
        break;
    }
    Groups = g;
}

void ThemeEditorModel::ShowTypeHelp()
{
    static const std::array<const char*, kThemeEditorTypes> texts{
        "Vertical sliders or faders. Use either one background bitmap, or both a background and foreground bitmap. "
        "The background font is the caption font and the foreground font is the value font.",
        "Horizontal sliders or faders. Use either one background bitmap, or both a background and foreground "
        "bitmap(Foreground for thumb). The background font is the caption font and the foreground font is the value "
        "font.",
        "Knobs. Uses only the background bitmap. Either a strip or one. If width=height then a line or dot is drawn."
        "The background font is the caption font and the foreground font is the value font.",
        "Leds. Use only background bitmap as a strip.The background font is the caption font if needed.",
        "Vertical VU. Use only background bitmap as a strip.The background font is the caption font if needed.",
        "Horizontal VU. Use only background bitmap as a strip.The background font is the caption font if needed.",
        "Switches. background bitmap is for off position and foreground for on position.Background font is the "
        "caption font and foreground font is for item labels.",
        "Labels. Use background bitmap if needed.Background font is the caption.",
        "Surface. Background bitmap for surface. Use RepeatX and RepeatY for tiling.Foreground font used for caption.",
    };
    // Outside the known types the description is empty; the range test guards the array access.
    Description = CurrentType >= 0 && CurrentType < kThemeEditorTypes ? texts[size_t(CurrentType)] : "";
}

void ThemeEditorModel::NewControl()
{
    // Stores pending edits first, so the copy made below includes them, and brings CurrentType up
    // to date.
    SyncSelection();
    TSPThemeControlList* list = ListOfType(CurrentType);
    if (!list) return;
    const TSPThemeControl* source = CurrentControl;
    // With no entry to copy, the first one of this type in the first global theme serves as the
    // pattern. The model made here is temporary, but the list it returns belongs to that theme and
    // outlives it.
    if (!source && GlobalThemes && GlobalThemes->Items(0))
        if (const TSPThemeControlList* builtIn = ThemeEditorModel(*GlobalThemes->Items(0)).ListOfType(CurrentType))
            source = builtIn->Items(0);
    if (!source) return;
    auto entry = TSPThemeControl::Create(list->ItemClass, &Theme);
    entry->Assign(*source);
    entry->SetName(source->Name + "+");
    list->Add(std::move(entry));
    Modified = true;
    // The edits were stored above; null keeps the next call from storing again. That call rebuilds
    // EntryNames with the new entry, whose index is then the last one, and the second call shows
    // it.
    CurrentControl = nullptr;
    SyncSelection();
    EntryIndex = int32_t(EntryNames.size()) - 1;
    SyncSelection();
}

void ThemeEditorModel::DeleteControl()
{
    if (!CurrentControl) {
        ShowInfoMessage("No control to delete");
        return;
    }
    if (!ConfirmYesNo("Delete control?")) return;
    SyncSelection();
    // Clearing the list destroys this entry, so the final SyncSelection must not store into it.
    CurrentControl = nullptr;
    TSPThemeControlList* list = ListOfType(CurrentType);
    if (!list || EntryIndex < 0 || EntryIndex >= list->Count()) return;
    // The list owns its entries: rebuild it without the deleted one.
    TSPThemeControlList rest(&Theme, list->ItemClass);
    // The entries that stay are copies too, so pointers to any entry of this list are stale after
    // the Clear below.
    for (int32_t i = 0; i < list->Count(); ++i)
        if (i != EntryIndex) {
            auto copy = TSPThemeControl::Create(list->ItemClass, &Theme);
            copy->Assign(*list->Items(i));
            rest.Add(std::move(copy));
        }
    list->Clear();
    list->TakeFrom(rest);
    // Moves to the entry before the deleted one: of three, deleting index 2 selects 1 and deleting
    // 0 stays at 0. When the list is now empty, 0 is not below the count and becomes -1.
    EntryIndex = std::max(0, EntryIndex - 1);
    if (EntryIndex >= list->Count()) EntryIndex = -1;
    Modified = true;
    SyncSelection();
}

void ThemeEditorModel::RenameControl()
{
    if (!CurrentControl) {
        ShowInfoMessage("No control");
        return;
    }
    std::string name = CurrentControl->Name;
    if (!AskText("New name", "Enter name", name)) return;
    CurrentControl->SetName(name);
    // Has to be set before SyncSelection: with type and count unchanged, it alone makes the name
    // list be rebuilt.
    Modified = true;
    SyncSelection();
}

// Puts the picture into Edit only; it reaches the entry with the next StoreStyle. A failure or
// cancelled dialog leaves Edit and the remembered folder alone.
bool ThemeEditorModel::LoadPicture()
{
    plat::FileDialogOptions o;
    o.title = "Picture ...";
    o.filter = kPictureFilter;
    o.initialDir = PictureFolder();
    o.mustExist = true;
    std::string file;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, file)) return false;
    TMemoryStream s;
    TBitmap decoded;
    try {
        s.LoadFromFile(file);
    } catch (const EStreamError&) {
        ShowErrorMessage("Cannot read the picture file \"" + file + "\"");
        return false;
    }
    // Decoding only tests the file. The result is dropped and the file's own bytes are kept, so
    // nothing is encoded again.
    if (s.Bytes().empty() || !plat::CurrentUserInterface().DecodePicture(s.Bytes(), Extension(file), decoded)) {
        ShowErrorMessage("\"" + file + "\" is not a picture file");
        return false;
    }
    StorePictureFolder(file);
    Edit.Picture.Bytes = s.Bytes();
    Edit.PictureName = WithoutFolder(file);
    return true;
}

bool ThemeEditorModel::SavePicture()
{
    if (Edit.Picture.Empty()) {
        ShowInfoMessage("No picture loaded");
        return false;
    }
    plat::FileDialogOptions o;
    o.title = "picture ...";
    o.filter = kPictureFilter;
    o.initialDir = PictureFolder();
    o.overwritePrompt = true;
    std::string file = Edit.PictureName;
    if (!plat::CurrentUserInterface().ChooseSaveFile(o, file)) return false;
    StorePictureFolder(file);
    Edit.PictureName = WithoutFolder(file);
    TMemoryStream s;
    // Writes the bytes as they were loaded; the extension chosen in the dialog does not convert
    // the format.
    s.Write(Edit.Picture.Bytes.data(), int64_t(Edit.Picture.Bytes.size()));
    if (!s.SaveToFile(file)) {
        ShowErrorMessage("Cannot write the picture file \"" + file + "\"");
        return false;
    }
    return true;
}

// Empties Edit alone. StoreStyle later sees the difference and clears the picture in the style.
void ThemeEditorModel::ClearPicture()
{
    Edit.PictureName.clear();
    Edit.Picture = {};
}

} // namespace themes
