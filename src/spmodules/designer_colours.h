#pragma once

// The structure designer's colour scheme as the application keeps it: eleven colours in a
// fixed order, the designer font and the flag that swaps the colours for the system's; and
// what the colours dialog copies, restores and applies.

#include <cstdint>

#include "foundation/application.h"
#include "platform/canvas.h"

namespace spm {

struct DesignerColourRow {
    const char* Key;
    const char* Label;
    const char* Picker;
};

// In the order of the record (TSCDColors).
inline constexpr DesignerColourRow kDesignerColours[] = {
    {"BKGND", "Background", "ccBkGnd"},
    {"FGND", "Foreground", "ccFGnd"},
    {"WIRE", "Wire Default", "ccWire"},
    {"FBKWIRE", "Feedback Wire", "ccFbkWire"},
    {"CRITICALWIRE", "Critical Wire", "ccCriticalWire"},
    {"LIVEWIRE", "Constant Wire", "ccLiveWire"},
    {"SELECTED", "Selected", "ccSelected"},
    {"UNSELECTED", "Unselected", "ccUnselected"},
    {"SELECTEDTEXT", "Selected Text", "ccSelectedText"},
    {"UNSELECTEDTEXT", "Unselected Text", "ccUnselectedText"},
    {"IO", "IO", "ccIO"},
};
inline constexpr int kDesignerColourCount = int(std::size(kDesignerColours));
inline constexpr int kDesignerPresetCount = 4;

// The stored colours (not the effective ones the system flag may stand in for).
TSCDColors StoredDesignerColours(const fnd::MirelSettings& Settings);
void StoreDesignerColours(fnd::MirelSettings& Settings, const TSCDColors& Colours);
FontSpec DesignerFont(const fnd::MirelSettings& Settings);
void SetDesignerFont(fnd::MirelSettings& Settings, const FontSpec& Font);
// Presets 1 to 4 (4 is the start-up default); others do nothing.
void ApplyDesignerPreset(TCustomMirelApplication& Application, int Preset);

// What the dialog keeps to undo its edits on Cancel.
struct DesignerScheme {
    TSCDColors Colours{};
    FontSpec Font;
    bool UseSystemColours = false;

    static DesignerScheme Of(const fnd::MirelSettings& Settings);
    void RestoreTo(fnd::MirelSettings& Settings) const;
};

} // namespace spm
