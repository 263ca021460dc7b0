#pragma once

#include <cstdint>

#include "foundation/signal_blocks.h"

// Everything an audio loop needs about its rate and block, precomputed so loops never divide.
struct TDSPRateInfo {
    int32_t MsFramesHigh;
    int32_t SamplesPerMs;
    int32_t BlockLength;
    int32_t BlockHigh;
    int32_t MsQuarters;
    int32_t MsRemainder4;
    int32_t PaddedBlockBytes;
    int32_t BlockBytes;
    int32_t PaddedStereoBytes;
    int32_t StereoBlockBytes;
    float InvSampleRate;
    int32_t ControlRate;
    float InvControlRate;
    int32_t HalfRate;
    int32_t QuarterRate;
    int32_t RateKHz;
    int32_t MsPerBlock;
    float MsPerBlockF;
    float RateScale;
    int32_t SampleRate;
    int32_t PaddedBlockLength;
    int32_t AllocBlockBytes;
    int32_t StereoBlockLength;
    int32_t PaddedStereoLength;
    int32_t StereoBlockHigh;
    int32_t AllocStereoBytes;
    int32_t StereoMsSamples;
    int32_t QuadMsSamples;
    int32_t QuadMsSamplesHigh;
    int32_t StereoMsSamplesHigh;
    int32_t MsFrames;
    int32_t MsFramesLast;
};
static_assert(sizeof(TDSPRateInfo) == 128);

// Spare samples behind every block, for unrolled and interpolating loops.
inline constexpr int32_t kBlockSpareSamples = 48;
// Largest block (and millisecond) whose padded length still fits the shared blocks.
inline constexpr int32_t kMaxBlockLength = kSignalBlockLength - kBlockSpareSamples;
// One millisecond must be at least one sample; above the top rate a millisecond
// would no longer fit the shared blocks.
inline constexpr int32_t kMinSampleRate = 1000;
inline constexpr int32_t kMaxSampleRate = kMaxBlockLength * 1000;
inline constexpr int32_t kDefaultSampleRate = 44100;
inline constexpr int32_t kDefaultBlockLength = 44;
inline constexpr int32_t kLFORate = 10000;

constexpr TDSPRateInfo MakeRateInfo(int32_t Rate, int32_t Block)
{
    if (Block < 1) Block = 1;
    if (Rate < 1) Rate = kDefaultSampleRate;
    if (Rate < kMinSampleRate) Rate = kMinSampleRate;
    if (Rate > kMaxSampleRate) Rate = kMaxSampleRate;
    if (Block > kMaxBlockLength) Block = kMaxBlockLength;
    const int32_t S = Rate / 1000;
    const int32_t B = Block;
    const int32_t padded = B + kBlockSpareSamples;
    TDSPRateInfo r{};
    r.MsFramesHigh = S - 1;
    r.SamplesPerMs = S;
    r.BlockLength = B;
    r.BlockHigh = B - 1;
    r.MsQuarters = S / 4;
    r.MsRemainder4 = S % 4;
    r.PaddedBlockBytes = padded * 4;
    r.BlockBytes = B * 4;
    r.PaddedStereoBytes = padded * 8;
    r.StereoBlockBytes = B * 8;
    r.InvSampleRate = static_cast<float>(1.0 / Rate);
    r.ControlRate = 10000;
    r.InvControlRate = static_cast<float>(1.0 / 10000);
    r.HalfRate = Rate / 2;
    r.QuarterRate = Rate / 4;
    r.RateKHz = S;
    r.MsPerBlock = B / S;
    r.MsPerBlockF = static_cast<float>(static_cast<double>(B) / S);
    r.RateScale = static_cast<float>(Rate / 44100.0);
    r.SampleRate = Rate;
    r.PaddedBlockLength = padded;
    r.AllocBlockBytes = padded * 4;
    r.StereoBlockLength = B * 2;
    r.PaddedStereoLength = padded * 2;
    r.StereoBlockHigh = B * 2 - 1;
    r.AllocStereoBytes = padded * 8;
    r.StereoMsSamples = S * 2;
    r.QuadMsSamples = S * 4;
    r.QuadMsSamplesHigh = S * 4 - 1;
    r.StereoMsSamplesHigh = S * 2 - 1;
    r.MsFrames = S;
    r.MsFramesLast = S - 1;
    return r;
}

void BuildRateInfo(TDSPRateInfo& Record, int32_t Rate, int32_t Block);

// Rebuilds DefaultRateInfo and PluginRateInfo in place; BlockMs -1 means one millisecond.
void SetGlobalSampleRate(int32_t Rate, int32_t BlockMs);

// Process-wide records, shared by reference. They are constant-initialised, so they are
// valid before any start-up code runs.
extern TDSPRateInfo DefaultRateInfo;
extern TDSPRateInfo LFORateInfo;
extern TDSPRateInfo PluginRateInfo;
