#pragma once

// The designer's dialogs as plain calls for the structure model. The designer's windows fill
// the table; while an entry is empty its call answers "cancelled" and changes nothing.

#include <cstdint>
#include <string>

class TSPList;
class TSPTheme;

namespace sct {

struct DesignerDialogs {
    // "Save Panel Preset...": the proposed name and index; on OK the name, the chosen index
    // and whether to save as a new preset.
    bool (*SavePreset)(TSPList& Level, std::string& Name, int32_t& Index, bool& AsNew) = nullptr;
    // "Plugin Parameters List" for the level, modal.
    bool (*EditControlOrders)(TSPList& Level) = nullptr;
    // "Plugin Skin Editor" over a copy of the design's theme; true on OK.
    bool (*EditSkin)(TSPTheme& Theme) = nullptr;
};

inline DesignerDialogs& DesignerHooks()
{
    static DesignerDialogs table;
    return table;
}

} // namespace sct
