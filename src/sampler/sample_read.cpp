/*
 * Computes sample values between two frames by nearest, linear, cubic or longer osculating
 * kernels. The routines above nearest split the position into a frame and a fraction and weigh the
 * neighbouring frames by it. ChooseSampleReader picks a player's routine from the quality
 * EffectiveInterpolation settles, which depends on two globals: the default and the counter an
 * export raises. The kernels look up to three frames ahead, and the caller has to see that those
 * exist.
 */
#include "sampler/sample_read.h"

#include <cmath>

#include "foundation/conversions.h"

uint8_t DefaultInterpolation = 2;
// A count rather than a flag: with two exports running, best quality lasts until both have ended.
int32_t ForceBestInterpolation = 0;

namespace {

constexpr int32_t kBestQuality = 6;
constexpr int32_t kLinearQuality = 2;

struct Frame {
    int32_t i;
    float x;
};

// 10.25 gives frame 10 and x 0.25; floor keeps x from 0 up to below 1, the range the kernels are
// written for.
Frame Split(float position)
{
    const float f = std::floor(position);
    return {int32_t(f), position - f};
}

// Catmull-Rom over frames i-1..i+2 of one channel; frame i-1 is frame 0 at the start.
float Cubic(const int16_t* data, int32_t i, float x, int32_t stride, int32_t channel)
{
    const auto at = [&](int32_t k) { return float(data[k * stride + channel]); };
    const float ym1 = at(i > 0 ? i - 1 : 0), y0 = at(i), y1 = at(i + 1), y2 = at(i + 2);
    const float c1 = 0.5f * (y1 - ym1);
    // The coefficients add up to y1 - y0, so the curve meets frame i at x = 0 and frame i+1 at x =
    // 1. Frames 0, 0, 100, 0 at x = 0.5 give 56.25, where a straight line gives 50.
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return y0 + x * (c1 + x * (c2 + x * c3));
}

// Frame i+1 is read even when x is 0, so the data has to reach one frame past the position.
float Linear(const int16_t* data, int32_t i, float x, int32_t stride, int32_t channel)
{
    const float y0 = data[i * stride + channel], y1 = data[(i + 1) * stride + channel];
    return y0 + x * (y1 - y0);
}

} // namespace

void ReadMonoNearest(float& left, float& right, const int16_t* data, float position)
{
    left = right = data[RoundF(position)];
}

void ReadStereoNearest(float& left, float& right, const int16_t* data, float position)
{
    const int32_t i = Split(position).i;
    left = data[2 * i];
    right = data[2 * i + 1];
}

void ReadMonoLinear(float& left, float& right, const int16_t* data, float position)
{
    const Frame f = Split(position);
    left = right = Linear(data, f.i, f.x, 1, 0);
}

void ReadStereoLinear(float& left, float& right, const int16_t* data, float position)
{
    const Frame f = Split(position);
    left = Linear(data, f.i, f.x, 2, 0);
    right = Linear(data, f.i, f.x, 2, 1);
}

void ReadMonoCubic(float& left, float& right, const int16_t* data, float position)
{
    const Frame f = Split(position);
    left = right = Cubic(data, f.i, f.x, 1, 0);
}

void ReadStereoCubic(float& left, float& right, const int16_t* data, float position)
{
    const Frame f = Split(position);
    left = Cubic(data, f.i, f.x, 2, 0);
    right = Cubic(data, f.i, f.x, 2, 1);
}

void ReadMonoOsculating4(float& left, float& right, const int16_t* data, float position)
{
    const Frame f = Split(position);
    // Only the start is guarded: below frame 0 the first frame repeats, while f.i + 2 has to be
    // held.
    const auto at = [&](int32_t k) { return float(data[k > 0 ? k : 0]); };
    const float ym1 = at(f.i - 1), y0 = at(f.i), y1 = at(f.i + 1), y2 = at(f.i + 2);
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = 0.5f * (ym1 + y1) - y0;
    const float c3 = 1.5f * (ym1 - y2) + 4.5f * (y1 - y0);
    const float c4 = 2.5f * (y2 - ym1) + 7.5f * (y0 - y1);
    const float c5 = (ym1 - y2) + 3.0f * (y1 - y0);
    const float x = f.x;
    left = right = y0 + x * (c1 + x * (c2 + x * (c3 + x * (c4 + x * c5))));
}

