#pragma once

// The per-sample mixing loops of the sampler's voices, in vector passes: the build does not
// vectorise loops by itself, and these run for every zone of every voice in every block. Each
// sums exactly what the plain loop would (a product, then a sum, per sample).

#include <cstdint>

namespace smp {

// Out (interleaved stereo) += left gain x left, right gain x right (a mono zone passes its
// one channel as both).
void MixStereoIntoStereo(float* out, const float* left, const float* right, float gainLeft, float gainRight,
                         int32_t frames);
// Left += left gain x from left, right += right gain x from right (a mono zone passes its one
// channel as both).
void AddIntoPair(float* left, float* right, const float* fromLeft, const float* fromRight, float gainLeft,
                 float gainRight, int32_t frames);
// Left += gain x even samples of the interleaved block, right += gain x the odd ones.
void AddSplitStereo(float* left, float* right, const float* interleaved, float gain, int32_t frames);

} // namespace smp
