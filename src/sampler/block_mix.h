#pragma once

// The per-sample mixing loops of the sampler's voices, in vector passes: the build does not
// vectorise loops by itself, and these run for every zone of every voice in every block. Each
// sums exactly what the plain loop would (a product, then a sum, per sample).

#include <cstdint>
#include <limits>

struct TButterworthRecord;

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
// What a biquad's run four samples a step needs besides its coefficients, made from its
// recursion's two (b1, b2) when they change.
struct TBiquadSteps {
    float E[4] = {}, F[4] = {}, H[3] = {};
    float From1 = std::numeric_limits<float>::quiet_NaN(), From2 = std::numeric_limits<float>::quiet_NaN();
    void Follow(const TButterworthRecord& r);
};
// The record's biquad over the block in place, four samples a step, leaving its history in
// the record. Not the plain loop's sums: each output adds up the same terms regrouped, so it
// agrees with the record's Step to float rounding.
void RunBiquadInSteps(float* block, int32_t frames, TButterworthRecord& r, TBiquadSteps& steps);

} // namespace smp
