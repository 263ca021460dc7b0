#pragma once

#include <cstdint>
#include <string>

#include "foundation/wave_format.h"

// Largest |value| of count values (kind 1) or of the first and second of count pairs (kind 2).
void FindPeakLevels(const float* values, int32_t count, int32_t kind, float& out1, float& out2);
// Adds source samples into destination in place, clipping to the format's range.
bool MixBuffers(uint8_t* destination, const uint8_t* source, const TWaveFormatEx& format, int32_t byteCount);

namespace files {

// Working-format samples to -1..1 floats. The stereo scale divides 8 and 16 bits by 128 and
// 32768 instead of 127 and 32767.
void SamplesToFloats(const uint8_t* bytes, float* out, int32_t samples, const TWaveFormatEx& format,
                     bool stereoScale = false);
// Floats to working-format samples, rounded to nearest and clipped; 8 and 16 bits keep every
// value that SamplesToFloats produced.
void FloatsToSamples(const float* values, uint8_t* bytes, int32_t samples, const TWaveFormatEx& format);

} // namespace files

// Normalizes a wave file in place through a document of its own; false when it is missing or
// cannot be opened or saved.
bool NormalizeWaveFile(const std::string& name);
