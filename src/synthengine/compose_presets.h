#pragma once

// The settings of the riff composer for the 64-step sequencers and for the Rozu, their
// defaults, and their preset files (".seq64", ".rozu": little-endian, packed, a version word
// first). GUI thread; no locks.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace synth {

inline constexpr int32_t kSeq64Components = 5; // Offset, LenX, Curve, Center, Amp
inline constexpr int32_t kRozuComponents = 7;  // Level, Pitch, LenX, Glide, Bend, Mod1, Mod2

template <int N> struct ComposeSettings {
    static constexpr int kComponents = N;
    uint8_t chance[N];
    int16_t min[N];
    int16_t max[N];
    int16_t vary[N];
    int16_t varyChance[N];
    int16_t repeatChance[N];
    uint8_t minRiffLen, maxRiffLen, minRiffs, maxRiffs;
    uint8_t riffType, riffOrder, riffApply, misses;
    uint8_t stepChance, varyChanceAll, chordChance, repeatAll, alterStrength;
    uint8_t tieChance, joinChance, offChance, normTies; // joinChance: Rozu only; normTies: Seq64 only
    int16_t chord;
    bool operator==(const ComposeSettings&) const = default;
};
using Seq64ComposeSettings = ComposeSettings<kSeq64Components>;
using RozuComposeSettings = ComposeSettings<kRozuComponents>;

void Seq64ComposeDefaults(Seq64ComposeSettings& Settings);
void RozuComposeDefaults(RozuComposeSettings& Settings);

inline constexpr int32_t kSeq64PresetVersion = 2;
inline constexpr int32_t kRozuPresetVersion = 1;
// File sizes by version.
inline constexpr int32_t kSeq64PresetSize[] = {65, 76, 77};
inline constexpr int32_t kRozuPresetSize[] = {84, 99};

std::vector<uint8_t> Seq64PresetBytes(const Seq64ComposeSettings& Settings);
std::vector<uint8_t> RozuPresetBytes(const RozuComposeSettings& Settings);
// Fills Settings from a preset image; an unknown version or an image shorter than its
// version's layout is refused whole (false) and Settings stays as it was.
bool Seq64PresetParse(Seq64ComposeSettings& Settings, std::span<const uint8_t> Bytes);
bool RozuPresetParse(RozuComposeSettings& Settings, std::span<const uint8_t> Bytes);

// Writes through the durable writer; false when the file could not be written.
bool Seq64PresetWrite(const Seq64ComposeSettings& Settings, const std::string& Path);
bool RozuPresetWrite(const RozuComposeSettings& Settings, const std::string& Path);
// False when the file cannot be read or is refused; Settings then stays as it was.
bool Seq64PresetRead(Seq64ComposeSettings& Settings, const std::string& Path);
bool RozuPresetRead(RozuComposeSettings& Settings, const std::string& Path);

} // namespace synth
