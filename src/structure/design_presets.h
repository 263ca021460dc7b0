#pragma once

// Named snapshots of a level's panel control values. A preset's bytes are one value block:
// "PcCk", int16 version, optional name (int32 length and characters), records (int32 processor
// ID, int32 data length, data) and the end mark. The design file keeps a level's presets as
// one "SpPs" list block.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/streams.h"

class TSPList;

namespace sct {

inline constexpr int16_t kPresetBlockVersion = 2;
inline constexpr int16_t kOldPresetBlockVersion = 1;
inline constexpr int16_t kPresetListVersion = 1;
inline constexpr int32_t kPresetEndMark = int32_t(0x80000000u);
inline constexpr int32_t kNoPresetIndex = -10000;
inline constexpr int32_t kOldPresetCount = 128;

class TSPXPresets;

class TSPXPreset : public TMemoryStream {
public:
    std::string Name;
};

class TSPXPresets {
public:
    TSPXPreset& Add();
    TSPXPreset& Get(int32_t Index) { return *FItems[size_t(Index)]; }
    const TSPXPreset& Get(int32_t Index) const { return *FItems[size_t(Index)]; }
    int32_t Count() const { return int32_t(FItems.size()); }
    bool Valid(int32_t Index) const { return Index >= 0 && Index < Count(); }
    void Delete(int32_t Index);
    void Clear() { FItems.clear(); }
    void Changed()
    {
        if (OnChange) OnChange();
    }
    // False (position and list unchanged) when the stream holds no whole, sound list block;
    // a stream without the tag is no error and reads nothing.
    bool ReadFromStream(TStream& S);
    void WriteToStream(TStream& S) const;

    std::function<void()> OnChange;

private:
    std::vector<std::unique_ptr<TSPXPreset>> FItems;
};

// Text without its leading and trailing spaces: preset and program names compare so.
inline std::string TrimSpaces(const std::string& Text)
{
    const size_t a = Text.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return Text.substr(a, Text.find_last_not_of(' ') - a + 1);
}

// The preset being saved or loaded while a save or load runs; kNoPresetIndex otherwise.
int32_t PresetBeingSaved();
int32_t PresetBeingLoaded();

// One record of the presets of old design files: a name and {processor ID, value in the
// control's own range} pairs.
struct TOldPresetRecord {
    std::string Name;
    std::vector<std::pair<int32_t, float>> Values;
};
using TOldPresets = std::array<TOldPresetRecord, kOldPresetCount>;

} // namespace sct
