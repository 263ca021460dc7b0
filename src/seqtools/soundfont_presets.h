#pragma once

// The SoundFont preset list the SoundFont window keeps beside the slots.

#include <cstdint>
#include <string>
#include <vector>

class TStream;

struct TSoundFontPreset {
    std::string Name; // up to 64 characters
    std::vector<int32_t> Values;
};

class TSoundFontPresetFile {
public:
    // Replaces the list when the file exists; a damaged file leaves the list empty and
    // returns false.
    bool Load(const std::string& fileName);
    void LoadFromStream(TStream& s);
    void Clear() { Presets.clear(); }
    // Exact, case-sensitive name; true when one was removed.
    bool Delete(const std::string& name);

    std::vector<TSoundFontPreset> Presets;
};
