#pragma once

// The designer's dialogs as plain calls for the structure model. The designer's windows fill
// the table; while an entry is empty its call answers "cancelled" and changes nothing.

#include <cstdint>
#include <string>

class TSPList;
class TSPTheme;
class TCustomSignalProcessor;

namespace sct {

struct DesignerDialogs {
    // "Save Panel Preset...": the proposed name and index; on OK the name, the chosen index
    // and whether to save as a new preset.
    bool (*SavePreset)(TSPList& Level, std::string& Name, int32_t& Index, bool& AsNew) = nullptr;
    // "Plugin Parameters List" for the level, modal.
    bool (*EditControlOrders)(TSPList& Level) = nullptr;
    // "Plugin Skin Editor" over a copy of the design's theme; true on OK.
    bool (*EditSkin)(TSPTheme& Theme) = nullptr;
    // The design window of a custom processor's nested level, made on first use; and its
    // windows closed as the processor goes.
    bool (*ShowStructureWindow)(TCustomSignalProcessor& Processor) = nullptr;
    void (*CloseStructureWindow)(TCustomSignalProcessor& Processor) = nullptr;
    // The panel window of a level.
    bool (*ShowPanelDialog)(TSPList& Level) = nullptr;
};

inline DesignerDialogs& DesignerHooks()
{
    static DesignerDialogs table;
    return table;
}

} // namespace sct
