#pragma once

// Old bank files (.pch) of earlier versions, read once to be converted into VST banks.

#include <cstdint>
#include <string>
#include <vector>

struct TRizudUdivPreset {
    std::string Name;
    std::vector<int32_t> Values;
};

class TRizudUdivFile {
public:
    // Reads FileName. False without a file or without the magic (nothing read); a damaged
    // file throws EReadError with the list left as it was.
    bool Load();
    void Clear() { Presets.clear(); }

    std::string FileName;
    int32_t SkipValues = 0;
    std::string BankName;
    std::vector<TRizudUdivPreset> Presets;
};
