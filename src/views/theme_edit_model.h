#pragma once

// The sequencer colour-theme dialog without its widgets: the table of its controls and the
// theme entries they edit, the values the controls show, and the dialog's commands on the
// theme (apply, presets, defaults, brightness). The dialog only moves values between its
// widgets and this model.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/canvas.h"
#include "platform/colour.h"
#include "song/seq_theme.h"

namespace views {

enum class ThemeControlKind : uint8_t {
    Colour,
    Check,
    // "All Gradients Off": the theme keeps the opposite.
    InverseCheck,
    // A track bar of -100..100 with its value in a label beside it.
    Amount,
    // Items "0" to "5".
    BorderWidth,
    // The 31 shade choices; the theme keeps the percentage.
    BorderOption,
    // "INVERT" and the 16 line mix codes.
    RasterOp,
    Font,
};

// An application-control entry by its number in the theme's chunk.
struct AppValue {
    int32_t field;
};
struct AppFont {
    int32_t field;
};
// The colour of an application-control font.
struct AppFontColour {
    int32_t field;
};
using ThemeEntry = std::variant<TColor song::ThemeFields::*, uint8_t song::ThemeFields::*, int32_t song::ThemeFields::*,
                                FontSpec song::ThemeFields::*, AppValue, AppFont, AppFontColour>;

struct ThemeControl {
    const char* Group;
    // The label's caption; for a check box its own text.
    const char* Caption;
    // The control's object name.
    const char* Name;
    ThemeControlKind Kind;
    ThemeEntry Entry;
    // Colours the theme keeps as plain RGB values (system colours converted); the others as chosen.
    bool PlainRgb;
    // Fonts: the edit that shows the font's name; amounts: the label that shows the value.
    const char* ShownIn;
};

inline constexpr int32_t kAmountLimit = 100;
inline constexpr int32_t kBorderWidthCount = 6;
inline constexpr int32_t kRasterOpCount = 17;
extern const char* const kRasterOpItems[kRasterOpCount];

class ThemeEditModel {
public:
    explicit ThemeEditModel(song::TSeqTheme& theme);

    static const std::vector<ThemeControl>& Controls();
    // -1 when no control has that name.
    static int32_t IndexOf(std::string_view name);

    song::TSeqTheme& Theme() const { return theme_; }
    int32_t Value(int32_t control) const { return values_.at(size_t(control)); }
    const FontSpec& Font(int32_t control) const { return fonts_.at(size_t(control)); }
    // What the control shows; Apply writes it.
    void SetValue(int32_t control, int32_t value) { values_.at(size_t(control)) = value; }

    // Every control from its theme entry; border widths limited to 0..5.
    void LoadControls();
    // Every control into the theme, which applies itself once.
    void Apply();
    // The font button: the font dialog gets the theme's font; a confirmed font keeps the theme
    // font's colour and the dialog applies. False when the dialog was cancelled.
    bool ChooseFont(int32_t control, const std::function<bool(FontSpec& font)>& fontDialog);

    // The names of the theme folder's .sqt files, trimmed and sorted.
    std::vector<std::string> PresetNames() const;
    // Loads the preset when its file exists, then the controls; false when it does not.
    bool LoadPreset(const std::string& name);
    // Asks for a name (prefilled with the current one) and saves the theme under its file-safe
    // form; the saved name, or empty when cancelled or the save failed (the user is told).
    std::string SaveAs(const std::string& current);
    // Deletes the preset's file without asking; false when there was none.
    bool DeletePreset(const std::string& name);
    void Defaults();
    // Asks the amount and whether darker colours change more; false when cancelled.
    bool AdjustBrightness(bool multiply);

private:
    song::TSeqTheme& theme_;
    std::vector<int32_t> values_;
    std::vector<FontSpec> fonts_;
};

} // namespace views
