#pragma once

// Named sets of values for a group of a card's parameters, with their file and chunk forms.

#include <cstdint>
#include <string>
#include <vector>

namespace cards {

inline constexpr int16_t kSubPresetVersion = 28;
inline constexpr size_t kSubPresetNameLength = 36;

struct TSubPreset {
    std::string Name;
    std::vector<float> Values;
};

struct TSubPresetGroup {
    int32_t Key = 0;
    std::string Name;
    std::vector<int16_t> ParameterIndexes;
    std::vector<TSubPreset> Presets;
    std::string CurrentName;
    int32_t ParameterCount() const { return int32_t(ParameterIndexes.size()); }
    int32_t PresetCount() const { return int32_t(Presets.size()); }
    // Drops every sub-preset and the current name.
    void ClearPresets()
    {
        Presets.clear();
        CurrentName.clear();
    }
};
using TSubPresetGroups = std::vector<TSubPresetGroup>;

// The folder name of a group: groups of the 64-step sequencer share one.
std::string SubPresetFolderName(const std::string& GroupName);

} // namespace cards
