/*
 * Holds the shared rate records and rebuilds two of them when the global rate changes, while
 * LFORateInfo keeps its own rate.
 */
#include "dsp/rate_info.h"

constinit TDSPRateInfo DefaultRateInfo = MakeRateInfo(kDefaultSampleRate, kDefaultBlockLength);
constinit TDSPRateInfo LFORateInfo = MakeRateInfo(kLFORate, kDefaultBlockLength);
constinit TDSPRateInfo PluginRateInfo = MakeRateInfo(kDefaultSampleRate, kDefaultBlockLength);

void BuildRateInfo(TDSPRateInfo& Record, int32_t Rate, int32_t Block) { Record = MakeRateInfo(Rate, Block); }

void SetGlobalSampleRate(int32_t Rate, int32_t BlockMs)
{
    // The same rate rule as the builder, so the block is counted in real milliseconds.
    const int32_t samplesPerMs = MakeRateInfo(Rate, 1).SamplesPerMs;
    // 64 bits keep a large BlockMs from overflowing before the clamp. At 44100 Hz a millisecond is
    // 44 samples, so 10 ms gives 440.
    const int64_t block = BlockMs == -1 ? samplesPerMs : static_cast<int64_t>(BlockMs) * samplesPerMs;
    const int32_t clamped = static_cast<int32_t>(block > kMaxBlockLength ? kMaxBlockLength : block);
    BuildRateInfo(DefaultRateInfo, Rate, clamped);
    BuildRateInfo(PluginRateInfo, Rate, clamped);
}