namespace {
// The six-point kernel over one channel of frames i-2..i+3; frames before the start read as frame 0.
float Osculating6(const int16_t* data, int32_t i, float x, int32_t stride, int32_t channel)
{
    const auto at = [&](int32_t k) { return float(data[(k > 0 ? k : 0) * stride + channel]); };
    const float ym2 = at(i - 2), ym1 = at(i - 1), y0 = at(i), y1 = at(i + 1), y2 = at(i + 2), y3 = at(i + 3);
    constexpr float k24 = 1.0f / 24.0f;
    // The slope at frame i, from two neighbours on each side: on a ramp rising 10 a frame, (2 *
    // -40 + 16 * 20) / 24 = 10.
    const float c1 = (2.0f * (ym2 - y2) + 16.0f * (y1 - ym1)) * k24;
    const float c2 = (16.0f * (ym1 + y1) - ym2 - 30.0f * y0 - y2) * k24;
    const float c3 = (39.0f * ym1 - 70.0f * y0 + 66.0f * y1 - 33.0f * y2 + 7.0f * y3 - 9.0f * ym2) * k24;
    const float c4 = (126.0f * y0 - 124.0f * y1 + 61.0f * y2 - 64.0f * ym1 - 12.0f * y3 + 13.0f * ym2) * k24;
    const float c5 = (50.0f * (y1 - y0) + 25.0f * (ym1 - y2) + 5.0f * (y3 - ym2)) * k24;
    return y0 + x * (c1 + x * (c2 + x * (c3 + x * (c4 + x * c5))));
}
} // namespace

void ReadMonoOsculating6(float& left, float& right, const int16_t* data, float position)
{
    const Frame f = Split(position);
    left = right = Osculating6(data, f.i, f.x, 1, 0);
}

void ReadStereoOsculating6(float& left, float& right, const int16_t* data, float position)
{
    const Frame f = Split(position);
    left = Osculating6(data, f.i, f.x, 2, 0);
    right = Osculating6(data, f.i, f.x, 2, 1);
}

int32_t smp::EffectiveInterpolation(uint8_t own)
{
    int32_t q = ForceBestInterpolation > 0 ? kBestQuality : own != 0 ? own : DefaultInterpolation;
    // Checked after the choice, so that a default out of range falls back to linear too: own 9
    // gives 2, and so does own 0 with a default of 0.
    if (q < 1 || q > kBestQuality) q = kLinearQuality;
    return q;
}

void smp::SetExportRunning(bool running)
{
    if (running)
        ++ForceBestInterpolation;
    else if (ForceBestInterpolation > 0)
        --ForceBestInterpolation;
}

bool smp::ExportRunning() { return ForceBestInterpolation > 0; }

SampleReadRoutine ChooseSampleReader(uint8_t interpolation, int32_t channels, SampleReadRoutine current)
{
    struct Row {
        SampleReadRoutine mono, stereo;
    };
    // Qualities 1, 2, and 3..6.
    constexpr Row kRows[] = {{&ReadMonoNearest, &ReadStereoNearest},
                             {&ReadMonoLinear, &ReadStereoLinear},
                             {&ReadMonoCubic, &ReadStereoCubic}};
    // Within 1..6 after this call, so the row index stays in the table: 1 gives row 0, 2 row 1,
    // and 3 to 6 all row 2.
    const int32_t q = smp::EffectiveInterpolation(interpolation);
    const Row& row = kRows[q >= 3 ? 2 : q - 1];
    if (channels == 1) return row.mono;
    if (channels == 2) return row.stereo;
    return current;
}
