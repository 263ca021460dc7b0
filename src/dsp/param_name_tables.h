#pragma once

#include <cstdint>
#include <string_view>

// Fixed captions of the enumerated DSP settings, from an index. Every routine gives the
// empty string for an index outside its table; the views point at constants that live
// as long as the program.

inline constexpr int32_t kCaptionMaxLength = 20;
inline constexpr int32_t kSampleWaveFamilyCount = 4;

// List 0: wave type names; lists 1..4: names of the built-in sample waves of that family.
std::string_view WaveListItemName(int32_t List, int32_t Index);
std::string_view FilterTypeShortName(int32_t FilterType);
std::string_view ShaperTypeName(int32_t ShaperType);
std::string_view CurveTypeName(int32_t CurveType);
std::string_view DistortionTypeName(int32_t Index);
std::string_view SizeClassName(int32_t Index);
std::string_view DirectionModeName(int32_t Index);
std::string_view LevelOctaveModeName(int32_t Index);
std::string_view NoneDefaultLinearName(int32_t Index);
std::string_view TargetModeName(int32_t Index);

// Pitch correction (semitones) and loop flag of a built-in sample wave.
void SampleWaveDefaults(int32_t List, int32_t Index, float& Correction, bool& Loop);
// Which trigger events restart a sample wave: 0 (plain restart only), 1 or 2 (most).
int32_t SampleWaveRestartClass(int32_t List, int32_t Index);

namespace dsp {

// Number of entries of a wave list (0..4), 0 for any other list.
// Kept for its callers: the size of a wave list, beside its names.
int32_t WaveListCount(int32_t List);

} // namespace dsp
