#pragma once

// What a card type declares about each of its parameters, and the process-wide store that
// shares one descriptor array among all cards of a type.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Four characters packed into a 32-bit code, the first in the most significant byte.
constexpr int32_t FourCC(char c1, char c2, char c3, char c4)
{
    return int32_t(uint32_t(uint8_t(c1)) << 24 | uint32_t(uint8_t(c2)) << 16 | uint32_t(uint8_t(c3)) << 8 |
                   uint32_t(uint8_t(c4)));
}

namespace cards {
inline constexpr size_t kParamNameLength = 24;
inline constexpr size_t kParamHintLength = 96;
inline constexpr size_t kControlLabelLength = 32;
// The first parameter a card declares itself; 0..9 belong to the card base.
inline constexpr int32_t kFirstOwnParameter = 10;
} // namespace cards

struct TParamInfo {
    int16_t Kind = 0;
    int32_t IntMin = 0;
    int32_t IntMax = 0;
    float Min = 0;
    float Max = 1;
    float Step = 1.0f;
    float DefaultValue = 0;
    uint8_t Randomizable = 0;
    std::string Name;
    std::string Hint;
    uint8_t ProgramIndependent = 0;
    uint8_t LegacyConversion = 0;
    int32_t ControlTop = -1;
    int32_t ControlLeft = -1;
    int32_t ControlKind = -1;
    int32_t ControlPanel = -1;
    int32_t ControlStyle = 0;
    std::string ControlLabel;
    uint32_t ControlFlags = 0;
};

void InitParamInfo(int16_t Kind, TParamInfo& Descriptor, const std::string& Name, uint8_t Randomizable, int32_t Default,
                   int32_t Min, int32_t Max, const std::string& Hint);
void InitParamInfoStep(int16_t Kind, TParamInfo& Descriptor, const std::string& Name, uint8_t Randomizable,
                       int32_t Default, int32_t Min, int32_t Max, float Step, const std::string& Hint);
void InitParamInfoReal(int16_t Kind, TParamInfo& Descriptor, const std::string& Name, uint8_t Randomizable,
                       int32_t Default, int32_t IntMin, int32_t IntMax, float Min, float Max, float Step,
                       uint8_t LegacyConversion, const std::string& Hint);
// No control, step 1, neither randomizable nor program-independent: where a card's declaration starts.
void ClearParamInfoControl(TParamInfo& Descriptor);
void SetParamControl(TParamInfo& Descriptor, int32_t ControlKind, int32_t Panel, int32_t Left, int32_t Top,
                     int32_t Style, const std::string& Label, int32_t Flags);

// The array of one card type. Cards hold the shared array they were attached to; a card of
// the key that asks for another count gets a new array, so running cards keep theirs intact.
struct TParamInfoArray {
    std::vector<TParamInfo> Items;
    // Set by the first card of the key once it declared the descriptors: later cards reuse
    // them instead of rewriting an array that running cards read.
    bool Declared = false;
};

// Thread-safe: hosts create and destroy plug-in instances on any thread.
class TParamsInfoManager {
public:
    TParamsInfoManager() = default;
    ~TParamsInfoManager() { Clear(); }
    TParamsInfoManager(const TParamsInfoManager&) = delete;
    TParamsInfoManager& operator=(const TParamsInfoManager&) = delete;

    // Keys are kept whole, so long keys of hosted plug-ins never meet by a cut. Another count
    // than the key's array has makes a new array (the old descriptors copied as far as they
    // reach, not declared) that later cards of the key share; cards attached before keep the
    // old one alive.
    std::shared_ptr<TParamInfoArray> Acquire(const std::string& Key, int32_t Count, bool AddUse);
    void Release(const std::string& Key);
    int32_t IndexOf(const std::string& Key) const;
    int32_t Count() const;
    int32_t UseCount(const std::string& Key) const;
    void Clear();

private:
    struct Entry {
        std::string Key;
        int32_t UseCount = 0;
        std::shared_ptr<TParamInfoArray> Infos;
    };
    int32_t Find(const std::string& Key) const;
    void ReleaseAt(size_t Index);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The process's one instance; lives for the process.
TParamsInfoManager& ParamsInfoManager();
