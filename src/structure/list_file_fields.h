#pragma once

// What a design file keeps about one level beyond its modules: the fields of the list header
// that the designer only shows or passes on, read back as they stand so a re-save is exact.

#include <array>
#include <cstdint>
#include <string>

namespace sct {

// Window bounds in the stored order: top, height, left, width.
using TStoredBounds = std::array<int32_t, 4>;

struct TListFileFields {
    std::string PresetBankName;
    std::string Version = "3.01";
    TStoredBounds PanelWindow{155, 355, 129, 544};
    TStoredBounds DesignWindow{155, 355, 129, 544};
    uint8_t DesignWindowState = 0;
    uint8_t PanelPlayMode = 1;
    std::array<uint8_t, 26> Reserved{};
    std::string DesignerName;
    std::string DesignerEmail;
    std::string DesignerWebSite;
    std::string Caption;
    std::string InfoText;
    std::string PluginVersion;
};

} // namespace sct
