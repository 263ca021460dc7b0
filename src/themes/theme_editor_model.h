#pragma once

// What the theme editor window shows and does, apart from the window: the selected type,
// entry and page, the edit controls' values, which groups show, and the entry commands. It
// edits a theme its opener owns (normally a copy) and never frees it.

#include <cstdint>
#include <string>
#include <vector>

#include "themes/theme.h"

namespace themes {

inline constexpr int32_t kThemeEditorTypes = 9;
const std::vector<std::string>& ThemeEditorTypeNames();
// "Use Colors", "0.05" .. "0.5": entry n stands for n x 5 percent.
const std::vector<std::string>& BorderOptionNames();

// The values of the edit controls.
struct ThemeStyleEdit {
    TColor Color = 0;
    double BorderWidth = 0;
    TColor BorderHighlight = 0;
    TColor BorderShadow = 0;
    double Shade = 0;
    // The border option's entry; -1 while it shows a value the list cannot show.
    int32_t BorderOption = 0;
    bool Transparent = false;
    bool IgnorePicture = false;
    TFont EditFont;
    uint8_t Layout = 0;
    uint8_t Alignment = 0;
    std::string PictureName;
    TPictureFile Picture;
    bool RepeatX = false, RepeatY = false, PictureTransparent = false;
    uint8_t SplitMode = 0;
    double FrameCount = 0;
};

struct ThemeEditorGroups {
    bool EditPanel = false, Tiling = true, Surface = true, Picture = true, Font = true, Align = true;
    std::string FontCaption = "Font", AlignCaption = "Align";
};

class ThemeEditorModel {
public:
    explicit ThemeEditorModel(TSPTheme& Theme) : Theme(Theme) {}

    void InitSelection();
    // The one routine every change of type, entry or page runs.
    void SyncSelection();
    TSPThemeControlList* ListOfType(int32_t Type) const;
    TSPThemeControl* GetSelectedControl() const;
    void ShowStyle(TSPThemeControl* Entry);
    void StoreStyle(TSPThemeControlStyle& Style);
    void StoreCurrentStyle(TSPThemeControl* Entry);
    void UpdateGroups();
    void ShowTypeHelp();

    void NewControl();
    void DeleteControl();
    void RenameControl();
    // Picture box: Load and Save ask for a file; false when nothing changed.
    bool LoadPicture();
    bool SavePicture();
    void ClearPicture();
    bool NoPictureShown() const { return Edit.Picture.Empty(); }

    TSPTheme& Theme;
    TSPThemeControl* CurrentControl = nullptr;
    int32_t CurrentPage = 0;
    int32_t CurrentType = -1;
    bool Modified = false;

    // The choosers and the page tabs as the user left them.
    int32_t TypeIndex = -1;
    int32_t EntryIndex = -1;
    std::vector<std::string> EntryNames;
    int32_t PageIndex = 0;

    ThemeStyleEdit Edit;
    ThemeEditorGroups Groups;
    std::string Description;

private:
    int16_t keptBorderShade_ = 0;
};

} // namespace themes
